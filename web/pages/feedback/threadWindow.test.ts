import { describe, expect, it } from "vitest";
import { cutNote, newerWindow, newestWindow, olderWindow, shownBody, SHOWN_BODY_LIMIT } from "./threadWindow";

describe("the shown part of a thread", () => {
  it.each([
    ["a short thread whole", newestWindow(7), { start: 0, end: 7 }],
    ["a long thread's newest 50", newestWindow(1000), { start: 950, end: 1000 }],
    ["50 older", olderWindow({ start: 950, end: 1000 }), { start: 900, end: 1000 }],
    ["older, the newest dropped past 200", olderWindow({ start: 800, end: 1000 }), { start: 750, end: 950 }],
    ["older at the start: nothing more", olderWindow({ start: 0, end: 120 }), { start: 0, end: 120 }],
    ["50 newer, the oldest dropped past 200", newerWindow({ start: 750, end: 950 }, 1000), { start: 800, end: 1000 }],
    ["newer at the end: nothing more", newerWindow({ start: 800, end: 1000 }, 1000), { start: 800, end: 1000 }],
  ])("%s", (_name, window, expected) => {
    expect(window).toEqual(expected);
  });

  it("cuts a body past the limit and says how much is left out", () => {
    expect(shownBody("short")).toEqual({ text: "short", left: 0 });
    expect(shownBody("y".repeat(SHOWN_BODY_LIMIT))).toEqual({ text: "y".repeat(SHOWN_BODY_LIMIT), left: 0 });
    expect(shownBody("y".repeat(SHOWN_BODY_LIMIT + 12_345))).toEqual({ text: "y".repeat(SHOWN_BODY_LIMIT), left: 12_345 });
    expect(cutNote(12_345)).toBe("This message is too long to show whole: 12,345 more characters are left out.");
  });
});
