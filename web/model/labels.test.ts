import { describe, expect, it } from "vitest";
import { LAYER_KINDS } from "./crosshair";
import { KIND_LABELS, layerParamLabels, rayName } from "./labels";

describe("rayName", () => {
  it.each<[number, number, number, string]>([
    [0, 4, 0, "Right"],
    [1, 4, 0, "Down"],
    [2, 4, 0, "Left"],
    [3, 4, 0, "Up"],
    [0, 3, 90, "Down"],
    [1, 3, 90, "Ray 2"],
    [1, 8, 0, "Down-right"],
    [0, 4, -90, "Up"],
    [0, 1, -45, "Up-right"],
    [0, 1, 359.7, "Right"],
    [0, 1, 0.4, "Right"],
    [0, 1, 0.5, "Ray 1"],
    [0, 1, 720, "Right"],
    [2, 0, 0, "Ray 3"],
  ])("ray %d of %d turned %d is %s", (index, rays, rotation, name) => {
    expect(rayName(index, rays, rotation)).toBe(name);
  });
});

describe("layerParamLabels", () => {
  it("lists a kind's parameters in panel order", () => {
    expect(layerParamLabels("circle")).toEqual([
      { param: "gap", label: "Radius" },
      { param: "thickness", label: "Thickness" },
      { param: "rays", label: "Segments" },
      { param: "segmentGap", label: "Segment gap" },
      { param: "rotation", label: "Rotation" },
    ]);
    expect(layerParamLabels("polygon").map((p) => p.param)).toEqual([
      "sides",
      "gap",
      "thickness",
      "rotation",
    ]);
  });

  it.each(["star", "", "toString", "constructor"])("has nothing for the unknown kind %j", (kind) => {
    expect(layerParamLabels(kind)).toEqual([]);
  });

  it("covers every kind, each ending with rotation", () => {
    for (const kind of LAYER_KINDS) {
      expect(KIND_LABELS[kind]).toBeTruthy();
      expect(layerParamLabels(kind).at(-1)).toEqual({ param: "rotation", label: "Rotation" });
    }
  });
});
