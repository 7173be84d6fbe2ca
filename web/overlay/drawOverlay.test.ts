import { describe, expect, it } from "vitest";
import { poseLayer } from "../model/animation";
import { DEFAULT_ADJUST, newLayer } from "../model/crosshair";
import { newHudItem } from "../model/hud";
import type { HudLine, InkBox } from "../model/hudDraw";
import { recordingCanvasContext, recordingSprites } from "../model/recordingContext";
import type { DrawContext } from "../model/render";
import { drawOverlayScene, paintedBox, repaintOverlayScene } from "./drawOverlay";
import type { OverlayScene } from "./overlayLoop";

/** Records every method call, with the properties set before it. */
function recordingContext(width: number) {
  const calls: unknown[][] = [];
  const state: Record<string | symbol, unknown> = {
    canvas: { width },
    measureText: (text: string) => ({ width: text.length * 7 }),
  };
  const ctx = new Proxy(state, {
    get: (target, key) =>
      key in target ? target[key] : (...args: unknown[]) => calls.push([key, ...args]),
    set(target, key, value) {
      target[key] = value;
      calls.push([`${String(key)}=`, value]);
      return true;
    },
  });
  const named = (name: string) => calls.filter(([key]) => key === name);
  return { ctx: ctx as unknown as DrawContext, calls, named };
}

const empty: OverlayScene = { target: undefined, hud: [], moveMode: false, moving: false };

describe("drawOverlayScene", () => {
  it("draws nothing for an empty scene", () => {
    const { ctx, calls } = recordingContext(511);
    drawOverlayScene(ctx, 511, 511, empty);
    expect(calls).toEqual([]);
  });

  it("centres the crosshair on the whole device pixel below the middle", () => {
    const { ctx, named } = recordingContext(511);
    const dot = newLayer("dot", { thickness: 4, round: false, outline: { ...newLayer("dot").outline, enabled: false } });
    const target = { poses: [poseLayer(dot, undefined)], adjust: DEFAULT_ADJUST };
    drawOverlayScene(ctx, 511, 301, { ...empty, target });
    expect(named("fillRect")).toEqual([["fillRect", 253, 148, 4, 4]]);
  });

  it("draws the heads-up items around the same centre", () => {
    const { ctx, named } = recordingContext(512);
    drawOverlayScene(ctx, 512, 512, { ...empty, hud: [{ ...newHudItem("text"), outline: false }] });
    expect(named("fillText")).toEqual([["fillText", "gg", 256, 256 + 26]]);
  });

  it("frames the window's edge in move mode", () => {
    const { ctx, calls } = recordingContext(512);
    drawOverlayScene(ctx, 512, 400, { ...empty, moveMode: true });
    expect(calls).toEqual([
      ["save"],
      ["lineWidth=", 2],
      ["strokeStyle=", "rgba(255,59,74,0.95)"],
      ["strokeRect", 1, 1, 510, 398],
      ["restore"],
    ]);
  });

  it("keeps the shown crosshair's sprites from frame to frame and frees them when none is shown", () => {
    const { cache } = recordingSprites();
    const blurred = newLayer("circle", { fill: { color: "#38f28b", opacity: 1, blur: 1 } });
    const target = { poses: [poseLayer(blurred, undefined)], adjust: DEFAULT_ADJUST };
    for (let i = 0; i < 2; i++) drawOverlayScene(recordingCanvasContext(512, 512), 512, 512, { ...empty, target }, cache);
    expect(cache.size).toBeGreaterThan(0);
    drawOverlayScene(recordingCanvasContext(512, 512), 512, 512, empty, cache);
    expect([cache.size, cache.pixels]).toEqual([0, 0]);
  });

  it("keeps spare sprite surfaces while frames follow and frees them when the crosshair shown comes to rest", () => {
    const { cache } = recordingSprites();
    const blurred = (gap: number) => ({
      poses: [poseLayer(newLayer("circle", { gap, fill: { color: "#38f28b", opacity: 1, blur: 1 } }), undefined)],
      adjust: DEFAULT_ADJUST,
    });
    const draw = (scene: OverlayScene) => drawOverlayScene(recordingCanvasContext(512, 512), 512, 512, scene, cache);
    for (let i = 0; i < 2; i++) draw({ ...empty, target: blurred(10), moving: true });
    const kept = cache.allPixels;
    expect(kept).toBeGreaterThan(0);
    // Another crosshair animates: the first one's sprite is spare, ready for reuse.
    draw({ ...empty, target: blurred(20), moving: true });
    expect([cache.size, cache.allPixels]).toEqual([0, kept]);
    // A still crosshair: no frame follows to reuse them.
    draw({ ...empty, target: blurred(30), moving: false });
    expect(cache.allPixels).toBe(0);
  });
});

describe("paintedBox", () => {
  const dot = { poses: [poseLayer(newLayer("dot", { thickness: 4 }), undefined)], adjust: DEFAULT_ADJUST };
  const withText = { ...empty, target: dot, hud: [newHudItem("text")] };
  const line = (ink: InkBox | undefined): HudLine => ({
    text: "12:00",
    font: "16px sans-serif",
    align: "center",
    baseline: "top",
    x: 140,
    y: 150,
    alpha: 1,
    outlineWidth: 0,
    color: "#ffffff",
    ink,
  });
  it.each<[string, OverlayScene, HudLine[] | undefined, ReturnType<typeof paintedBox>]>([
    ["nothing", empty, undefined, undefined],
    ["a hidden layer", { ...empty, target: { ...dot, poses: [{ ...dot.poses[0]!, visible: false }] } }, undefined, undefined],
    ["a dot, around the centre", { ...empty, target: dot }, undefined, { x: 92, y: 92, w: 17, h: 17 }],
    ["heads-up items not laid out, the whole canvas", withText, undefined, { x: 0, y: 0, w: 201, h: 201 }],
    [
      "heads-up lines, around their ink and the crosshair",
      withText,
      [line({ left: 120, top: 150, right: 160.5, bottom: 170 })],
      { x: 92, y: 92, w: 73, h: 82 },
    ],
    ["a line whose ink is unknown, the whole canvas", withText, [line(undefined)], { x: 0, y: 0, w: 201, h: 201 }],
    ["the move-mode frame, the whole canvas", { ...empty, moveMode: true }, undefined, { x: 0, y: 0, w: 201, h: 201 }],
  ])("%s", (_, scene, hud, box) => {
    expect(paintedBox(scene, 201, 201, hud)).toEqual(box);
  });
});

describe("repaintOverlayScene", () => {
  const dot = { poses: [poseLayer(newLayer("dot", { thickness: 4 }), undefined)], adjust: DEFAULT_ADJUST };
  it("touches nothing for a frame of the text alone when neither it nor the frame before show text", () => {
    const { ctx, calls } = recordingContext(201);
    const before = { x: 92, y: 92, w: 17, h: 17, hud: undefined };
    repaintOverlayScene(ctx, 201, 201, { ...empty, target: dot, onlyHudChanged: true }, before);
    expect(calls).toEqual([]);
  });
});
