import { describe, expect, it } from "vitest";
import { tintedColor } from "./color";

describe("tintedColor", () => {
  it.each<[string, Parameters<typeof tintedColor>, string]>([
    ["a white tint leaves the colour as it is", ["#38f28b", "#ffffff", 1], "rgba(56,242,139,1)"],
    ["reads upper case, no #, surrounding space", ["  38F28B ", "FFFFFF", 0.5], "rgba(56,242,139,0.5)"],
    ["an unreadable colour is white", ["#abc", "#ffffff", 1], "rgba(255,255,255,1)"],
    ["an unreadable tint is white", ["#102030", "red", 1], "rgba(16,32,48,1)"],
    ["multiplies by the tint per channel, rounded", ["#ff8000", "#808080", 1], "rgba(128,64,0,1)"],
    ["clamps alpha", ["#000000", "#ffffff", 3], "rgba(0,0,0,1)"],
    ["clamps a negative alpha", ["#000000", "#ffffff", -1], "rgba(0,0,0,0)"],
    ["ignores the hue without rainbow", ["#ff0000", "#ffffff", 1, 120, false], "rgba(255,0,0,1)"],
    ["a grey rainbow starts from red", ["#808080", "#ffffff", 1, 0, true], "rgba(255,40,40,1)"],
    ["a near-grey rainbow starts from red too", ["#102030", "#ffffff", 1, 0, true], "rgba(255,40,40,1)"],
    ["a coloured rainbow keeps its colour at hue 0", ["#2050f0", "#ffffff", 1, 0, true], "rgba(32,80,240,1)"],
    ["turns the hue by the shift", ["#ff0000", "#ffffff", 1, 120, true], "rgba(0,255,0,1)"],
    ["wraps the hue round the circle", ["#00ff00", "#ffffff", 1, 300, true], "rgba(255,255,0,1)"],
    ["turns a grey from red", ["#ffffff", "#ffffff", 1, 240, true], "rgba(40,40,255,1)"],
    ["tints the turned colour", ["#ff0000", "#808080", 1, 240, true], "rgba(0,0,128,1)"],
  ])("%s", (_, args, expected) => {
    expect(tintedColor(...args)).toBe(expected);
  });
});
