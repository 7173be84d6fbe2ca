import { invokeQuiet, isDesktop, listenApp } from "../model/bridge";
import { isRecord, member } from "../model/valueRules";
import { createStore } from "../model/store";

/** Sent by the host when the desktop starts or stops showing the tray icon: {shown}. */
export const TRAY_SHOWN_EVENT = "host://tray-shown";

/** Whether the desktop shows the tray icon; null while unknown, and outside the desktop host. */
export const trayShownStore = createStore<boolean | null>(null);

function readShown(payload: unknown): boolean | undefined {
  const shown = isRecord(payload) ? member(payload, "shown") : undefined;
  return typeof shown === "boolean" ? shown : undefined;
}

/**
 * Follows the tray icon: asks the host whether the desktop shows it, then hears each
 * change (a panel that starts or ends). A change heard before the answer is newer than
 * it. Returns what stops following.
 */
export function followTrayIcon(): () => void {
  if (!isDesktop) return () => {};
  let heard = false;
  const stop = listenApp(TRAY_SHOWN_EVENT, (payload) => {
    const shown = readShown(payload);
    if (shown === undefined) return;
    heard = true;
    trayShownStore.set(shown);
  });
  void invokeQuiet("host.tray.shown").then((answer) => {
    if (!heard && typeof answer === "boolean") trayShownStore.set(answer);
  });
  return stop;
}
