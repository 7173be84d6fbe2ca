import { describe, expect, it } from "vitest";
import { poseLayer, type LayerPose } from "./animation";
import { newLayer, type CrosshairLayer } from "./crosshair";
import { recordingCanvasContext, recordingSprites, type Painted } from "./recordingContext";
import { drawCrosshair, type DrawOptions } from "./render";
import type { SpriteCache } from "./spriteCache";

const AT: DrawOptions = { zoom: 1, cx: 50, cy: 50 };
const NO_OUTLINE = { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 };
const BLURRED = { color: "#ff0000", opacity: 1, blur: 1 };

const still = (layer: CrosshairLayer): LayerPose => poseLayer(layer, undefined, 0);

/** Draws the poses in frames on fresh canvases; returns what each frame painted. */
function frames(cache: SpriteCache, ...poses: (LayerPose | LayerPose[])[]): Painted[][] {
  return poses.map((pose) => {
    const ctx = recordingCanvasContext();
    drawCrosshair(ctx, Array.isArray(pose) ? pose : [pose], AT, cache);
    return ctx.painted;
  });
}

const ops = (painted: readonly Painted[]) => painted.map((p) => p.op);
const drawn = (painted: readonly Painted[]) =>
  painted.flatMap((p) => (p.op === "drawImage" ? [{ image: p.image, at: p.rect.slice(0, 2) }] : []));

describe("drawing layers from sprites", () => {
  it("paints a still layer in place once, then copies it from a sprite painted once", () => {
    const { cache, made } = recordingSprites();
    const layer = still(newLayer("circle", { gap: 10, thickness: 2, fill: BLURRED, outline: NO_OUTLINE }));
    const [first, second, third] = frames(cache, layer, layer, layer);
    expect(ops(first!)).toEqual(["stroke"]);
    expect(made).toHaveLength(1);
    expect(ops(made[0]!.painted)).toEqual(["stroke"]);
    expect(third).toEqual(second);
    // Copied where the ring (radius 10, 2 wide) has paint: a pixel for its edge and 3 for
    // the blur of 1 beyond its outer radius, from the same place on the sprite, which is
    // larger: the curve's control points lie outside the circle.
    const [copy] = second!.filter((p) => p.op === "drawImage") as Extract<Painted, { op: "drawImage" }>[];
    expect(copy).toMatchObject({ image: made[0], rect: [34, 34, 32, 32] });
    const [sx, sy] = copy!.source!;
    const [left, top] = [34 - sx, 34 - sy];
    expect(made[0]!.width).toBeGreaterThanOrEqual(sx + 32);
    expect(made[0]!.height).toBeGreaterThanOrEqual(sy + 32);
    // Painted where it lies on the canvas, seen from the sprite's corner.
    expect(made[0]!.painted[0]).toMatchObject({ path: [{ op: "arc", x: 50, y: 50, r: 10 }] });
    expect(made[0]!.painted[0]!.state.transform.slice(4)).toEqual([65536 - left, -top]);
  });

  it("keeps the sprite of a layer that moves by whole pixels, and paints a new one for a new shape or alpha", () => {
    const { cache, made } = recordingSprites();
    const layer = newLayer("dot", { round: true, thickness: 6, fill: BLURRED, outline: NO_OUTLINE });
    const moved = still({ ...layer, x: 3, y: -2 });
    frames(cache, still(layer), still(layer));
    const [movedFrame] = frames(cache, moved);
    expect(made).toHaveLength(1);
    const [x, y] = drawn(frames(cache, still(layer))[0]!)[0]!.at;
    expect(drawn(movedFrame!)).toEqual([{ image: made[0], at: [x! + 3, y! - 2] }]);

    for (const changed of [still({ ...layer, x: 0.5 }), still({ ...layer, thickness: 7 }), { ...still(layer), alpha: 0.5 }]) {
      const [painted] = frames(cache, changed);
      expect(ops(painted!)).toEqual(["fill"]);
    }
  });

  it("puts calls that stay apart on one sprite and calls that meet on sprites of their own", () => {
    const cross = (gap: number) =>
      still(newLayer("cross", { rotation: 45, gap, length: 6, thickness: 2, fill: BLURRED, outline: NO_OUTLINE }));
    const apart = recordingSprites();
    frames(apart.cache, cross(20), cross(20));
    expect(apart.made.map((sprite) => ops(sprite.painted))).toEqual([["fill", "fill", "fill", "fill"]]);

    const meeting = recordingSprites({ newPerFrame: 4 });
    frames(meeting.cache, cross(0), cross(0));
    expect(meeting.made.map((sprite) => ops(sprite.painted))).toEqual([["fill"], ["fill"], ["fill"], ["fill"]]);
  });

  it("paints a layer in place while it changes shape, and from sprites once it is drawn the same twice", () => {
    const { cache, made } = recordingSprites({ newPerFrame: Infinity });
    const layer = newLayer("cross", { rotation: 10, gap: 20, length: 6, thickness: 2, fill: BLURRED, outline: NO_OUTLINE });
    const turned = (degrees: number) => still({ ...layer, rotation: degrees });
    // Turning on every frame: no sprite is made, even for a pose the layer comes back to.
    const moving = frames(cache, turned(10), turned(20), turned(10), turned(20));
    for (const frame of moving) expect(ops(frame)).toEqual(["fill", "fill", "fill", "fill"]);
    expect(made).toEqual([]);
    // At rest: painted in place once more, then copied.
    const [, , resting] = frames(cache, turned(30), turned(30), turned(30));
    expect(made).toHaveLength(1);
    expect(ops(resting!)).toEqual(["drawImage"]);
    // Moving again: in place at once, and the sprite is freed.
    expect(ops(frames(cache, turned(40))[0]!)).toEqual(["fill", "fill", "fill", "fill"]);
    expect(cache.size).toBe(0);
  });

  it("keeps the sprite of a still layer's outline while its rainbow fill turns, laid from a mask in each frame's colour", () => {
    const { cache, made } = recordingSprites();
    const layer = newLayer("dot", {
      rainbow: 2,
      round: true,
      thickness: 6,
      fill: BLURRED,
      outline: { ...NO_OUTLINE, enabled: true, thickness: 1, blur: 1 },
    });
    const painted = frames(cache, ...[0, 16, 32, 48].map((clock) => poseLayer(layer, undefined, clock)));
    // The outline's sprite and the fill's mask, each painted once; the mask in opaque black.
    expect(made.map((sprite) => ops(sprite.painted))).toEqual([["fill"], ["fill"]]);
    expect(made[1]!.painted[0]!.state.shadowColor).toBe("rgba(0,0,0,1)");
    expect(painted.map(ops)).toEqual([["fill", "fill"], ...Array(3).fill(["drawImage", "drawImage"])]);
    // Laid through an unblurred shadow in the hue of its frame.
    const laid = painted.slice(1).map((frame) => frame.at(-1)!);
    expect(laid.map((p) => [p.op === "drawImage" && p.image, p.state.shadowBlur])).toEqual(Array(3).fill([made[1], 0]));
    expect(new Set(laid.map((p) => p.state.shadowColor)).size).toBe(3);
  });

  it.each([
    ["a new size", { thickness: 7 }, true],
    ["a new blur", { fill: { ...BLURRED, blur: 1.5 } }, true],
    ["a new colour", { fill: { ...BLURRED, color: "#00ff00" } }, false],
    ["a new opacity", { fill: { ...BLURRED, opacity: 0.5 } }, false],
  ])("lays a turning rainbow after %s from the mask of the shape it has, in the colour it has", (_, change, newMask) => {
    const { cache, made } = recordingSprites({ newPerFrame: Infinity });
    const layer = newLayer("dot", { rainbow: 2, round: true, thickness: 6, fill: BLURRED, outline: NO_OUTLINE });
    frames(cache, poseLayer(layer, undefined, 0), poseLayer(layer, undefined, 16));
    expect(made).toHaveLength(1);
    const mask = made[0]!.painted[0];
    const changed = { ...layer, ...change };
    const [, last] = frames(cache, poseLayer(changed, undefined, 32), poseLayer(changed, undefined, 48));
    // A mask is painted anew (on a fresh surface or a freed one) only for a new shape.
    expect(made.at(-1)!.painted[0] !== mask).toBe(newMask);
    const inPlace = recordingCanvasContext();
    drawCrosshair(inPlace, [poseLayer(changed, undefined, 48)], AT);
    const [call] = inPlace.painted;
    const [laid] = last!;
    expect(laid).toMatchObject({ op: "drawImage", image: made.at(-1) });
    expect(laid!.state.shadowColor).toBe(call!.state.shadowColor);
    expect(made.at(-1)!.painted[0]).toMatchObject({ path: (call as { path: unknown }).path, state: { shadowBlur: call!.state.shadowBlur } });
  });

  it("paints sharp shapes in place on every frame", () => {
    const { cache, made } = recordingSprites();
    const sharp = { ...BLURRED, blur: 0 };
    const layer = still(newLayer("circle", { rays: 3, segmentGap: 20, fill: sharp, outline: { ...sharp, enabled: true, thickness: 1 } }));
    for (const painted of frames(cache, layer, layer, layer)) expect(ops(painted)).toEqual(Array(6).fill("stroke"));
    expect(made).toEqual([]);
  });

  it("paints sharp snapped bars in place on every frame", () => {
    const { cache, made } = recordingSprites();
    const bars = still(newLayer("cross", { fill: { ...BLURRED, blur: 0 }, outline: { ...NO_OUTLINE, enabled: true } }));
    const painted = frames(cache, bars, bars, bars);
    expect(made).toEqual([]);
    for (const frame of painted) expect(ops(frame)).toEqual(Array(8).fill("fillRect"));
  });

  it("keeps the order of the passes when a sprite lies between calls painted in place", () => {
    const { cache } = recordingSprites();
    // The outline pass is sharp bars (in place), the fill pass blurred (a sprite).
    const layer = still(
      newLayer("cross", { rays: 1, fill: BLURRED, outline: { ...NO_OUTLINE, enabled: true, thickness: 1 } }),
    );
    const [, second] = frames(cache, layer, layer);
    expect(ops(second!)).toEqual(["fillRect", "drawImage"]);
  });

  it("paints in place under a transform that does not move by whole pixels", () => {
    const { cache, made } = recordingSprites();
    const layer = still(newLayer("circle", { fill: BLURRED, outline: NO_OUTLINE }));
    for (let i = 0; i < 3; i++) {
      const ctx = recordingCanvasContext();
      ctx.setTransform(2, 0, 0, 2, 0, 0);
      drawCrosshair(ctx, [layer], AT, cache);
      expect(ops(ctx.painted)).toEqual(["stroke"]);
    }
    expect(made).toEqual([]);
  });

  it("paints in place what reaches beyond the canvas", () => {
    const { cache, made } = recordingSprites();
    const layer = still(newLayer("circle", { gap: 45, thickness: 2, fill: BLURRED, outline: NO_OUTLINE }));
    const [, second] = frames(cache, layer, layer);
    expect(ops(second!)).toEqual(["stroke"]);
    expect(made).toEqual([]);
  });

  it("frees the sprites of layers no longer drawn", () => {
    const { cache } = recordingSprites();
    const layer = still(newLayer("circle", { fill: BLURRED, outline: NO_OUTLINE }));
    frames(cache, layer, layer);
    expect(cache.size).toBe(1);
    frames(cache, []);
    expect([cache.size, cache.pixels]).toEqual([0, 0]);
  });
});
