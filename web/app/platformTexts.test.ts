import { describe, expect, it } from "vitest";
import { PLATFORM_TEXTS, platformText, type PlatformTextId } from "./platformTexts";

// Windows shows these word for word.
const ON_WINDOWS: Record<PlatformTextId, string> = {
  startWithSystem: "Start with Windows",
  themeSameAsSystem: "Same as Windows",
  adminPrompt: "Windows asks for permission each time Tarvex starts.",
  adminRefused: "Tarvex isn't running as administrator: Windows didn't allow it.",
  fullscreenModernGames: "Often works: on Windows 10 and 11 many of them run borderless under the hood",
  exclusiveFullscreen: "Windows draws nothing on top: switch the game to borderless or windowed",
  addProgramFile: "Add a program file (.exe)",
  programNamePlaceholder: "game.exe",
  hotkeysLead:
    "Tarvex only checks which keys are down, the same way Windows reports them to every app. No hooks, nothing injected: your game still gets every key and click.",
  attachInfoHint: "Adds the Tarvex version, Windows version, screen size and overlay state to your message",
  feedbackDeviceName: "Tarvex on Windows",
  aiPromptIntro: "You are designing a crosshair for Tarvex, a Windows crosshair overlay app.",
};

const ids = Object.keys(PLATFORM_TEXTS) as PlatformTextId[];

describe("texts that name the system", () => {
  it.each([["windows"], [null]])("on %s are the Windows words", (platform) => {
    expect(Object.fromEntries(ids.map((id) => [id, platformText(id, platform)]))).toEqual(ON_WINDOWS);
  });

  it.each(ids)("%s has its own text on another system, naming no Windows", (id) => {
    const text = platformText(id, "linux");
    expect(text).not.toMatch(/windows|\.exe/i);
    expect(text).not.toBe(ON_WINDOWS[id]);
    expect(text.length).toBeGreaterThan(0);
  });
});
