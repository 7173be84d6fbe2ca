import { describe, expect, it } from "vitest";
import { layerExtent } from "../../model/geometry";
import { DEFAULT_ADJUST, newLayer, type Crosshair, type CrosshairLayer } from "../../model/crosshair";
import {
  adjustChanged,
  ALL_FILTER,
  animationText,
  assignProgram,
  categoryChoices,
  categoryList,
  effectiveFilter,
  emptyGridText,
  favoriteCount,
  FAVORITES_FILTER,
  isAnimatedCrosshair,
  programsUsing,
  sizeText,
  switchesInText,
  unassignCrosshair,
  visibleCrosshairs,
  type LibrarySort,
} from "./libraryView";

function crosshair(id: string, members: Partial<Crosshair> = {}): Crosshair {
  return {
    id,
    name: id,
    category: "Custom",
    favorite: false,
    author: "You",
    source: "local",
    created: 0,
    modified: 0,
    layers: [newLayer("cross")],
    adjust: DEFAULT_ADJUST,
    ...members,
  };
}

const animated = (duration: number, trigger: "fire" | "aim" | "autoplay", keys = 1): CrosshairLayer =>
  newLayer("cross", {
    anim: {
      trigger,
      activation: "hold",
      onRelease: "reverse",
      loop: false,
      duration,
      tracks: [{ param: "gap", keys: Array.from({ length: keys }, (_, t) => ({ t, v: 1 })) }],
    },
  });

describe("the category chips", () => {
  it("lists built-ins in use in their order, then others by code units, then every custom one", () => {
    const library = [
      crosshair("a", { category: "Dot" }),
      crosshair("b", { category: "zeta" }),
      crosshair("c", { category: "Cross" }),
      crosshair("d", { category: "Alpha" }),
      crosshair("e", { category: "Mine" }),
      crosshair("f", { category: "Dot" }),
    ];
    expect(categoryList(library, ["Mine", "Empty", "Dot"])).toEqual([
      { name: "Cross", count: 1, custom: false },
      { name: "Dot", count: 2, custom: true },
      { name: "Alpha", count: 1, custom: false },
      { name: "zeta", count: 1, custom: false },
      { name: "Mine", count: 1, custom: true },
      { name: "Empty", count: 0, custom: true },
    ]);
  });

  it("has no chip for a built-in category nobody uses", () => {
    expect(categoryList([crosshair("a", { category: "Cross" })], []).map((entry) => entry.name)).toEqual(["Cross"]);
  });

  it.each([
    [ALL_FILTER, ALL_FILTER],
    [FAVORITES_FILTER, FAVORITES_FILTER],
    ["Mine", "Mine"],
    // A renamed or deleted category drops the filter back to all.
    ["Gone", ALL_FILTER],
  ])("filter %s is in force as %s", (filter, expected) => {
    expect(effectiveFilter(filter, categoryList([], ["Mine"]))).toBe(expected);
  });
});

describe("the grid", () => {
  const library = [
    crosshair("1", { name: "Beta", category: "Cross-Dot", modified: 5 }),
    crosshair("2", { name: "alpha", favorite: true, modified: 0 }),
    crosshair("3", { name: "Big cross", category: "Cross", modified: 9 }),
    crosshair("4", { name: "Ring", category: "Circle", favorite: true, modified: 0 }),
  ];
  const names = (filter: string, search: string, sort: LibrarySort) =>
    visibleCrosshairs(library, filter, search, sort).map((c) => c.name);

  it.each<[string, string, LibrarySort, string[]]>([
    [ALL_FILTER, "", "default", ["Beta", "alpha", "Big cross", "Ring"]],
    [FAVORITES_FILTER, "", "default", ["alpha", "Ring"]],
    ["Cross", "", "default", ["Big cross"]],
    // name or category, any case, spaces around ignored
    [ALL_FILTER, "  CROSS ", "default", ["Beta", "Big cross"]],
    [ALL_FILTER, "zzz", "default", []],
    // locale order: alpha before Beta
    [ALL_FILTER, "", "name", ["alpha", "Beta", "Big cross", "Ring"]],
    // edited last first; untouched ones (0) last, in library order
    [ALL_FILTER, "", "modified", ["Big cross", "Beta", "alpha", "Ring"]],
    [FAVORITES_FILTER, "r", "name", ["Ring"]],
  ])("filter %s, search %j, sort %s", (filter, search, sort, expected) => {
    expect(names(filter, search, sort)).toEqual(expected);
  });

  it("counts the favourites of each library it is given, one after another", () => {
    const starred = (c: Crosshair) => ({ ...c, favorite: !c.favorite });
    const swapped = [library[1]!, library[0]!, library[3]!, library[2]!];
    const steps: [string, readonly Crosshair[], number][] = [
      ["the library", library, 2],
      ["the same list again", library, 2],
      ["one record starred", [starred(library[0]!), ...library.slice(1)], 3],
      ["another list unstarred", library.map((c) => ({ ...c, favorite: false })), 0],
      ["records moved", swapped, 2],
      ["one more record", [...swapped, crosshair("5", { favorite: true })], 3],
      ["a list of the same length with every record replaced", library.map(starred), 2],
      ["none", [], 0],
    ];
    for (const [step, crosshairs, count] of steps) expect([step, favoriteCount(crosshairs)]).toEqual([step, count]);
  });

  it("never reorders the library itself", () => {
    visibleCrosshairs(library, ALL_FILTER, "", "name");
    expect(library.map((c) => c.id)).toEqual(["1", "2", "3", "4"]);
  });

  it.each([
    [ALL_FILTER, " x ", "No crosshair matches your search."],
    [FAVORITES_FILTER, "", "No favorites yet. Star a crosshair to find it here."],
    [FAVORITES_FILTER, "  ", "No favorites yet. Star a crosshair to find it here."],
    ["Mine", "", "Nothing in this category yet."],
  ])("the empty grid for %s and %j says %s", (filter, search, text) => {
    expect(emptyGridText(filter, search)).toBe(text);
  });

  it.each<[string, CrosshairLayer[], boolean]>([
    ["a still cross", [newLayer("cross")], false],
    ["a rainbow", [newLayer("dot"), newLayer("cross", { rainbow: 2 })], true],
    ["a keyed track", [animated(300, "fire")], true],
    ["a track without keys", [animated(300, "fire", 0)], false],
  ])("%s is animated: %s", (_, layers, expected) => {
    expect(isAnimatedCrosshair({ layers })).toBe(expected);
  });
});

describe("the details", () => {
  it("sizes with the crosshair's scale", () => {
    // A ring reaching 10 px drawn at scale 2.
    const layer = newLayer("circle", { gap: 9.5, thickness: 1, outline: { ...newLayer("circle").outline, enabled: false } });
    expect(layerExtent(layer)).toBe(10);
    expect(sizeText({ layers: [layer], adjust: { ...DEFAULT_ADJUST, scale: 2 } })).toBe("40 × 40 px · 1 layer");
    expect(sizeText({ layers: [layer, layer], adjust: DEFAULT_ADJUST })).toBe("20 × 20 px · 2 layers");
  });

  it.each<[string, CrosshairLayer[], string]>([
    ["none", [newLayer("cross")], "None"],
    ["fire and autoplay", [animated(300, "fire"), newLayer("dot"), animated(1200, "autoplay")], "1.2 s · fire, auto"],
    ["one trigger twice", [animated(500, "aim"), animated(250, "aim")], "0.5 s · aim"],
  ])("animation %s", (_, layers, text) => {
    expect(animationText(layers)).toBe(text);
  });

  it("offers each category once, ending with the crosshair's own and Custom", () => {
    expect(categoryChoices(["Cross", "Mine"], "Neon")).toEqual(["Cross", "Mine", "Neon", "Custom"]);
    expect(categoryChoices(["Custom", "Mine"], "Mine")).toEqual(["Custom", "Mine"]);
  });

  it.each([
    [{}, false],
    [{ scale: 1.05 }, true],
    [{ tint: "#ff0000" }, true],
    [{ halfPixel: true }, true],
    [{ offsetY: -1 }, true],
  ])("quick settings %j differ: %s", (change, expected) => {
    expect(adjustChanged({ ...DEFAULT_ADJUST, ...change })).toBe(expected);
  });
});

describe("programs using a crosshair", () => {
  const entries = [
    { exe: "a.exe", crosshairId: "x" },
    { exe: "b.exe", crosshairId: "y" },
    { exe: "c.exe", crosshairId: "x" },
  ];

  it("moves a program that showed another crosshair to the end, showing this one", () => {
    expect(assignProgram(entries, "b.exe", "x")).toEqual([
      { exe: "a.exe", crosshairId: "x" },
      { exe: "c.exe", crosshairId: "x" },
      { exe: "b.exe", crosshairId: "x" },
    ]);
    expect(assignProgram(entries, "", "x")).toBe(entries);
  });

  it("names them and stops them", () => {
    expect(programsUsing(entries, "x")).toEqual(["a.exe", "c.exe"]);
    expect(switchesInText(["a.exe", "c.exe"])).toBe("Switches in by itself while a.exe, c.exe are in front.");
    expect(switchesInText(["a.exe"])).toBe("Switches in by itself while a.exe is in front.");
    expect(unassignCrosshair(entries, "x")).toEqual([{ exe: "b.exe", crosshairId: "y" }]);
  });
});
