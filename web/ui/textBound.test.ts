// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { boundTextValue, cutText } from "./textBound";

const LIMIT = 10;
const LONG = "x".repeat(5000);

/**
 * Every way a script changes a text box's value without typing into it, and what a box
 * holding "ab" holds after it is given a long text that way, cut to the limit. A value
 * set once no longer follows the default value.
 */
const WAYS: [string, (box: HTMLTextAreaElement, text: string) => void, string][] = [
  ["value", (box, text) => (box.value = text), "xxxxxxxxxx"],
  [
    "setRangeText at the caret",
    (box, text) => {
      box.setSelectionRange(2, 2);
      box.setRangeText(text);
    },
    "abxxxxxxxx",
  ],
  ["setRangeText over a range", (box, text) => box.setRangeText(text, 0, 1, "end"), "xxxxxxxxxx"],
  ["defaultValue", (box, text) => (box.defaultValue = text), "ab"],
  ["textContent", (box, text) => (box.textContent = text), "ab"],
];

/** A box showing its default value "ab", never given a value of its own. */
function boxWith(text: string): HTMLTextAreaElement {
  const box = document.createElement("textarea");
  box.defaultValue = text;
  document.body.append(box);
  return box;
}

describe("a bounded text box", () => {
  it.each(WAYS)("cuts a text over the limit set through %s", (_, set, cut) => {
    const box = boxWith("ab");
    boundTextValue(box, LIMIT, (text) => text);
    set(box, LONG);
    expect(box.value).toBe(cut);
  });

  it.each(WAYS)("keeps its text when one over the limit set through %s is refused", (_, set) => {
    const box = boxWith("ab");
    boundTextValue(box, LIMIT, () => undefined);
    set(box, LONG);
    expect(box.value).toBe("ab");
  });

  it("takes texts within the limit as they are, the limit itself included", () => {
    const box = boxWith("");
    const over = vi.fn((text: string) => text);
    boundTextValue(box, LIMIT, over);
    box.value = "0123456789";
    expect(box.value).toBe("0123456789");
    box.setRangeText("ab", 0, 2);
    expect(box.value).toBe("ab23456789");
    box.value = null as unknown as string;
    expect(box.value).toBe("");
    expect(over).not.toHaveBeenCalled();
  });

  it("asks what to do with the whole text a range would make", () => {
    const box = boxWith("0123456789");
    const over = vi.fn(() => undefined);
    boundTextValue(box, LIMIT, over);
    box.setRangeText("abc", 9, 10);
    expect(over).toHaveBeenCalledWith("012345678abc");
    expect(() => box.setRangeText("a", 5, 2)).toThrow();
  });

  it("passes every value to what held the property before, and gives it back when taken away", () => {
    const box = boxWith("");
    const seen: string[] = [];
    const inner = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!;
    const tracker: PropertyDescriptor = {
      configurable: true,
      get: () => inner.get!.call(box),
      set: (text: string) => {
        seen.push(text);
        inner.set!.call(box, text);
      },
    };
    Object.defineProperty(box, "value", tracker);
    const unbind = boundTextValue(box, LIMIT, (text) => text);
    box.value = "short";
    box.value = LONG;
    expect(seen.slice(-2)).toEqual(["short", "x".repeat(LIMIT)]);
    unbind();
    expect(Object.getOwnPropertyDescriptor(box, "value")?.set).toBe(tracker.set);
    box.value = LONG;
    expect(box.value).toBe(LONG);
  });
});

describe("cutting a text", () => {
  it.each([
    ["a short text", "abc", 5, "abc"],
    ["a long text", "abcdefg", 5, "abcde"],
    ["a pair that would be split", "abcd😀", 5, "abcd"],
    ["a pair that fits", "abc😀x", 5, "abc😀"],
  ])("keeps whole characters of %s", (_, text, limit, cut) => {
    expect(cutText(text, limit)).toBe(cut);
  });
});
