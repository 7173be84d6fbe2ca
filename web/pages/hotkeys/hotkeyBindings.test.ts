import { describe, expect, it } from "vitest";
import {
  addSwitchBinding,
  aimPanels,
  changeSwitchBinding,
  nextPositionDescription,
  pickCrosshair,
  pickerSummary,
  pickPosition,
  removeSwitchBinding,
  searchCrosshairs,
} from "./hotkeyBindings";

describe("aim mode panels", () => {
  const exists = (id: string) => id === "active" || id === "sniper";
  const crosshair = (id: string) => ({ kind: "crosshair", id });
  it.each([
    { mode: "none", switchTo: null, idle: crosshair("active"), aim: crosshair("active") },
    { mode: "hide", switchTo: null, idle: crosshair("active"), aim: { kind: "hidden" } },
    { mode: "showOnly", switchTo: null, idle: { kind: "empty" }, aim: crosshair("active") },
    { mode: "switch", switchTo: "sniper", idle: crosshair("active"), aim: crosshair("sniper") },
    // Like the overlay, an unset or deleted aim crosshair keeps the active one.
    { mode: "switch", switchTo: null, idle: crosshair("active"), aim: crosshair("active") },
    { mode: "switch", switchTo: "deleted", idle: crosshair("active"), aim: crosshair("active") },
  ] as const)("$mode with switch-to $switchTo", ({ mode, switchTo, idle, aim }) => {
    expect(aimPanels(mode, "active", switchTo, exists)).toEqual({ idle, aim });
  });

  it("shows empty panels without an active crosshair", () => {
    expect(aimPanels("none", null, null, exists)).toEqual({ idle: { kind: "empty" }, aim: { kind: "empty" } });
  });
});

it.each([
  [0, "Save positions in Settings → Overlay, then step through them with this key"],
  [1, "Steps through your 1 saved position"],
  [3, "Steps through your 3 saved positions"],
])("the next-position text with %i saved", (count, text) => {
  expect(nextPositionDescription(count)).toBe(text);
});

describe("switching bindings", () => {
  it("adds an unbound press binding without crosshairs, changes one and removes one in place", () => {
    const two = addSwitchBinding(addSwitchBinding([], "a"), "b");
    expect(two).toEqual([
      { id: "a", vk: 0, mode: "press", crosshairs: [] },
      { id: "b", vk: 0, mode: "press", crosshairs: [] },
    ]);
    const changed = changeSwitchBinding(two, "a", { mode: "cycle", crosshairs: ["x"] });
    expect(changed.map((binding) => binding.id)).toEqual(["a", "b"]);
    expect(changed[0]).toEqual({ id: "a", vk: 0, mode: "cycle", crosshairs: ["x"] });
    expect(changed[1]).toBe(two[1]);
    expect(removeSwitchBinding(changed, "a")).toEqual([two[1]]);
  });
});

describe("crosshair picker", () => {
  const library = ["Red dot", "Classic", "Circle", "Sniper", "T cross", "Tiny"].map((name, index) => ({
    id: `c${index}`,
    name,
  }));

  it("numbers picks in pick order and renumbers after a removal", () => {
    let selected: string[] = [];
    for (const id of ["c3", "c0", "c1"]) selected = pickCrosshair(selected, id, false);
    expect(["c3", "c0", "c1"].map((id) => pickPosition(selected, id))).toEqual([1, 2, 3]);
    selected = pickCrosshair(selected, "c0", false);
    expect(pickPosition(selected, "c1")).toBe(2);
    expect(pickPosition(selected, "c0")).toBe(0);
  });

  it("replaces the selection with single choice", () => {
    expect(pickCrosshair(["c1", "c2"], "c4", true)).toEqual(["c4"]);
  });

  it("counts ids of deleted crosshairs when numbering but not in the summary", () => {
    expect(pickPosition(["gone", "c1"], "c1")).toBe(2);
    expect(pickerSummary(["gone", "c1"], library)).toEqual({ shown: [library[1]], more: 0, label: "Classic" });
  });

  it.each([
    { selected: [], label: "Choose crosshairs…", shown: 0, more: 0 },
    { selected: ["gone"], label: "Choose crosshairs…", shown: 0, more: 0 },
    { selected: ["c2", "c0"], label: "2 crosshairs", shown: 2, more: 0 },
    { selected: ["c0", "c1", "c2", "c3", "c4"], label: "5 crosshairs", shown: 4, more: 1 },
  ])("summarises $selected as $label", ({ selected, label, shown, more }) => {
    const summary = pickerSummary(selected, library);
    expect({ label: summary.label, shown: summary.shown.length, more: summary.more }).toEqual({ label, shown, more });
  });

  it("searches names without regard to case, keeping library order", () => {
    expect(searchCrosshairs(library, "DOT").map((crosshair) => crosshair.name)).toEqual(["Red dot"]);
    expect(searchCrosshairs(library, "ci").map((crosshair) => crosshair.name)).toEqual(["Circle"]);
    expect(searchCrosshairs(library, "")).toEqual(library);
  });
});
