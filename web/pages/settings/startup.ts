import { invokeDesktop, invokeQuiet, isDesktop } from "../../model/bridge";

/*
 * Starting with the user's session: the host's autostart entry, which starts the
 * program minimised to the tray.
 */

/** Whether the program starts with the session; undefined when that cannot be read here. */
export async function readStartWithSession(): Promise<boolean | undefined> {
  if (!isDesktop) return undefined;
  const answer = await invokeQuiet("host.autostart.is_enabled");
  return typeof answer === "boolean" ? answer : undefined;
}

/** Turns the start with the session on or off and answers the state the system reports after. */
export async function setStartWithSession(on: boolean): Promise<boolean> {
  await invokeDesktop(on ? "host.autostart.enable" : "host.autostart.disable");
  return (await invokeDesktop("host.autostart.is_enabled")) === true;
}
