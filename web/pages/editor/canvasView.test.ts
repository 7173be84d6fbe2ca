import { describe, expect, it } from "vitest";
import { newLayer } from "../../model/crosshair";
import {
  buttonZoom,
  dragInput,
  gridLines,
  handleAt,
  initialZoom,
  knobPoint,
  movedPosition,
  nudgedPosition,
  viewOf,
  wheelZoom,
} from "./canvasView";
import { layerHandles } from "./handles";

describe("viewOf", () => {
  it.each([
    // buffer, pan (CSS px), zoom, dpr → z, cx, cy
    [[200, 100], { x: 0, y: 0 }, 4, 1, [4, 100, 50]],
    [[201, 101], { x: 10, y: -5 }, 4, 1, [4, 110, 45]],
    [[300, 150], { x: 10.3, y: -5 }, 2, 1.5, [3, 165, 68]], // pan rounded in device pixels
  ])("buffer %j, pan %j, zoom %d, dpr %d", ([w, h], pan, zoom, dpr, [z, cx, cy]) => {
    expect(viewOf(w!, h!, pan, zoom, dpr)).toEqual({ z, cx, cy, dpr });
  });
});

describe("wheelZoom", () => {
  it.each([
    [1, 100, 1], // zooming out at 1 stays at 1
    [32, -100, 32], // zooming in at 32 stays at 32
    [2, -100, 2.5],
    [2.5, 100, 2],
    [3, -1, 3.75],
    [30, -100, 32],
    [1.1, 100, 1],
    [4, 0, 4],
  ])("zoom %d, deltaY %d → %d", (zoom, delta, next) => expect(wheelZoom(zoom, delta)).toBe(next));
});

describe("buttonZoom and initialZoom", () => {
  it.each([
    [2, "in", 2.5],
    [3, "in", 3.75],
    [3, "out", 2.4],
    [1.1, "out", 1],
    [30, "in", 32],
  ] as const)("%d zoomed %s → %d (not rounded to quarters)", (zoom, direction, next) => {
    expect(buttonZoom(zoom, direction)).toBeCloseTo(next, 9);
  });

  it.each([
    [0, 12],
    [8, 12],
    [15, 12],
    [16, 11],
    [60, 3],
    [200, 2],
  ])("extent %d opens at zoom %d", (extent, zoom) => expect(initialZoom(extent)).toBe(zoom));
});

describe("movedPosition", () => {
  it.each([
    // start, travel (CSS px), zoom, shift → position
    [{ x: 0, y: 0 }, { x: 40, y: -20 }, 4, false, { x: 10, y: -5 }],
    [{ x: 3, y: 3 }, { x: 5, y: 5 }, 4, false, { x: 4, y: 4 }], // 1.25 units → 1
    [{ x: 0, y: 0 }, { x: 1200, y: -1600 }, 4, false, { x: 250, y: -250 }], // (300, -400) held to the ring
    [{ x: 0, y: 0 }, { x: 40, y: -20 }, 4, true, { x: 10, y: 0 }], // Shift: one axis only
    [{ x: 2, y: 2 }, { x: 8, y: -20 }, 4, true, { x: 2, y: -3 }],
  ])("from %j by %j at zoom %d, shift %s", (start, travel, zoom, shift, to) => {
    expect(movedPosition(start, travel, zoom, shift)).toEqual(to);
  });
});

describe("nudgedPosition", () => {
  const layer = newLayer("cross", { x: 5, y: 5 });
  it.each([
    ["ArrowRight", false, { x: 6, y: 5 }],
    ["ArrowRight", true, { x: 15, y: 5 }],
    ["ArrowUp", false, { x: 5, y: 4 }], // up is negative y
    ["ArrowDown", true, { x: 5, y: 15 }],
    ["ArrowLeft", false, { x: 4, y: 5 }],
    ["a", false, undefined],
  ])("%s shift %s → %j", (key, shift, to) => expect(nudgedPosition(layer, key, shift)).toEqual(to));

  it("holds the layer within the ring", () => {
    expect(nudgedPosition(newLayer("dot", { x: 245 }), "ArrowRight", true)).toEqual({ x: 250, y: 0 });
  });
});

describe("gridLines", () => {
  it.each([
    [10, 4, 30, []], // under 5 pixels apart: none
    [10, 5, 30, [0.5, 5.5, 10.5, 15.5, 20.5, 25.5, 30.5]],
    [12.4, 8, 30, [4.5, 12.5, 20.5, 28.5]],
    [-3, 10, 25, [7.5, 17.5]], // centre off the canvas
  ])("centre %d, spacing %d, size %d", (centre, spacing, size, lines) => {
    expect(gridLines(centre, spacing, size)).toEqual(lines);
  });
});

describe("handles on the view", () => {
  // zoom 4 at dpr 2: z = 8 device pixels per unit; centre (200, 100).
  const view = viewOf(400, 200, { x: 0, y: 0 }, 4, 2);
  const cross = newLayer("cross", { x: 5, y: -5, gap: 4, length: 6, thickness: 2, rotation: 90, scale: 2 });

  it("places knobs in device pixels, the rotation knob a fixed 18 CSS pixels past its base", () => {
    const [gap, length, thickness, rotation] = layerHandles(cross).map((h) => knobPoint(cross, h, view));
    // Centre (240, 60); one layer unit spans scale × z = 16 device pixels, downwards at 90°.
    expect(gap!.x).toBeCloseTo(240, 9);
    expect(gap!.y).toBeCloseTo(60 + 4 * 16, 9);
    expect(length!.y).toBeCloseTo(60 + 10 * 16, 9);
    // Sideways is towards 180°: to the left.
    expect(thickness!.x).toBeCloseTo(240 - 16, 9);
    expect(thickness!.y).toBeCloseTo(60 + 7 * 16, 9);
    expect(rotation!.y).toBeCloseTo(60 + 10 * 16 + 18 * 2, 9);
  });

  it("finds the knob within 9 CSS pixels, the last handle first", () => {
    const handles = layerHandles(cross);
    const rotationKnob = knobPoint(cross, handles[3]!, view);
    expect(handleAt(cross, handles, { x: rotationKnob.x + 17, y: rotationKnob.y }, view)?.id).toBe("rotation");
    expect(handleAt(cross, handles, { x: rotationKnob.x + 19, y: rotationKnob.y }, view)).toBeUndefined();
    // The length and rotation knobs overlap when the standoff is small next to the layer.
    const far = viewOf(400, 200, { x: 0, y: 0 }, 1, 1);
    const small = newLayer("cross", { gap: 0, length: 4 });
    const at = knobPoint(small, layerHandles(small)[1]!, far);
    expect(handleAt(small, layerHandles(small), { x: at.x + 9, y: at.y }, far)?.id).toBe("rotation");
  });

  it("projects the pointer onto the handle's direction in layer units", () => {
    const handles = layerHandles(cross);
    // 3.3 units to the left of the thickness knob's axis (sideways = 180°), 5 down.
    const point = { x: 240 - 3.3 * 16, y: 60 + 5 * 16 };
    const input = dragInput(cross, handles[2]!, point, view, true);
    expect(input.along).toBeCloseTo(5, 9);
    expect(input.side).toBeCloseTo(3.3, 9);
    expect(input.shift).toBe(true);
    expect(handles[2]!.drag(cross, input)).toEqual({ thickness: 6.5 });
    expect(dragInput(cross, handles[3]!, { x: 240, y: 0 }, view, false).angle).toBeCloseTo(-90, 9);
  });
});
