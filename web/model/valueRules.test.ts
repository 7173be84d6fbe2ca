import { describe, expect, it } from "vitest";
import { MAX_IMAGE_CHARS } from "./crosshair";
import {
  cutText,
  member,
  readBoolean,
  readChoice,
  readColor,
  readNumber,
  readPicture,
  readRecord,
  readString,
  sameData,
} from "./valueRules";

describe("number rule", () => {
  const rays = { min: 1, max: 24, round: true };
  it.each<[string, unknown, number]>([
    ["a number as it is", 7, 7],
    ["a string 4.5, rounded up", "4.5", 5],
    ["0, clamped", 0, 1],
    ["an empty string converts to 0, then clamps", "", 1],
    ["an all-white string converts to 0", " \t\n", 1],
    ["white space around a number", "  12  ", 12],
    ["letters: default", "abc", 4],
    ["true: default", true, 4],
    ["null: default", null, 4],
    ["a list: default", [3], 4],
    ["an object: default", { v: 3 }, 4],
    ["hexadecimal", "0x10", 16],
    ["binary", "0b11", 3],
    ["octal", "0o7", 7],
    ["an exponent", "1e1", 10],
    ["a signed hexadecimal string is not a number", "-0x10", 4],
    ["Infinity as a string is not finite", "Infinity", 4],
    ["not-a-number", Number.NaN, 4],
    ["infinity", Number.POSITIVE_INFINITY, 4],
    ["above the range", 99, 24],
  ])("%s", (_, value, expected) => {
    expect(readNumber(value, 4, rays)).toBe(expected);
  });

  it.each([
    [-2.5, -2],
    [2.5, 3],
    [5000, 2000],
    [-5000, -2000],
    [-0.4, 0],
  ])("clamps, then rounds halves upwards: %d gives %d", (value, expected) => {
    expect(readNumber(value, 0, { min: -2000, max: 2000, round: true })).toBe(expected);
  });

  it("does not clamp the default", () => {
    expect(readNumber("x", 0, { min: 0.05, max: 8 })).toBe(0);
  });

  it("does not round without being asked", () => {
    expect(readNumber(0.05, 1, { min: 0, max: 1 })).toBe(0.05);
  });
});

describe("boolean rule", () => {
  it.each<[unknown, boolean]>([
    [true, true],
    [false, false],
    ["true", true],
    ["false", true],
    [0, true],
    [1, true],
    [null, true],
  ])("%j", (value, expected) => {
    expect(readBoolean(value, true)).toBe(expected);
  });
});

describe("string rule", () => {
  it.each<[string, unknown, number, boolean, string]>([
    ["not a string", 42, 60, false, "Default"],
    ["empty", "", 60, false, "Default"],
    ["control characters removed", "a\u0000b\u001fc\td\n", 60, false, "abcd"],
    ["DEL and above kept", "a\u007fb\u00a0", 60, false, "a\u007fb\u00a0"],
    ["only control characters", "\n\r\t", 60, false, "Default"],
    ["cut then trimmed", " ".repeat(20) + "x".repeat(50), 60, true, "x".repeat(40)],
    ["only spaces, trimmed", "      ", 60, true, "Default"],
    ["only spaces, not trimmed", "      ", 40, false, "      "],
    ["removed before cutting", "\u0001".repeat(10) + "abc", 3, false, "abc"],
  ])("%s", (_, value, limit, trim, expected) => {
    expect(readString(value, "Default", limit, trim)).toBe(expected);
  });

  it("never cuts a surrogate pair in half", () => {
    const emoji = "\u{1F3AF}"; // two code units
    expect(cutText("ab" + emoji, 3)).toBe("ab");
    expect(cutText("ab" + emoji, 4)).toBe("ab" + emoji);
    expect(cutText("abc" + emoji, 3)).toBe("abc");
    expect(readString("x".repeat(39) + emoji, "Layer", 40)).toBe("x".repeat(39));
  });
});

describe("colour rule", () => {
  it.each<[unknown, string]>([
    ["#A1B2C3", "#a1b2c3"],
    ["#abcdef", "#abcdef"],
    ["#fff", "#000000"],
    ["red", "#000000"],
    ["rgb(1,2,3)", "#000000"],
    ["#abcdefa", "#000000"],
    ["#abcdeg", "#000000"],
    ["#abcdef\n", "#000000"],
    [0xabcdef, "#000000"],
  ])("%j", (value, expected) => {
    expect(readColor(value, "#000000")).toBe(expected);
  });
});

describe("choice rule", () => {
  it.each<[unknown, string]>([
    ["out", "out"],
    ["OUT", "in"],
    [" out", "in"],
    [["out"], "in"],
    [null, "in"],
  ])("%j", (value, expected) => {
    expect(readChoice(value, ["in", "out"] as const, "in")).toBe(expected);
  });
});

describe("picture rule", () => {
  it.each<[string, unknown, boolean]>([
    ["png", "data:image/png;base64,iVBORw0KGgo=", true],
    ["jpeg", "data:image/jpeg;base64,/9j/4AAQ", true],
    ["gif", "data:image/gif;base64,R0lGOD+/", true],
    ["webp", "data:image/webp;base64,UklGR", true],
    ["fixed parts in upper case", "DATA:IMAGE/PNG;BASE64,abc", true],
    ["svg", "data:image/svg+xml;base64,abc", false],
    ["no data", "data:image/png;base64,", false],
    ["white space inside", "data:image/png;base64,ab c", false],
    ["trailing line break", "data:image/png;base64,abc\n", false],
    ["not base64", "data:image/png,abc", false],
    ["a URL", "https://example.com/a.png", false],
    ["not a string", 12, false],
  ])("%s", (_, value, kept) => {
    expect(readPicture(value)).toBe(kept ? value : undefined);
  });

  it("accepts up to the length limit and no further", () => {
    const head = "data:image/png;base64,";
    const longest = head + "A".repeat(MAX_IMAGE_CHARS - head.length);
    expect(readPicture(longest)).toBe(longest);
    expect(readPicture(longest + "A")).toBeUndefined();
  });
});

describe("record rule", () => {
  it.each<[unknown]>([[null], [undefined], [3], ["s"], [true], [[1, 2]]])(
    "%j reads as an empty object",
    (value) => {
      expect(readRecord(value)).toEqual({});
    },
  );

  it("reads own members only", () => {
    expect(member({}, "constructor")).toBeUndefined();
    expect(member({ constructor: 5 }, "constructor")).toBe(5);
  });
});

describe("sameData", () => {
  it.each<[string, unknown, unknown, boolean]>([
    ["equal nested records", { a: 1, b: { c: [1, "x"] } }, { b: { c: [1, "x"] }, a: 1 }, true],
    ["a changed nested value", { a: 1, b: { c: [1, "x"] } }, { a: 1, b: { c: [1, "y"] } }, false],
    ["a missing member", { a: 1, b: undefined }, { a: 1, c: undefined }, false],
    ["an extra member", { a: 1 }, { a: 1, b: 2 }, false],
    ["arrays of other lengths", [1, 2], [1, 2, 3], false],
    ["an array and a record", [1], { 0: 1 }, false],
    ["NaN", Number.NaN, Number.NaN, true],
    ["null and a record", null, {}, false],
    ["inherited members do not count", Object.create({ a: 1 }), {}, true],
  ])("%s", (_, a, b, expected) => {
    expect(sameData(a, b)).toBe(expected);
    expect(sameData(b, a)).toBe(expected);
  });
});
