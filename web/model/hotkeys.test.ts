import { describe, expect, it } from "vitest";
import {
  CODE_TO_VK,
  encodeHotkey,
  eventModifiers,
  hotkeyLabel,
  isModifierCode,
  KEY_NAMES,
  keyCodeToVk,
  mouseButtonToVk,
} from "./hotkeys";

const CTRL = 1 << 16;
const SHIFT = 1 << 17;
const ALT = 1 << 18;
const WIN = 1 << 19;

describe("encodeHotkey", () => {
  it.each([
    [118, 0, 118],
    [118, 1, CTRL + 118],
    [0, 3, CTRL + SHIFT],
    [65, 17, CTRL + 65],
    [0x1_0041, 0, 65],
    [0xffff, 15, 1_048_575],
  ])("vk %d with mods %d is %d", (vk, mods, code) => {
    expect(encodeHotkey(vk, mods)).toBe(code);
  });

  it("puts Ctrl, Shift, Alt and Win in bits 16 to 19", () => {
    expect([1, 2, 4, 8].map((m) => encodeHotkey(0, m))).toEqual([CTRL, SHIFT, ALT, WIN]);
  });
});

describe("hotkeyLabel", () => {
  it.each<[number | null | undefined, string]>([
    [0, "Not set"],
    [undefined, "Not set"],
    [null, "Not set"],
    [118, "F7"],
    [33, "Page Up"],
    [1, "LMouse"],
    [CTRL + 118, "Ctrl + F7"],
    [CTRL + SHIFT, "Ctrl + Shift"],
    [CTRL + WIN + 65, "Ctrl + Win + A"],
    [WIN + ALT + SHIFT + CTRL + 220, "Ctrl + Shift + Alt + Win + \\"],
    [200, "Key 200"],
    [91, "Key 91"],
    [107, "Num +"],
    [ALT + 107, "Alt + Num +"],
    [5, "Mouse 4"],
    [135, "F24"],
    [192, "`"],
  ])("%j reads %j", (code, label) => {
    expect(hotkeyLabel(code)).toBe(label);
  });
});

describe("eventModifiers", () => {
  const none = { ctrlKey: false, shiftKey: false, altKey: false, metaKey: false };
  it.each([
    [{}, 0],
    [{ ctrlKey: true }, 1],
    [{ shiftKey: true }, 2],
    [{ altKey: true }, 4],
    [{ metaKey: true }, 8],
    [{ ctrlKey: true, altKey: true, metaKey: true }, 13],
  ])("%j gives %d", (flags, mods) => {
    expect(eventModifiers({ ...none, ...flags })).toBe(mods);
  });
});

describe("isModifierCode", () => {
  it.each([
    ["ShiftLeft", true],
    ["ControlRight", true],
    ["Alt", true],
    ["MetaLeft", true],
    ["OSRight", true],
    ["KeyA", false],
    ["ShiftMiddle", false],
    ["LeftShift", false],
  ])("%s: %s", (code, modifier) => {
    expect(isModifierCode(code)).toBe(modifier);
  });
});

describe("keyCodeToVk", () => {
  it.each([
    ["KeyQ", 81],
    ["KeyA", 65],
    ["Keya", 0],
    ["KeyAB", 0],
    ["Digit0", 48],
    ["Digit9", 57],
    ["Numpad7", 103],
    ["F1", 112],
    ["F13", 124],
    ["F24", 135],
    ["F0", 0],
    ["F25", 0],
    ["F100", 0],
    ["MetaLeft", 0],
    ["ContextMenu", 0],
    ["NumpadEqual", 0],
    ["NumpadEnter", 13],
    ["Enter", 13],
    ["Backslash", 220],
    ["AltRight", 165],
    ["constructor", 0],
    ["", 0],
  ])("%j is %d", (code, vk) => {
    expect(keyCodeToVk({ code })).toBe(vk);
  });

  it("maps every table entry to a key with a name", () => {
    for (const [code, vk] of Object.entries(CODE_TO_VK)) {
      expect(keyCodeToVk({ code })).toBe(vk);
      expect(KEY_NAMES[vk], code).toBeDefined();
    }
  });
});

describe("mouseButtonToVk", () => {
  it.each([
    [0, 1],
    [1, 4],
    [2, 2],
    [3, 5],
    [4, 6],
    [5, 0],
    [-1, 0],
    [0.5, 0],
  ])("button %d is vk %d", (button, vk) => {
    expect(mouseButtonToVk(button)).toBe(vk);
  });
});

describe("KEY_NAMES", () => {
  it.each([
    [48, "0"],
    [90, "Z"],
    [96, "Num 0"],
    [105, "Num 9"],
    [111, "Num /"],
    [112, "F1"],
    [145, "Scroll Lock"],
    [165, "Right Alt"],
    [186, ";"],
    [222, "'"],
  ])("%d is %j", (vk, name) => {
    expect(KEY_NAMES[vk]).toBe(name);
  });

  it.each([3, 7, 91, 92, 93, 108, 136, 223])("%d has no name", (vk) => {
    expect(KEY_NAMES[vk]).toBeUndefined();
  });

  it("names exactly the listed keys", () => {
    expect(Object.keys(KEY_NAMES)).toHaveLength(120);
  });
});
