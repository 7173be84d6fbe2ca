import { invokeQuiet } from "../model/bridge";
import { isRecord, member } from "../model/valueRules";
import { createStore } from "../model/store";

/** The operating system the program runs on ("windows", "linux"), or null until known. */
export const runtimePlatformStore = createStore<string | null>(null);

let asked = false;

/** Asks the native side once which system it runs on; outside the desktop host it stays unknown. */
export function loadRuntimePlatform(): void {
  if (asked) return;
  asked = true;
  void invokeQuiet("runtime_info").then((info) => {
    const platform = isRecord(info) ? member(info, "platform") : undefined;
    if (typeof platform === "string") runtimePlatformStore.set(platform);
  });
}

/** Whether program names carry ".exe": on Windows, and wherever the system is not known. */
export function programsEndInExe(platform: string | null = runtimePlatformStore.get()): boolean {
  return platform === null || platform === "windows";
}
