import { describe, expect, it } from "vitest";
import {
  addAppCrosshair,
  addToFilter,
  normaliseExeName,
  positionDescription,
  positionName,
  readRunningApps,
  savePosition,
  searchFilter,
} from "./appLists";

describe("program names", () => {
  it.each([
    ["C:\\Games\\Foo.EXE", "foo.exe", "foo.exe"],
    ["  Foo ", "foo.exe", "foo"],
    ["/usr/games/Stand-In-Game", "stand-in-game.exe", "stand-in-game"],
    ["D:/Steam/steamapps/common/cs2.exe", "cs2.exe", "cs2.exe"],
    ["   ", "", ""],
    ["C:\\Games\\", "", ""],
    ["ÉCLAIR.exe", "éclair.exe", "éclair.exe"],
  ])("%j is stored as %j on Windows and %j elsewhere", (typed, windows, elsewhere) => {
    expect(normaliseExeName(typed, true)).toBe(windows);
    expect(normaliseExeName(typed, false)).toBe(elsewhere);
  });

  it("keeps the list sorted by code units and without duplicates", () => {
    let list: readonly string[] = [];
    for (const exe of ["zeta.exe", "Beta.exe", "alpha.exe", "zeta.exe", ""]) list = addToFilter(list, exe);
    expect(list).toEqual(["Beta.exe", "alpha.exe", "zeta.exe"]);
    expect(addToFilter(list, "alpha.exe")).toBe(list);
  });

  it("searches lower-cased but untrimmed text", () => {
    const list = ["apex.exe", "cs2.exe", "valorant.exe"];
    expect(searchFilter(list, "A")).toEqual(["apex.exe", "valorant.exe"]);
    expect(searchFilter(list, " cs")).toEqual([]);
    expect(searchFilter(list, "")).toBe(list);
  });

  it("adds a per-app crosshair only with an active one and only once per program", () => {
    const one = addAppCrosshair([], "cs2.exe", "a");
    expect(one).toEqual([{ exe: "cs2.exe", crosshairId: "a" }]);
    expect(addAppCrosshair(one, "cs2.exe", "b")).toBe(one);
    expect(addAppCrosshair(one, "apex.exe", null)).toBe(one);
    expect(addAppCrosshair(one, "", "b")).toBe(one);
  });

  it("reads running programs, dropping unreadable entries", () => {
    expect(readRunningApps([{ exe: "a.exe", path: "/a", title: "A" }, { exe: "" }, 3, { path: "/b" }, { exe: "b" }])).toEqual([
      { exe: "a.exe", path: "/a", title: "A" },
      { exe: "b", path: "", title: "" },
    ]);
    expect(readRunningApps(undefined)).toEqual([]);
  });
});

describe("saved positions", () => {
  const at = (name: string, x = 0, y = 0) => ({ id: name, name, x, y });

  it.each([
    ["a typed name, trimmed", "  Sniper ", [], "Sniper"],
    ["the next number with one saved", "", [at("Sniper")], "Position 2"],
    ["a free number when the next is taken", "", [at("Position 2"), at("x")], "Position 3"],
    ["a name cut to 30 characters", "x".repeat(40), [], "x".repeat(30)],
  ])("%s", (_case, text, positions, name) => {
    expect(positionName(text, positions)).toBe(name);
  });

  it("saving under an existing name moves it to the end with the new values", () => {
    const saved = savePosition([at("a", 1, 1), at("b", 2, 2)], "a", { x: 5, y: 6 }, "new");
    expect(saved).toEqual([at("b", 2, 2), { id: "new", name: "a", x: 5, y: 6 }]);
  });

  it("describes the nudge", () => {
    expect(positionDescription({ x: 3, y: -2 })).toBe(
      "Moved 3 px across and -2 px down from the center (with the arrow keys).",
    );
    expect(positionDescription({ x: 0, y: 0 })).toBe(
      "Centered. Hold the move key (Hotkeys) and press the arrow keys to move it.",
    );
  });
});
