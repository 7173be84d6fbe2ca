import type { LayerPose } from "./animation";
import type { CrosshairAdjust } from "./crosshair";
import { rotate, type Point } from "./geometry";
import {
  paintMask,
  paintPass,
  planLayer,
  type DrawOptions,
  type LayerPlan,
  type PaintContext,
  type PaintOp,
  type PassPlan,
} from "./layerPaint";
import type { SpriteCache } from "./spriteCache";

/**
 * Draws layers from sprites: what a layer's blurred passes draw (the costly part) is
 * painted once on sprites, which are copied into place on every frame while the layer
 * stays the same; the rest is painted in place.
 *
 * Each drawing call of a pass paints over what lies below it. A call painted on a clear
 * sprite and copied into place at a whole-pixel offset gives the pixels painting it in
 * place gives (but for a level of rounding where its soft edge falls on other
 * translucent paint), and so does a group of calls no two of which touch a pixel. So a
 * pass is cut into runs of calls whose padded bounds are apart, one sprite each, copied
 * in the pass's order. A sprite's key is its run's calls relative to the sprite's
 * corner: a run that moves by whole pixels keeps its sprite, one that changes shape,
 * colour or opacity gets another. (Copying with a global alpha instead of painting the
 * opacity in would change edge pixels by several levels.)
 */

/** Pixel bounds [left, top, right, bottom]. */
export type Bounds = readonly [number, number, number, number];

/** A run of a pass's calls, drawn from one sprite or in place. */
interface Part {
  readonly pass: PassPlan;
  readonly ops: readonly PaintOp[];
  /** Painted alpha: the layer's. */
  readonly alpha: number;
  readonly sprite?: SpriteSpot;
  /** For one call of a pass whose colour turns: the mask it is laid from in its colour. */
  readonly mask?: SpriteSpot;
}

/** A run's sprite: its key, the canvas pixels it covers, and the part of them with paint. */
interface SpriteSpot {
  readonly key: string;
  readonly bounds: Bounds;
  readonly ink: Bounds;
}

/** A layer as it was drawn in the last frame. */
interface LayerMemo {
  readonly pose: LayerPose;
  readonly options: DrawOptions;
  readonly adjust: CrosshairAdjust;
  readonly canvas: Bounds;
  readonly plan: LayerPlan | undefined;
  /** Frames in a row drawn as the one before (a turning rainbow aside). */
  readonly still: number;
  /** The plan cut into runs with their sprites' keys: once the layer is still. */
  readonly parts?: readonly Part[];
}

/** The layers of the frame before and of this one, by id, per cache. */
interface Memos {
  before: Map<string, LayerMemo>;
  now: Map<string, LayerMemo>;
}

const memosOf = new WeakMap<SpriteCache, Memos>();

/** The caller's transform moves by whole pixels only (or not at all). */
export function pixelAligned(ctx: PaintContext): boolean {
  const m = ctx.getTransform();
  return m.a === 1 && m.b === 0 && m.c === 0 && m.d === 1 && Number.isInteger(m.e) && Number.isInteger(m.f);
}

/**
 * Draws the poses from the last to the first from sprites where that pays, in place
 * elsewhere. The context's transform must move by whole pixels only (`pixelAligned`).
 *
 * A sprite pays only when it is copied on later frames: a layer that changes shape is
 * painted in place, without cutting it into runs or keying them, until it is drawn the
 * same twice in a row (or moves by whole pixels, which keeps its sprites' keys).
 */
export function composeCrosshair(
  ctx: CanvasRenderingContext2D,
  poses: readonly LayerPose[],
  options: DrawOptions,
  adjust: CrosshairAdjust,
  sprites: SpriteCache,
): void {
  let memos = memosOf.get(sprites);
  if (!memos) {
    memos = { before: new Map(), now: new Map() };
    memosOf.set(sprites, memos);
  }
  const m = ctx.getTransform();
  // The canvas in the caller's coordinates: sprites never reach beyond it.
  const canvas: Bounds = [-m.e, -m.f, ctx.canvas.width - m.e, ctx.canvas.height - m.f];
  const masks = sprites.masks ?? masksLayExactly();
  sprites.beginFrame();
  for (let i = poses.length - 1; i >= 0; i--) {
    const pose = poses[i]!;
    const memo = nextMemo(memos.before.get(pose.id), pose, options, adjust, canvas, masks);
    memos.now.set(pose.id, memo);
    if (memo.parts) paintParts(ctx, memo.parts, sprites, memo.still > 0);
    else if (memo.plan) for (const pass of memo.plan.passes) paintPass(ctx, pass, pass.ops, memo.plan.alpha);
  }
  sprites.endFrame();
  memos.before = memos.now;
  memos.now = new Map();
}

function nextMemo(
  before: LayerMemo | undefined,
  pose: LayerPose,
  options: DrawOptions,
  adjust: CrosshairAdjust,
  canvas: Bounds,
  masks: boolean,
): LayerMemo {
  const change = before && drawingChange(before, pose, options, adjust, canvas);
  if (change === "none") {
    const memo = { ...before!, still: before!.still + 1 };
    return memo.parts || !memo.plan ? memo : { ...memo, parts: layerParts(memo.plan, canvas, masks) };
  }
  const plan = planLayer(pose, options, adjust);
  const next = { pose, options, adjust, canvas, plan };
  // A layer first drawn may be one drawn before under another id (a crosshair loaded
  // again): its runs get sprites once their keys come round again.
  if (!before) return { ...next, still: 0, parts: plan && layerParts(plan, canvas, masks) };
  if (change === "hue") {
    const still = before.still + 1;
    if (!plan) return { ...next, still };
    return { ...next, still, ...(before.parts ? turned(before, plan, masks) : { parts: layerParts(plan, canvas, masks) }) };
  }
  // A layer drawn from sprites that moves by whole pixels keeps them.
  if (before.parts && plan) {
    const parts = layerParts(plan, canvas, masks);
    if (sameKeys(parts, before.parts)) return { ...next, still: before.still + 1, parts };
  }
  return { ...next, still: 0 };
}

/** What changed in a layer's drawing since the frame before. */
function drawingChange(
  memo: LayerMemo,
  pose: LayerPose,
  options: DrawOptions,
  adjust: CrosshairAdjust,
  canvas: Bounds,
): "none" | "hue" | "shape" {
  if (
    memo.canvas.some((v, i) => v !== canvas[i]) ||
    memo.options.zoom !== options.zoom ||
    memo.options.cx !== options.cx ||
    memo.options.cy !== options.cy ||
    !sameFields(memo.adjust, adjust)
  ) {
    return "shape";
  }
  // Poses copy everything from their layer, so equal fields draw the same. The clock
  // turns the rainbow (the hue is a field of its own) and picks a picture's frame.
  const clockCounts = pose.kind === "image";
  const before = memo.pose as unknown as Record<string, unknown>;
  const now = pose as unknown as Record<string, unknown>;
  let hue = false;
  for (const key in now) {
    if (now[key] === before[key] || (key === "clock" && !clockCounts)) continue;
    if (key !== "hue") return "shape";
    hue = true;
  }
  if (Object.keys(before).length !== Object.keys(now).length) return "shape";
  return hue ? "hue" : "none";
}

function sameFields(a: object, b: object): boolean {
  if (a === b) return true;
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  return Object.keys(x).length === Object.keys(y).length && Object.keys(x).every((key) => x[key] === y[key]);
}

/**
 * A layer whose rainbow turned: the plan with the passes of other colours kept from the
 * frame before, and their parts (with their sprites).
 */
function turned(before: LayerMemo, plan: LayerPlan, masks: boolean): { plan: LayerPlan; parts: Part[] } {
  const passes = plan.passes.map((pass, i) => (pass.hueTurns ? pass : before.plan!.passes[i]!));
  const parts: Part[] = [];
  for (const pass of passes) {
    if (pass.hueTurns) parts.push(...passParts(pass, plan.alpha, before.canvas, masks));
    else parts.push(...before.parts!.filter((part) => part.pass === pass));
  }
  return { plan: { ...plan, passes }, parts };
}

const spotKey = (part: Part) => part.sprite?.key ?? part.mask?.key;

function sameKeys(a: readonly Part[], b: readonly Part[]): boolean {
  return a.length === b.length && a.every((part, i) => spotKey(part) === spotKey(b[i]!));
}

/** Paints the parts; calls of one pass painted in place between sprites stay one pass. */
function paintParts(
  ctx: CanvasRenderingContext2D,
  parts: readonly Part[],
  sprites: SpriteCache,
  drawnBefore: boolean,
): void {
  let inPlace: PaintOp[] = [];
  let inPlacePart: Part | undefined;
  const flush = () => {
    if (inPlacePart) paintPass(ctx, inPlacePart.pass, inPlace, inPlacePart.alpha);
    inPlace = [];
    inPlacePart = undefined;
  };
  for (const part of parts) {
    const mask = part.mask && maskOf(part, part.mask, sprites, drawnBefore);
    if (mask) {
      flush();
      const [left, top] = part.mask!.bounds;
      const [x0, y0, x1, y1] = part.mask!.ink;
      const op = part.ops[0] as Exclude<PaintOp, { k: "picture" }>;
      const source = [x0 - left, y0 - top, x1 - x0, y1 - y0] as const;
      paintMask(ctx, mask as CanvasImageSource, source, [x0, y0], op.rgb, part.pass.opacity * part.alpha);
      continue;
    }
    const surface = part.sprite && spriteOf(part, part.sprite, sprites, drawnBefore);
    if (surface) {
      flush();
      const [left, top] = part.sprite!.bounds;
      const [x0, y0, x1, y1] = part.sprite!.ink;
      ctx.drawImage(surface as CanvasImageSource, x0 - left, y0 - top, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
      continue;
    }
    if (inPlacePart && inPlacePart.pass !== part.pass) flush();
    inPlacePart = part;
    inPlace.push(...part.ops);
  }
  flush();
}

/** `drawnBefore`: the layer was drawn the same in the frame before. */
function spriteOf(
  part: Part,
  { key, bounds: [left, top, right, bottom] }: SpriteSpot,
  sprites: SpriteCache,
  drawnBefore: boolean,
) {
  return sprites.sprite<PaintContext>(
    key,
    right - left,
    bottom - top,
    (spriteCtx) => {
      spriteCtx.setTransform(1, 0, 0, 1, -left, -top);
      paintPass(spriteCtx, part.pass, part.ops, part.alpha);
    },
    drawnBefore,
  );
}

/**
 * A call's mask: what it paints in opaque black, blur and all, painted once and laid in
 * the call's colour of each frame. `drawnBefore`: the layer was drawn the same (but for
 * its colour) in the frame before.
 */
function maskOf(part: Part, spot: SpriteSpot, sprites: SpriteCache, drawnBefore: boolean) {
  const black: Part = { pass: { ...part.pass, opacity: 1, hueTurns: false }, ops: [{ ...part.ops[0]!, rgb: [0, 0, 0] } as PaintOp], alpha: 1 };
  return spriteOf(black, spot, sprites, drawnBefore);
}

/** The layer's passes cut into parts (see `passParts`). */
function layerParts(plan: LayerPlan, canvas: Bounds, masks: boolean): Part[] {
  return plan.passes.flatMap((pass) => passParts(pass, plan.alpha, canvas, masks));
}

let masksExact: boolean | undefined;

/**
 * Whether this engine lays a mask with the pixels it paints the blurred call with, tried
 * once on a small shape, translucent over translucent paint. Chromium blurs a shadow as
 * a coverage mask and lays it with one rounding, a mask two levels apart at faint edges;
 * WebKitGTK blurs and lays both alike.
 */
function masksLayExactly(): boolean {
  if (masksExact !== undefined) return masksExact;
  masksExact = false;
  if (typeof OffscreenCanvas === "undefined") return masksExact;
  const size = 24;
  const pass: PassPlan = { opacity: 0.7, blur: 1, hueTurns: false, ops: [] };
  const disc: PaintOp = { k: "disc", x: 11.3, y: 12.6, r: 4.2, rgb: [200, 60, 30] };
  const surface = () => {
    const ctx = new OffscreenCanvas(size, size).getContext("2d", { willReadFrequently: true });
    if (ctx) {
      ctx.fillStyle = "rgba(40,90,200,0.5)";
      ctx.fillRect(0, 0, size, 13);
    }
    return ctx;
  };
  const [inPlace, laid] = [surface(), surface()];
  const mask = new OffscreenCanvas(size, size);
  const maskCtx = mask.getContext("2d", { willReadFrequently: true });
  if (!inPlace || !laid || !maskCtx) return masksExact;
  paintPass(inPlace, pass, [disc], 1);
  paintPass(maskCtx, { ...pass, opacity: 1 }, [{ ...disc, rgb: [0, 0, 0] }], 1);
  paintMask(laid, mask, [0, 0, size, size], [0, 0], disc.rgb, pass.opacity);
  const a = inPlace.getImageData(0, 0, size, size).data;
  const b = laid.getImageData(0, 0, size, size).data;
  masksExact = a.every((value, i) => value === b[i]);
  return masksExact;
}

/**
 * A pass cut into runs, each with its sprite's key where a sprite pays; a blurred pass
 * whose colour turns, into its calls, each with its mask's key, which leaves the colour
 * out. What reaches beyond the canvas is painted in place: the rasteriser treats shapes
 * cut by the edge differently from shapes inside it.
 */
function passParts(pass: PassPlan, alpha: number, canvas: Bounds, masks: boolean): Part[] {
  if (masks && worthAMask(pass)) {
    const blur = blurReach(pass.blur);
    return pass.ops.map((op) => {
      const part: Part = { pass, ops: [op], alpha };
      const bounds = opBounds(op);
      const reach = grown(bounds.reach, blur);
      if (!inside(reach, canvas)) return part;
      const black = { ...op, rgb: [0, 0, 0] } as PaintOp;
      return { ...part, mask: { key: `mask|${runKey(1, pass.blur, [black], reach)}`, bounds: reach, ink: grown(bounds.ink, blur) } };
    });
  }
  if (!worthASprite(pass)) return [{ pass, ops: pass.ops, alpha }];
  return runsOf(pass).map(({ ops, reach, ink }) => {
    const part: Part = { pass, ops, alpha };
    if (!inside(reach, canvas)) return part;
    return { ...part, sprite: { key: runKey(pass.opacity * alpha, pass.blur, ops, reach), bounds: reach, ink } };
  });
}

/** Anti-aliased edges and rounding reach about a pixel beyond the geometry. */
const EDGE_PAD = 1;
/** Mitred joins reach at most the miter limit times half the line width. */
const MITER_REACH = 6;
/**
 * Curves (arcs, round joins and ends) are drawn as pieces of at most a quarter turn whose
 * control points lie up to √2 times the radius from the centre. The rasteriser bounds a
 * shape by its control points and treats a shape whose bounds leave the canvas as cut
 * by the edge, which changes its edge pixels: so sprites reach that far.
 */
const CURVE_REACH = Math.SQRT2;

function pointBounds(points: readonly Point[], pad: number): Bounds {
  let [left, top] = points[0]!;
  let [right, bottom] = points[0]!;
  for (const [x, y] of points) {
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
  }
  return [left - pad, top - pad, right + pad, bottom + pad];
}

/** The points of an arc's centre line at its ends and at the quarter turns it passes. */
function arcPoints(op: Extract<PaintOp, { k: "arc" }>): Point[] {
  const at = (angle: number): Point => [op.x + op.r * Math.cos(angle), op.y + op.r * Math.sin(angle)];
  const quarter = Math.PI / 2;
  if (op.a1 - op.a0 >= 4 * quarter) return [at(0), at(quarter), at(2 * quarter), at(3 * quarter)];
  const points = [at(op.a0), at(op.a1)];
  for (let q = Math.ceil(op.a0 / quarter); q * quarter < op.a1; q++) points.push(at(q * quarter));
  return points;
}

/** Where an op paints (`ink`) and how far its curves' control points reach, blur left out. */
function opBounds(op: PaintOp): { ink: Bounds; reach: Bounds } {
  const same = (bounds: Bounds) => ({ ink: bounds, reach: bounds });
  switch (op.k) {
    case "box":
      return same([op.x, op.y, op.x + op.w, op.y + op.h]);
    case "shape":
      return same(pointBounds(op.pts, EDGE_PAD));
    case "edge":
      return same(pointBounds(op.pts, EDGE_PAD + (op.width / 2) * MITER_REACH));
    case "line": {
      const half = op.width / 2;
      if (!op.round) return same(pointBounds(op.pts, EDGE_PAD + half * MITER_REACH));
      return { ink: pointBounds(op.pts, EDGE_PAD + half), reach: pointBounds(op.pts, EDGE_PAD + half * CURVE_REACH) };
    }
    case "arc": {
      const half = op.width / 2;
      const points = arcPoints(op);
      // The arc's curve bulges out by (√2 - 1) × its outer radius; its round ends as much.
      const bulge = (op.r + half) * (CURVE_REACH - 1);
      return { ink: pointBounds(points, EDGE_PAD + half), reach: pointBounds(points, EDGE_PAD + half + bulge) };
    }
    case "disc":
      return {
        ink: pointBounds([[op.x, op.y]], EDGE_PAD + op.r),
        reach: pointBounds([[op.x, op.y]], EDGE_PAD + op.r * CURVE_REACH),
      };
    case "picture": {
      const [left, top, width, height] = op.rect;
      const corners: Point[] = [
        [left, top],
        [left + width, top],
        [left + width, top + height],
        [left, top + height],
      ];
      return same(
        pointBounds(
          corners.map(([x, y]) => {
            const [dx, dy] = rotate(x, y, op.degrees);
            return [op.x + dx, op.y + dy];
          }),
          EDGE_PAD,
        ),
      );
    }
  }
}

/** A Gaussian blur of deviation B (the shadow of 2B, or the filter of B) fades out within 3B. */
function blurReach(blur: number): number {
  return blur > 0 ? Math.ceil(3 * blur) + EDGE_PAD : 0;
}

/**
 * The whole pixels [left, top, right, bottom] a layer's plan can touch: every call's
 * reach grown by its pass's blur; undefined for a plan that draws nothing.
 */
export function planReach(plan: LayerPlan): Bounds | undefined {
  let all: Bounds | undefined;
  for (const pass of plan.passes) {
    const blur = blurReach(pass.blur);
    for (const op of pass.ops) {
      const reach = grown(opBounds(op).reach, blur);
      all = all ? union(all, reach) : reach;
    }
  }
  return all;
}

const overlap = (a: Bounds, b: Bounds) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];

interface Run {
  readonly ops: PaintOp[];
  /** Where each op paints, padded by the blur and on whole pixels. */
  readonly each: Bounds[];
  /** Of them all. */
  ink: Bounds;
  /** The same with the reach of the ops' curves: the sprite's surface. */
  reach: Bounds;
}

/** The bounds on whole pixels, grown by `pad`. */
/** The whole pixels of `bounds` grown by `pad` on every side. */
export function grown([left, top, right, bottom]: Bounds, pad: number): Bounds {
  return [Math.floor(left - pad), Math.floor(top - pad), Math.ceil(right + pad), Math.ceil(bottom + pad)];
}

export function union(a: Bounds, b: Bounds): Bounds {
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
}

/** The pass's ops cut into runs of ops that paint apart. */
function runsOf(pass: PassPlan): Run[] {
  const blur = blurReach(pass.blur);
  const runs: Run[] = [];
  let run: Run | undefined;
  for (const op of pass.ops) {
    const bounds = opBounds(op);
    const ink = grown(bounds.ink, blur);
    const reach = grown(bounds.reach, blur);
    if (!run || run.each.some((other) => overlap(other, ink))) {
      run = { ops: [], each: [], ink, reach };
      runs.push(run);
    }
    run.ops.push(op);
    run.each.push(ink);
    run.ink = union(run.ink, ink);
    run.reach = union(run.reach, reach);
  }
  return runs;
}

function inside(bounds: Bounds, canvas: Bounds): boolean {
  return bounds[0] >= canvas[0] && bounds[1] >= canvas[1] && bounds[2] <= canvas[2] && bounds[3] <= canvas[3];
}

/**
 * Blurred calls cost far more to paint than to copy (up to milliseconds each in
 * WebKitGTK); sharp ones cost about as much as copying and less than making a sprite.
 * A turning rainbow's colour is new on every frame: its sprite would never be copied.
 */
function worthASprite(pass: PassPlan): boolean {
  return pass.blur > 0 && !pass.hueTurns;
}

/**
 * A blurred pass whose colour turns keeps its blur on masks, one per call (each call is
 * laid over the ones before it). Pictures blur through the filter: they have none.
 */
function worthAMask(pass: PassPlan): boolean {
  return pass.blur > 0 && pass.hueTurns && pass.ops.every((op) => op.k !== "picture");
}

const frameIds = new WeakMap<object, number>();
let nextFrameId = 1;

function frameId(frame: CanvasImageSource): number {
  let id = frameIds.get(frame);
  if (id === undefined) {
    id = nextFrameId++;
    frameIds.set(frame, id);
  }
  return id;
}

/** Canvas pixels in a key, to a millionth of a pixel. */
const keyNumber = (v: number) => Math.round(v * 1e6);

/** Everything that decides the pixels of a run's sprite, relative to its corner. */
function runKey(opacity: number, blur: number, ops: readonly PaintOp[], [left, top, right, bottom]: Bounds): string {
  const at = ([x, y]: Point) => `${keyNumber(x - left)},${keyNumber(y - top)}`;
  const parts: (string | number | boolean)[] = [right - left, bottom - top, opacity, keyNumber(blur)];
  for (const op of ops) {
    switch (op.k) {
      case "box":
        parts.push("b", at([op.x, op.y]), keyNumber(op.w), keyNumber(op.h), op.rgb.join());
        break;
      case "shape":
        parts.push("s", op.pts.map(at).join(" "), op.rgb.join());
        break;
      case "edge":
        parts.push("e", op.pts.map(at).join(" "), keyNumber(op.width), op.miterLimit, op.rgb.join());
        break;
      case "line":
        parts.push("l", op.pts.map(at).join(" "), op.closed, keyNumber(op.width), op.round, op.miterLimit, op.rgb.join());
        break;
      case "arc":
        parts.push("a", at([op.x, op.y]), keyNumber(op.r), keyNumber(op.a0), keyNumber(op.a1));
        parts.push(keyNumber(op.width), op.roundEnds, op.miterLimit, op.rgb.join());
        break;
      case "disc":
        parts.push("d", at([op.x, op.y]), keyNumber(op.r), op.rgb.join());
        break;
      case "picture":
        parts.push("p", frameId(op.frame), at([op.x, op.y]), keyNumber(op.w), keyNumber(op.h), op.rect.map(keyNumber).join());
        parts.push(op.degrees, op.smooth);
        break;
    }
  }
  return parts.join("|");
}
