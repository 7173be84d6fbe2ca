import { describe, expect, it } from "vitest";
import { PLATFORM_TEXTS, platformText, type PlatformTextId, type PlatformWords } from "./platformTexts";

// Windows shows these word for word.
const ON_WINDOWS: Record<PlatformTextId, PlatformWords> = {
  startWithSystem: "Start with Windows",
  themeSameAsSystem: "Same as Windows",
  adminPrompt: "Windows asks for permission each time Tarvex starts.",
  adminRefused: "Tarvex isn't running as administrator: Windows didn't allow it.",
  overlayModeDescription:
    "The crosshair is a click-through window on top of the screen. Nothing is injected into games and nothing reads them, so it's safe with anti-cheat. Works in windowed and borderless games; not in exclusive fullscreen.",
  hideFromCaptureDescription: "The crosshair stays on your screen but isn't captured by recordings, screenshots or streaming apps",
  overlayCases: [
    ["Windowed and borderless games", true, "Works"],
    ["Fullscreen DirectX 11 / 12 games", true, "Often works: on Windows 10 and 11 many of them run borderless under the hood"],
    ["Exclusive fullscreen (older DirectX 9, OpenGL, Vulkan)", false, "Windows draws nothing on top: switch the game to borderless or windowed"],
    ["Anti-cheat safety", true, "Nothing touches the game process"],
    ["Games running as administrator", true, `Turn on "Start as administrator" if hotkeys don't react there`],
  ],
  addProgramFile: "Add a program file (.exe)",
  programNamePlaceholder: "game.exe",
  hotkeysLead:
    "Tarvex only checks which keys are down, the same way Windows reports them to every app. No hooks, nothing injected: your game still gets every key and click.",
  attachInfoHint: "Adds the Tarvex version, Windows version, screen size and overlay state to your message",
  feedbackDeviceName: "Tarvex on Windows",
  aiPromptIntro: "You are designing a crosshair for Tarvex, a Windows crosshair overlay app.",
};

// What a Linux user reads instead, where the Windows words would not hold there.
const ON_LINUX: Partial<Record<PlatformTextId, PlatformWords>> = {
  overlayModeDescription:
    "The crosshair is a click-through window on top of the screen. Nothing is injected into games and nothing reads them, so it's safe with anti-cheat. Works over X11 and XWayland windows, fullscreen too; not over native Wayland windows.",
  hideFromCaptureDescription: "Has no effect on Linux: recordings, screenshots and streaming apps capture the crosshair",
  overlayCases: [
    ["X11 and XWayland windows", true, "Works"],
    ["Games through Proton and Wine", true, "Works: they draw in X11 windows, through XWayland on a Wayland desktop"],
    [
      "Native Wayland windows",
      false,
      "Tarvex can't see them, so the crosshair hides while one is in front: start the game on X11 (XWayland) instead",
    ],
    ["Fullscreen games", true, "Works: the crosshair stays above them"],
    ["Anti-cheat safety", true, "Nothing touches the game process"],
  ],
};

const ids = Object.keys(PLATFORM_TEXTS) as PlatformTextId[];

describe("texts that name the system", () => {
  it.each([["windows"], [null]])("on %s are the Windows words", (platform) => {
    expect(Object.fromEntries(ids.map((id) => [id, platformText(id, platform)]))).toEqual(ON_WINDOWS);
  });

  it.each(Object.entries(ON_LINUX))("%s has the Linux words on Linux", (id, words) => {
    expect(platformText(id as PlatformTextId, "linux")).toEqual(words);
  });

  it.each(ids)("%s has its own text on another system, naming no Windows", (id) => {
    const text = JSON.stringify(platformText(id, "linux"));
    expect(text).not.toMatch(/Windows|\.exe/);
    expect(text).not.toBe(JSON.stringify(ON_WINDOWS[id]));
    expect(text.length).toBeGreaterThan(2);
  });
});
