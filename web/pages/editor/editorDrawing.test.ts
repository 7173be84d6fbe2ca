import { describe, expect, it } from "vitest";
import { poseLayer, type LayerPose } from "../../model/animation";
import { newLayer } from "../../model/crosshair";
import { recordingContext, type RecordingContext } from "../../model/recordingContext";
import { viewOf } from "./canvasView";
import { LayerCache } from "./editorDrawing";

function offscreen() {
  const made: { canvas: HTMLCanvasElement; ctx: RecordingContext }[] = [];
  const make = () => {
    const ctx = recordingContext();
    const canvas = { width: 0, height: 0, getContext: () => ctx } as unknown as HTMLCanvasElement;
    made.push({ canvas, ctx });
    return canvas;
  };
  return { made, make };
}

const pose = (id: string, gap: number): LayerPose => poseLayer({ ...newLayer("cross", { gap }), id }, undefined);

describe("LayerCache", () => {
  const view = viewOf(200, 100, { x: 0, y: 0 }, 4, 1);
  const layers = [pose("top", 2), pose("middle", 6), pose("bottom", 10)];

  it("lays the layers below, the selected layer, then the layers above", () => {
    const { made, make } = offscreen();
    const ctx = recordingContext();
    new LayerCache(make).draw(ctx, layers, "middle", view, 200, 100);
    const ops = ctx.painted.map((p) => (p.op === "drawImage" ? made.findIndex((m) => m.canvas === p.image) : p.op));
    // Below is made first (canvas 0), above second (canvas 1); the middle cross in between.
    expect(ops[0]).toBe(0);
    expect(ops.at(-1)).toBe(1);
    expect(ops.slice(1, -1).every((op) => op === "fillRect" || op === "fill" || op === "stroke")).toBe(true);
    expect(made.map((m) => [m.canvas.width, m.canvas.height])).toEqual([
      [200, 100],
      [200, 100],
    ]);
  });

  it("redraws a group only when one of its layers or the view changes", () => {
    const { made, make } = offscreen();
    const cache = new LayerCache(make);
    const paints = () => made.map((m) => m.ctx.painted.length);
    cache.draw(recordingContext(), layers, "middle", view, 200, 100);
    const first = paints();
    // The page poses every layer afresh for each draw: equal poses count as the same.
    const dragged = [pose("top", 2), pose("middle", 9), pose("bottom", 10)];
    cache.draw(recordingContext(), dragged, "middle", view, 200, 100);
    expect(paints()).toEqual(first);
    cache.draw(recordingContext(), [pose("top", 3), dragged[1]!, dragged[2]!], "middle", view, 200, 100);
    expect(paints()[0]).toBe(first[0]);
    expect(paints()[1]).toBeGreaterThan(first[1]!);
    cache.draw(recordingContext(), dragged, "middle", viewOf(200, 100, { x: 5, y: 0 }, 4, 1), 200, 100);
    expect(made.length).toBeGreaterThan(2);
  });

  it("lets the groups' pixels go when cleared or when the view changes", () => {
    const { made, make } = offscreen();
    const cache = new LayerCache(make);
    cache.draw(recordingContext(), layers, "middle", view, 200, 100);
    cache.draw(recordingContext(), layers, "middle", viewOf(200, 100, { x: 5, y: 0 }, 4, 1), 200, 100);
    const sizes = () => made.map((m) => [m.canvas.width, m.canvas.height]);
    expect(sizes()).toEqual([[0, 0], [0, 0], [200, 100], [200, 100]]);
    cache.clear();
    expect(sizes().every(([w, h]) => w === 0 && h === 0)).toBe(true);
  });

  it("draws everything directly without a selection", () => {
    const { made, make } = offscreen();
    const ctx = recordingContext();
    new LayerCache(make).draw(ctx, layers, undefined, view, 200, 100);
    expect(made).toHaveLength(0);
    expect(ctx.painted.some((p) => p.op === "drawImage")).toBe(false);
  });
});
