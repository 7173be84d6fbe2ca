import { describe, expect, it } from "vitest";
import { applyHudAction, hudText, newHudItem, type HudItem } from "../../model/hud";
import { addHudItem, changeHudItem, defaultHudSize, removeHudItem } from "./hudItems";

describe("heads-up items on the page", () => {
  it("places new items below, above, right and left in turn, a fifth below, and stops at twelve", () => {
    let items: HudItem[] = [];
    for (let i = 0; i < 5; i++) items = addHudItem(items, "text");
    expect(items.map((item) => item.side)).toEqual(["below", "above", "right", "left", "below"]);
    for (let i = 0; i < 9; i++) items = addHudItem(items, "counter");
    expect(items).toHaveLength(12);
  });

  it("takes a side freed by a removal and changes one item in place", () => {
    const items = addHudItem(addHudItem([], "text"), "clock");
    const rest = removeHudItem(items, items[0]!.id);
    expect(addHudItem(rest, "timer")[1]!.side).toBe("below");
    const changed = changeHudItem(items, items[1]!.id, { hour12: true });
    expect(changed[0]).toBe(items[0]);
    expect(changed[1]).toEqual({ ...items[1], hour12: true });
  });

  it.each([
    ["text", 14],
    ["counter", 15],
    ["timer", 15],
    ["clock", 15],
  ] as const)("a %s item's size resets to %i, its own default", (kind, size) => {
    expect(defaultHudSize(kind)).toBe(size);
    expect(newHudItem(kind).size).toBe(size);
  });

  it("starts, stops and resets a timer as the page's buttons do", () => {
    let timer = newHudItem("timer");
    expect(hudText(timer, 0)).toBe("00:00");
    timer = applyHudAction(timer, "toggle", 1000);
    timer = applyHudAction(timer, "toggle", 6000);
    timer = applyHudAction(timer, "toggle", 20_000);
    expect(hudText(timer, 22_000)).toBe("00:07");
    timer = applyHudAction(timer, "reset", 30_000);
    expect(timer.running).toBe(true);
    expect(hudText(timer, 31_000)).toBe("00:01");
  });
});
