import { useStore } from "../model/store";
import { behavesAsWindows, runtimePlatformStore } from "./runtimePlatform";

/**
 * Every text that names the operating system. On Windows each shows as written there;
 * elsewhere it says the same thing without claiming Windows does it.
 */
export const PLATFORM_TEXTS = {
  startWithSystem: { windows: "Start with Windows", elsewhere: "Start at sign-in" },
  themeSameAsSystem: { windows: "Same as Windows", elsewhere: "Same as the system" },
  adminPrompt: {
    windows: "Windows asks for permission each time Tarvex starts.",
    elsewhere: "The system asks for permission each time Tarvex starts.",
  },
  adminRefused: {
    windows: "Tarvex isn't running as administrator: Windows didn't allow it.",
    elsewhere: "Tarvex isn't running as administrator: the system didn't allow it.",
  },
  fullscreenModernGames: {
    windows: "Often works: on Windows 10 and 11 many of them run borderless under the hood",
    elsewhere: "Often works: many of them run borderless under the hood",
  },
  exclusiveFullscreen: {
    windows: "Windows draws nothing on top: switch the game to borderless or windowed",
    elsewhere: "The system draws nothing on top: switch the game to borderless or windowed",
  },
  addProgramFile: { windows: "Add a program file (.exe)", elsewhere: "Add a program file" },
  programNamePlaceholder: { windows: "game.exe", elsewhere: "game" },
  hotkeysLead: {
    windows:
      "Tarvex only checks which keys are down, the same way Windows reports them to every app. No hooks, nothing injected: your game still gets every key and click.",
    elsewhere:
      "Tarvex only checks which keys are down, the same way the system reports them to every app. No hooks, nothing injected: your game still gets every key and click.",
  },
  attachInfoHint: {
    windows: "Adds the Tarvex version, Windows version, screen size and overlay state to your message",
    elsewhere: "Adds the Tarvex version, the system's name, screen size and overlay state to your message",
  },
  // The name the feedback service knows this device by; the program is built for Windows
  // and Linux only.
  feedbackDeviceName: { windows: "Tarvex on Windows", elsewhere: "Tarvex on Linux" },
  aiPromptIntro: {
    windows: "You are designing a crosshair for Tarvex, a Windows crosshair overlay app.",
    elsewhere: "You are designing a crosshair for Tarvex, a desktop crosshair overlay app.",
  },
} as const satisfies Record<string, { readonly windows: string; readonly elsewhere: string }>;

export type PlatformTextId = keyof typeof PLATFORM_TEXTS;

/** The text for the system the program runs on. */
export function platformText(id: PlatformTextId, platform: string | null = runtimePlatformStore.get()): string {
  const text = PLATFORM_TEXTS[id];
  return behavesAsWindows(platform) ? text.windows : text.elsewhere;
}

/** The text for the system the program runs on, again once that system is known. */
export function usePlatformText(id: PlatformTextId): string {
  const platform = useStore(runtimePlatformStore, (value) => value);
  return platformText(id, platform);
}
