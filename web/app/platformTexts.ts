import { useStore } from "../model/store";
import { behavesAsWindows, runtimePlatformStore } from "./runtimePlatform";

/** A row of "How the overlay works": the case, whether the crosshair shows there, and the answer. */
export type OverlayCase = readonly [what: string, works: boolean, answer: string];

export type PlatformWords = string | readonly OverlayCase[];

/**
 * Every text that names the operating system or holds only on one. On Windows each shows
 * as written there; elsewhere (Linux, the one other system the program is built for) it
 * says what holds there, without claiming Windows does it.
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
  overlayModeDescription: {
    windows:
      "The crosshair is a click-through window on top of the screen. Nothing is injected into games and nothing reads them, so it's safe with anti-cheat. Works in windowed and borderless games; not in exclusive fullscreen.",
    elsewhere:
      "The crosshair is a click-through window on top of the screen. Nothing is injected into games and nothing reads them, so it's safe with anti-cheat. Works over X11 and XWayland windows, fullscreen too; not over native Wayland windows.",
  },
  // The setting stays, and reaches the native side, for the files that carry it.
  hideFromCaptureDescription: {
    windows: "The crosshair stays on your screen but isn't captured by recordings, screenshots or streaming apps",
    elsewhere: "Has no effect on Linux: recordings, screenshots and streaming apps capture the crosshair",
  },
  overlayCases: {
    windows: [
      ["Windowed and borderless games", true, "Works"],
      ["Fullscreen DirectX 11 / 12 games", true, "Often works: on Windows 10 and 11 many of them run borderless under the hood"],
      ["Exclusive fullscreen (older DirectX 9, OpenGL, Vulkan)", false, "Windows draws nothing on top: switch the game to borderless or windowed"],
      ["Anti-cheat safety", true, "Nothing touches the game process"],
      ["Games running as administrator", true, `Turn on "Start as administrator" if hotkeys don't react there`],
    ],
    elsewhere: [
      ["X11 and XWayland windows", true, "Works"],
      ["Games through Proton and Wine", true, "Works: they draw in X11 windows, through XWayland on a Wayland desktop"],
      ["Native Wayland windows", false, "Tarvex can't see them, so the crosshair hides while one is in front: start the game on X11 (XWayland) instead"],
      ["Fullscreen games", true, "Works: the crosshair stays above them"],
      ["Anti-cheat safety", true, "Nothing touches the game process"],
    ],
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
} as const satisfies Record<string, { readonly windows: PlatformWords; readonly elsewhere: PlatformWords }>;

export type PlatformTextId = keyof typeof PLATFORM_TEXTS;
type WordsOf<Id extends PlatformTextId> = (typeof PLATFORM_TEXTS)[Id]["windows"] extends string
  ? string
  : readonly OverlayCase[];

/** The text for the system the program runs on. */
export function platformText<Id extends PlatformTextId>(
  id: Id,
  platform: string | null = runtimePlatformStore.get(),
): WordsOf<Id> {
  const text: { readonly windows: PlatformWords; readonly elsewhere: PlatformWords } = PLATFORM_TEXTS[id];
  // Both words of an entry are of one kind, the one its Windows words name.
  return (behavesAsWindows(platform) ? text.windows : text.elsewhere) as WordsOf<Id>;
}

/** The text for the system the program runs on, again once that system is known. */
export function usePlatformText<Id extends PlatformTextId>(id: Id): WordsOf<Id> {
  const platform = useStore(runtimePlatformStore, (value) => value);
  return platformText(id, platform);
}
