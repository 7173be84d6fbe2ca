import { invokeQuiet } from "../model/bridge";
import { isRecord, member } from "../model/valueRules";
import { createStore } from "../model/store";

/** The operating system the program runs on ("windows", "linux"), or null until known. */
export const runtimePlatformStore = createStore<string | null>(null);

let loaded: Promise<string | null> | undefined;

/**
 * Asks the native side once which system it runs on, and answers it; outside the
 * desktop host it stays unknown (null).
 */
export function loadRuntimePlatform(): Promise<string | null> {
  loaded ??= invokeQuiet("runtime_info").then((info) => {
    const platform = isRecord(info) ? member(info, "platform") : undefined;
    if (typeof platform === "string") runtimePlatformStore.set(platform);
    return runtimePlatformStore.get();
  });
  return loaded;
}

/** Whether to behave as on Windows: there, and wherever the system is not known (Windows is the home system). */
export function behavesAsWindows(platform: string | null = runtimePlatformStore.get()): platform is "windows" | null {
  return platform === null || platform === "windows";
}

/** Whether program names carry ".exe": as on Windows. */
export function programsEndInExe(platform: string | null = runtimePlatformStore.get()): boolean {
  return behavesAsWindows(platform);
}
