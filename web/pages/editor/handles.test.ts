import { describe, expect, it } from "vitest";
import { newLayer, type CrosshairLayer, type LayerKind } from "../../model/crosshair";
import { halfSteps, layerHandles, patchChanges, snapRotation, type DragInput } from "./handles";

function handle(layer: CrosshairLayer, id: string) {
  const found = layerHandles(layer).find((h) => h.id === id);
  if (!found) throw new Error(`${layer.kind} has no ${id} handle`);
  return found;
}

const drag = (input: Partial<DragInput>): DragInput => ({ along: 0, side: 0, angle: 0, shift: false, ...input });

describe("snapRotation", () => {
  it.each([
    [0.4, false, 0],
    [44.6, false, 45],
    [-0.4, false, 0], // no negative zero
    [7, true, 0],
    [8, true, 15],
    [-97, true, -90],
    [180, false, 180],
    [-180, false, 180],
    [-180, true, 180],
    [179.6, false, 180],
    [185, false, -175],
    [-185, false, 175],
    [270, true, -90],
  ])("%d coarse %s → %d", (angle, coarse, snapped) => {
    expect(Object.is(snapRotation(angle, coarse), snapped)).toBe(true);
  });
});

describe("halfSteps", () => {
  it.each([
    [3.3, 6.5],
    [0.1, 0.5],
    [-2, 0.5],
    [40, 64],
    [1.24, 2.5],
  ])("half-width %d → width %d", (v, width) => expect(halfSteps(v)).toBe(width));
});

describe("layerHandles", () => {
  it.each<[LayerKind, Partial<CrosshairLayer>, string[]]>([
    ["cross", {}, ["gap", "length", "thickness", "rotation"]],
    ["arrows", {}, ["gap", "length", "thickness", "rotation"]],
    ["chevrons", {}, ["gap", "length", "thickness", "rotation"]],
    ["brackets", {}, ["gap", "length", "thickness", "rotation"]],
    ["circle", {}, ["radius", "thickness", "rotation"]],
    ["dots", {}, ["radius", "size", "rotation"]],
    ["polygon", {}, ["radius", "rotation"]],
    ["dot", { round: true }, ["size"]],
    ["dot", { round: false }, ["size", "rotation"]],
    ["image", {}, ["rotation"]],
  ])("%s %j: %j, rotation last", (kind, overrides, ids) => {
    expect(layerHandles(newLayer(kind, overrides)).map((h) => h.id)).toEqual(ids);
  });

  // Placement at k = 0.5 layer units per CSS pixel: the rotation knob stands 9 units off.
  const base = { gap: 10, length: 8, thickness: 4, rotation: 30 };
  it.each<[LayerKind, Partial<CrosshairLayer>, string, { d: number; a: number; perp: number }]>([
    ["cross", base, "gap", { d: 10, a: 30, perp: 0 }],
    ["cross", base, "length", { d: 18, a: 30, perp: 0 }],
    ["cross", base, "thickness", { d: 14, a: 30, perp: 2 }],
    ["arrows", base, "thickness", { d: 14, a: 30, perp: 3 }],
    ["cross", base, "rotation", { d: 27, a: 30, perp: 0 }],
    ["circle", base, "radius", { d: 10, a: 30, perp: 0 }],
    ["circle", base, "thickness", { d: 13, a: 120, perp: 0 }],
    ["circle", base, "rotation", { d: 23, a: 30, perp: 0 }],
    ["dots", base, "size", { d: 10, a: 30, perp: 3 }],
    ["dots", base, "rotation", { d: 23, a: 30, perp: 0 }],
    ["polygon", base, "radius", { d: 10, a: -60, perp: 0 }],
    ["polygon", base, "rotation", { d: 19, a: -60, perp: 0 }],
    ["dot", { ...base, round: false }, "size", { d: 2, a: 0, perp: 0 }],
    ["dot", { ...base, round: false, thickness: 6 }, "rotation", { d: 3 * Math.SQRT2 + 9, a: 30, perp: 0 }],
    ["image", base, "rotation", { d: 33, a: 30, perp: 0 }],
  ])("%s %j: %s sits at %j", (kind, overrides, id, placement) => {
    const at = handle(newLayer(kind, overrides), id).at(newLayer(kind, overrides), 0.5);
    expect(at.d).toBeCloseTo(placement.d, 9);
    expect(at.a).toBe(placement.a);
    expect(at.perp).toBe(placement.perp);
  });

  it("the rotation stem starts at the knob's placement without its on-screen offset", () => {
    const layer = newLayer("cross", base);
    expect(handle(layer, "rotation").base!(layer)).toEqual({ d: 18, a: 30, perp: 0 });
  });

  it.each<[LayerKind, Partial<CrosshairLayer>, string, Partial<DragInput>, Partial<CrosshairLayer>, string]>([
    ["cross", base, "gap", { along: 14.6 }, { gap: 15 }, "Gap 15"],
    ["cross", base, "gap", { along: -5 }, { gap: 0 }, "Gap 0"],
    ["cross", base, "gap", { along: 400 }, { gap: 250 }, "Gap 250"],
    ["cross", base, "length", { along: 30.2 }, { length: 20 }, "Length 20"],
    ["cross", base, "length", { along: 4 }, { length: 0 }, "Length 0"],
    ["cross", base, "thickness", { side: 3.3 }, { thickness: 6.5 }, "Thickness 6.5"],
    ["cross", base, "thickness", { side: -3.3 }, { thickness: 6.5 }, "Thickness 6.5"],
    ["brackets", base, "thickness", { side: 100 }, { thickness: 64 }, "Thickness 64"],
    ["cross", base, "rotation", { angle: 44.6 }, { rotation: 45 }, "Rotation 45°"],
    ["cross", base, "rotation", { angle: 52, shift: true }, { rotation: 45 }, "Rotation 45°"],
    ["cross", base, "rotation", { angle: -180 }, { rotation: 180 }, "Rotation 180°"],
    ["circle", base, "radius", { along: 0.2 }, { gap: 1 }, "Radius 1"],
    ["circle", base, "radius", { along: -20 }, { gap: 1 }, "Radius 1"],
    ["circle", base, "thickness", { along: 12 }, { thickness: 4 }, "Thickness 4"],
    ["circle", base, "thickness", { along: 5 }, { thickness: 0.5 }, "Thickness 0.5"],
    ["dots", base, "radius", { along: 0.2 }, { gap: 0 }, "Radius 0"],
    ["dots", base, "size", { side: -1.5 }, { thickness: 3 }, "Dot size 3"],
    ["polygon", base, "radius", { along: 0 }, { gap: 1 }, "Radius 1"],
    ["polygon", base, "rotation", { angle: -90 }, { rotation: 0 }, "Rotation 0°"], // straight up
    ["polygon", base, "rotation", { angle: 0 }, { rotation: 90 }, "Rotation 90°"], // to the right
    ["dot", base, "size", { along: 3 }, { thickness: 6 }, "Size 6"],
    ["dot", base, "size", { along: -4 }, { thickness: 0.5 }, "Size 0.5"],
    ["dot", { ...base, round: false }, "rotation", { angle: 100, shift: true }, { rotation: 105 }, "Rotation 105°"],
    ["image", base, "rotation", { angle: -100 }, { rotation: -100 }, "Rotation -100°"],
  ])("%s %j: dragging %s by %j gives %j, tip %s", (kind, overrides, id, input, patch, tip) => {
    const layer = newLayer(kind, overrides);
    const h = handle(layer, id);
    const result = h.drag(layer, drag(input));
    expect(result).toEqual(patch);
    expect(h.label({ ...layer, ...result })).toBe(tip);
  });
});

describe("patchChanges", () => {
  const layer = newLayer("cross", { gap: 4 });
  it.each([
    [{ gap: 4 }, false],
    [{ gap: 5 }, true],
    [{ x: 0, y: 0 }, false],
    [{ x: 0, y: 1 }, true],
  ])("%j → %s", (patch, changes) => expect(patchChanges(layer, patch)).toBe(changes));
});
