import { describe, expect, it } from "vitest";
import {
  applyHudAction,
  hudElapsed,
  hudKeyBindings,
  hudNeedsTick,
  hudText,
  newHudItem,
  normaliseHud,
  type HudAction,
  type HudItem,
} from "./hud";

const item = (kind: HudItem["kind"], fields: Partial<HudItem> = {}): HudItem => ({
  ...newHudItem(kind),
  ...fields,
});

const local = (hours: number, minutes: number) => new Date(2024, 4, 17, hours, minutes, 30).getTime();

describe("newHudItem", () => {
  it.each([
    ["text", "gg", 14, "#ffffff", false, 0, 0, 0],
    ["counter", "Kills", 15, "#38f28b", true, 107, 109, 0],
    ["timer", "", 15, "#ffffff", true, 0, 0, 19],
    ["clock", "", 15, "#ffffff", true, 0, 0, 0],
  ] as const)("%s defaults", (kind, label, size, color, bold, incKey, decKey, toggleKey) => {
    const made = newHudItem(kind);
    expect(made).toMatchObject({ kind, label, size, color, bold, incKey, decKey, toggleKey });
    expect(made).toMatchObject({ enabled: true, side: "below", distance: 26, opacity: 0.95 });
    expect(made.id).toMatch(/^[0-9a-f]{16}$/);
  });

  it("takes the side asked for and a fresh id each time", () => {
    expect(newHudItem("clock", "left").side).toBe("left");
    expect(newHudItem("text").id).not.toBe(newHudItem("text").id);
  });
});

describe("normaliseHud", () => {
  it("gives an empty list for anything but a list", () => {
    for (const value of [undefined, null, {}, "[]", 3]) expect(normaliseHud(value)).toEqual([]);
  });

  it("looks at the first 12 entries only, dropped ones included", () => {
    const entries = [null, { kind: "bogus" }, ...Array.from({ length: 12 }, () => ({ kind: "text" }))];
    expect(normaliseHud(entries)).toHaveLength(10);
  });

  it("drops entries that are not records or have an unknown kind", () => {
    expect(normaliseHud([[], "text", { kind: "Counter" }, { label: "x" }, { kind: "clock" }])).toEqual([
      expect.objectContaining({ kind: "clock" }),
    ]);
  });

  it("fills a bare entry with its kind's defaults", () => {
    const [counter] = normaliseHud([{ kind: "counter" }]);
    const { id, ...rest } = counter!;
    const { id: _, ...defaults } = newHudItem("counter");
    expect(rest).toEqual(defaults);
    expect(id).toMatch(/^[0-9a-f]{16}$/);
  });

  it("clamps finite numbers and ignores numeric texts", () => {
    const [repaired] = normaliseHud([
      {
        kind: "counter",
        size: 50,
        distance: "40",
        opacity: 0,
        value: 12.5,
        elapsed: -3,
        startedAt: Number.NaN,
        incKey: 2_000_000,
      },
    ]);
    expect(repaired).toMatchObject({
      size: 48,
      distance: 26,
      opacity: 0.1,
      value: 13,
      elapsed: 0,
      startedAt: 0,
      incKey: 1048575,
    });
  });

  it("rounds key codes to whole numbers", () => {
    const [timer] = normaliseHud([
      { kind: "timer", incKey: 65.4, decKey: 65.5, resetKey: 118.7, toggleKey: "19" },
    ]);
    expect(timer).toMatchObject({ incKey: 65, decKey: 66, resetKey: 119, toggleKey: 19 });
  });

  it("repairs texts, colours, sides and flags field by field", () => {
    const long = "x".repeat(50);
    const [kept] = normaliseHud([
      {
        kind: "text",
        id: long,
        label: "  spaced  ",
        side: "above",
        color: "#AbCdEf",
        enabled: 0,
        outline: null,
        running: 1,
        hour12: true,
        bold: true,
      },
    ]);
    expect(kept).toMatchObject({
      id: "x".repeat(40),
      label: "  spaced  ",
      side: "above",
      color: "#AbCdEf",
      enabled: true,
      outline: true,
      running: false,
      hour12: true,
      bold: true,
    });
    const [repaired] = normaliseHud([
      { kind: "counter", id: 7, label: 3, side: "middle", color: "#abc", enabled: false, outline: false, bold: "no" },
    ]);
    expect(repaired).toMatchObject({
      label: "Kills",
      side: "below",
      color: "#38f28b",
      enabled: false,
      outline: false,
      bold: true,
    });
    expect(repaired!.id).toMatch(/^[0-9a-f]{16}$/);
  });
});

describe("hudText", () => {
  it.each<[string, HudItem, string]>([
    ["text: the trimmed label", item("text", { label: "  gg wp " }), "gg wp"],
    ["text: a blank label shows nothing", item("text", { label: "   " }), ""],
    ["counter with a label", item("counter", { value: 12 }), "Kills 12"],
    ["counter without a label", item("counter", { label: " ", value: 12 }), "12"],
    ["timer at 5 s with a spaced label", item("timer", { label: " Round ", elapsed: 5_999 }), "Round 00:05"],
    ["timer at 3599 s", item("timer", { elapsed: 3_599_000 }), "59:59"],
    ["timer at 3600 s", item("timer", { elapsed: 3_600_000 }), "1:00:00"],
    ["timer past ten hours", item("timer", { elapsed: 36_061_000 }), "10:01:01"],
  ])("%s", (_, shown, expected) => {
    expect(hudText(shown, 0)).toBe(expected);
  });

  it.each([
    [0, 5, false, "00:05"],
    [0, 5, true, "12:05 AM"],
    [12, 30, true, "12:30 PM"],
    [13, 7, false, "13:07"],
    [13, 7, true, "1:07 PM"],
    [11, 59, true, "11:59 AM"],
  ])("clock at %d:%d, 12-hour %s, shows %s", (h, m, hour12, expected) => {
    expect(hudText(item("clock", { hour12 }), local(h, m))).toBe(expected);
    expect(hudText(item("clock", { hour12, label: "Time" }), local(h, m))).toBe(`Time ${expected}`);
  });

  it("counts a running timer's current stretch on top of what it had", () => {
    const running = item("timer", { running: true, startedAt: 10_000, elapsed: 2_000 });
    expect(hudElapsed(running, 15_000)).toBe(7_000);
    expect(hudText(running, 15_000)).toBe("00:07");
    // A clock set back never makes the time run backwards.
    expect(hudElapsed(running, 9_000)).toBe(2_000);
    expect(hudElapsed({ ...running, running: false }, 15_000)).toBe(2_000);
  });
});

describe("hudNeedsTick", () => {
  it.each<[string, HudItem[], boolean]>([
    ["no items", [], false],
    ["a text and a counter", [item("text"), item("counter")], false],
    ["a stopped timer", [item("timer")], false],
    ["a running timer", [item("timer", { running: true })], true],
    ["a clock", [item("clock")], true],
    ["a disabled clock", [item("clock", { enabled: false })], false],
  ])("%s: %s", (_, items, expected) => {
    expect(hudNeedsTick(items)).toBe(expected);
  });
});

describe("hudKeyBindings", () => {
  it("lists the enabled items' bound keys in list and field order", () => {
    const counter = item("counter", { id: "c", resetKey: 82 });
    const timer = item("timer", { id: "t", resetKey: 82 });
    const clock = item("clock", { id: "k", incKey: 1, resetKey: 2, toggleKey: 3 });
    const text = item("text", { id: "x", incKey: 1 });
    expect(hudKeyBindings([counter, text, timer, clock])).toEqual([
      { vk: 107, itemId: "c", action: "inc" },
      { vk: 109, itemId: "c", action: "dec" },
      { vk: 82, itemId: "c", action: "reset" },
      { vk: 19, itemId: "t", action: "toggle" },
      { vk: 82, itemId: "t", action: "reset" },
    ]);
  });

  it("leaves out unbound keys and disabled items", () => {
    const counter = item("counter", { id: "c", decKey: 0 });
    const disabled = item("counter", { id: "d", enabled: false, resetKey: 5 });
    expect(hudKeyBindings([disabled, counter])).toEqual([{ vk: 107, itemId: "c", action: "inc" }]);
  });
});

describe("applyHudAction", () => {
  it.each<[string, number, HudAction, number]>([
    ["inc", 4, "inc", 5],
    ["inc at the top stays", 99999, "inc", 99999],
    ["dec", 4, "dec", 3],
    ["dec at 0 stays", 0, "dec", 0],
    ["reset", 42, "reset", 0],
    ["toggle does nothing to a counter", 42, "toggle", 42],
  ])("counter %s", (_, value, action, expected) => {
    const before = item("counter", { value });
    const after = applyHudAction(before, action, 0);
    expect(after.value).toBe(expected);
    expect(before.value).toBe(value);
  });

  it("stops a running timer with its time kept, and resumes it from there", () => {
    const running = item("timer", { running: true, startedAt: 1_000, elapsed: 500 });
    const stopped = applyHudAction(running, "toggle", 4_000);
    expect(stopped).toMatchObject({ running: false, elapsed: 3_500 });
    expect(running.running).toBe(true);
    const resumed = applyHudAction(stopped, "toggle", 10_000);
    expect(resumed).toMatchObject({ running: true, startedAt: 10_000, elapsed: 3_500 });
    expect(hudElapsed(resumed, 11_000)).toBe(4_500);
  });

  it("resets a timer to 0 and keeps whether it runs", () => {
    const running = item("timer", { running: true, startedAt: 1_000, elapsed: 500 });
    const restarted = applyHudAction(running, "reset", 8_000);
    expect(restarted).toMatchObject({ running: true, startedAt: 8_000, elapsed: 0 });
    expect(hudText(restarted, 9_000)).toBe("00:01");
    const stopped = applyHudAction({ ...running, running: false }, "reset", 8_000);
    expect(hudText(stopped, 60_000)).toBe("00:00");
  });

  it("leaves other pairs unchanged", () => {
    const timer = item("timer", { elapsed: 5 });
    const clock = item("clock");
    expect(applyHudAction(timer, "inc", 0)).toBe(timer);
    expect(applyHudAction(clock, "reset", 0)).toBe(clock);
  });
});
