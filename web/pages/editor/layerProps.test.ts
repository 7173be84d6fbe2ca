import { describe, expect, it } from "vitest";
import { newLayer, type CrosshairLayer, type LayerKind } from "../../model/crosshair";
import {
  contrastOutlineColor,
  geometryFields,
  listedRays,
  paramRange,
  PICTURE_SIZES,
  pictureSizeMatches,
  pictureSizeScale,
  rayOverridePatch,
  relativeLuminance,
  shapeFields,
  shapeToggle,
  shownPictureSize,
} from "./layerProps";

describe("fields per kind", () => {
  it.each<[LayerKind, string[], string[]]>([
    ["cross", ["Rays"], ["Length", "Thickness", "Gap", "Rotation"]],
    ["dot", [], ["Size", "Rotation"]],
    ["circle", ["Segments"], ["Thickness", "Radius", "Segment gap", "Rotation"]],
    ["arrows", ["Arrows"], ["Length", "Width", "Gap", "Rotation"]],
    ["chevrons", ["Chevrons"], ["Arm length", "Thickness", "Gap", "Rotation"]],
    ["brackets", ["Brackets"], ["Arm length", "Thickness", "Gap", "Rotation"]],
    ["dots", ["Dots"], ["Dot size", "Radius", "Rotation"]],
    ["polygon", ["Sides"], ["Line width", "Radius", "Rotation"]],
    ["image", [], ["Rotation"]],
  ])("%s: shape %j, geometry %j", (kind, shape, geometry) => {
    expect(shapeFields(kind).map((f) => f.label)).toEqual(shape);
    expect(geometryFields(kind).map((f) => f.label)).toEqual(geometry);
  });

  it.each<[LayerKind, string, [number, number, number], string, number]>([
    ["cross", "rays", [1, 16, 1], "", 4],
    ["circle", "rays", [1, 24, 1], "", 1],
    ["cross", "length", [0, 120, 1], "px", 6],
    ["arrows", "length", [1, 60, 1], "px", 8],
    ["chevrons", "length", [1, 40, 1], "px", 6],
    ["cross", "thickness", [0.5, 32, 0.5], "px", 2],
    ["dot", "thickness", [0.5, 64, 0.5], "px", 2],
    ["arrows", "thickness", [1, 60, 1], "px", 6],
    ["polygon", "thickness", [0.5, 16, 0.5], "px", 1],
    ["circle", "gap", [1, 240, 1], "px", 10],
    ["polygon", "gap", [1, 200, 1], "px", 8],
    ["dots", "gap", [0, 200, 1], "px", 8],
    ["brackets", "rotation", [-180, 180, 1], "°", 45],
    ["polygon", "sides", [3, 12, 1], "", 4],
    ["circle", "segmentGap", [0, 120, 1], "°", 0],
  ])("%s %s: range %j, unit %j, reset %d", (kind, param, range, unit, reset) => {
    const field = [...shapeFields(kind), ...geometryFields(kind)].find((f) => f.param === param)!;
    expect([field.range, field.unit, field.reset]).toEqual([range, unit, reset]);
    expect(paramRange(kind, field.param)).toEqual(range);
  });

  it.each<[LayerKind, string | undefined]>([
    ["cross", "tStyle T-shape"],
    ["polygon", "filled Filled"],
    ["dot", "round Round"],
    ["dots", "round Round"],
    ["circle", "round Round ends"],
    ["brackets", "round Round ends"],
    ["chevrons", "round Round ends"],
    ["arrows", undefined],
    ["image", undefined],
  ])("%s toggle: %s", (kind, toggle) => {
    const t = shapeToggle(kind);
    expect(t && `${t.field} ${t.label}`).toBe(toggle);
  });
});

describe("listedRays", () => {
  it.each<[LayerKind, number, number]>([
    ["cross", 4, 4],
    ["cross", 12, 12],
    ["cross", 13, 0], // too many to list: no section
    ["dots", 0.4, 1],
    ["arrows", 2.6, 3],
    ["circle", 4, 0],
    ["polygon", 4, 0],
  ])("%s with %d rays lists %d", (kind, rays, listed) => {
    expect(listedRays(newLayer(kind, { rays }))).toBe(listed);
  });
});

describe("rayOverridePatch", () => {
  const layer = (rayOverrides?: CrosshairLayer["rayOverrides"]) => Object.freeze(newLayer("cross", { rayOverrides }));
  it.each([
    [undefined, 1, { extra: 5 }, { "1": { extra: 5 } }],
    [{ "1": { extra: 5 } }, 1, { extra: 0 }, undefined], // the last entry goes, and the field with it
    [{ "1": { extra: 5 }, "2": { hidden: true } }, 1, { extra: 0 }, { "2": { hidden: true } }],
    [{ "1": { extra: 5, color: "#ff0000" } }, 1, { extra: 0 }, { "1": { color: "#ff0000" } }],
    [{ "1": { color: "#ff0000" } }, 1, { color: undefined }, undefined],
    [{ "1": { color: "#ff0000" } }, 1, { color: "" }, undefined],
    [{ "0": { hidden: true } }, 0, { hidden: undefined }, undefined],
    [undefined, 3, { hidden: true }, { "3": { hidden: true } }],
    [{ "3": { hidden: true } }, 3, { extra: -2 }, { "3": { hidden: true, extra: -2 } }],
  ] as const)("%j: ray %d %j → %j", (before, index, change, after) => {
    const original = layer(before as CrosshairLayer["rayOverrides"]);
    const snapshot = JSON.stringify(original);
    const patch = rayOverridePatch(original, index, change as never);
    expect(patch).toEqual({ rayOverrides: after });
    expect("rayOverrides" in patch).toBe(true);
    expect(JSON.stringify(original)).toBe(snapshot); // never changed in place
  });
});

describe("outline auto-contrast", () => {
  it.each([
    ["#38f28b", 0.66, "#000000"], // the default green
    ["#ff0000", 0.2126, "#ffffff"],
    ["#9c9c9c", 0.33, "#ffffff"],
    ["#a0a0a0", 0.35, "#000000"],
    ["#000000", 0, "#ffffff"],
    ["#ffffff", 1, "#000000"],
  ])("%s: luminance about %d → %s", (fill, luminance, outline) => {
    expect(relativeLuminance(fill)).toBeCloseTo(luminance, 2);
    expect(contrastOutlineColor(fill)).toBe(outline);
  });
});

describe("picture sizes", () => {
  it("a 200 × 100 picture at scale 0.48 shows at 96 px; the 24 px size sets scale 0.12", () => {
    expect(shownPictureSize({ w: 200, h: 100 }, 0.48)).toBe(96);
    expect(pictureSizeScale({ w: 200, h: 100 }, 24)).toBe(0.12);
  });

  // Each pill's scale, and whether the pill then lights, for pictures small and large.
  it.each([
    ["a 16 px icon grows up to 8 times", { w: 16, h: 16 }, [1.5, 3, 6, 8], [true, true, true, false]],
    ["a 20 px icon reaches 160 px at 8 times", { w: 12, h: 20 }, [1.2, 2.4, 4.8, 8], [true, true, true, true]],
    ["a 40 px picture goes past 4 times", { w: 40, h: 30 }, [0.6, 1.2, 2.4, 4], [true, true, true, true]],
    ["a large picture shrinks no further than 0.05", { w: 2000, h: 100 }, [0.05, 0.05, 0.05, 0.08], [false, false, false, true]],
  ])("%s", (_name, natural, scales, lit) => {
    const chosen = PICTURE_SIZES.map((size) => pictureSizeScale(natural, size));
    expect(chosen).toEqual(scales);
    expect(PICTURE_SIZES.map((size, index) => pictureSizeMatches(shownPictureSize(natural, chosen[index]!), size))).toEqual(lit);
  });
});
