import type { LayerPose } from "./animation";
import { rgbaText, tintedRgb, type Rgb } from "./color";
import type { CrosshairAdjust, LayerPaint } from "./crosshair";
import { layerPrimitives, quarterTurn, rotate, type LayerPrimitive, type Point } from "./geometry";
import { pictureFrameAt, pictureNaturalSize, type PictureArea, type PictureUse } from "./pictures";

/**
 * A layer as drawing calls in canvas pixels (its plan), and the painting of a plan on a
 * 2-D context. The renderer paints plans in place; the sprite composer paints them on
 * sprites and keys sprites by them.
 */

export interface DrawOptions {
  /** Canvas pixels per layer unit. */
  readonly zoom: number;
  /** The canvas pixel at which the crosshair centre is drawn. */
  readonly cx: number;
  readonly cy: number;
  /** Absent: `DEFAULT_ADJUST`. Its offsets are never drawn: the window moves instead. */
  readonly adjust?: CrosshairAdjust;
  /**
   * The view's hold on the pictures it draws, which has them decoded at the size they are
   * drawn. Without one, a picture draws only from what other views have decoded.
   */
  readonly pictures?: PictureUse;
  /**
   * The part of the plane drawn on that shows (the canvas): left, top, right, bottom.
   * Only the parts of pictures within it are decoded; absent, pictures are decoded whole.
   */
  readonly visible?: readonly [number, number, number, number];
}

/** Any 2-D context a plan is painted on: a page canvas's or a sprite's. */
export type PaintContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/**
 * Shapes are blurred through the shadow, not the canvas `filter`: the shape is drawn
 * far off the canvas and only its shadow lands in place. A shadow blur of 2B has the
 * Gaussian deviation of the filter blur(B) and gives the same edge. Some engines
 * (WebKitGTK) have no filter at all, and where it exists (Chromium) each filtered draw
 * works on a layer the size of the whole canvas: tens of milliseconds per shape on a
 * software canvas, against tens of microseconds for a shadow. Only pictures, whose
 * shadow would be a one-coloured silhouette, use the filter, where there is one.
 */
const SHADOW_SHIFT = 1 << 16;
/**
 * A fresh canvas's miter limit. Every stroke sets all the stroke state it depends on:
 * what the canvas drew before (an earlier layer, the last frame) must not change it.
 */
const DEFAULT_MITER_LIMIT = 10;
/** The miter limit of polygons and open strokes. */
const SHAPE_MITER_LIMIT = 6;
/**
 * How far above the sharpest mitred join of a stroke its miter limit is set. The limit
 * only decides which joins are bevelled, but engines bound a stroke by the limit times
 * half its width, and a blurred stroke is blurred over all of that box: a ring's or a
 * bracket's box shrinks by half or more, a large polygon's by a fifth. Chromium draws
 * the same pixels; WebKitGTK's blur of a deviation below 2 rounds a few pixels by where
 * the blurred box ends, up to three levels apart.
 */
export const MITER_ROOM = 0.1;
const filterSupport = new WeakMap<object, boolean>();

export function hasFilter(ctx: PaintContext): boolean {
  let known = filterSupport.get(ctx);
  if (known === undefined) {
    known = "filter" in ctx;
    filterSupport.set(ctx, known);
  }
  return known;
}

/** One drawing call of a layer, in canvas pixels. */
export type PaintOp =
  /** A snapped rectangle. */
  | { readonly k: "box"; readonly x: number; readonly y: number; readonly w: number; readonly h: number; readonly rgb: Rgb }
  /** A filled closed path. */
  | { readonly k: "shape"; readonly pts: readonly Point[]; readonly rgb: Rgb }
  /** A closed path stroked with mitred joins: the outline pass's edge around a "shape". */
  | {
      readonly k: "edge";
      readonly pts: readonly Point[];
      readonly width: number;
      readonly miterLimit: number;
      readonly rgb: Rgb;
    }
  | {
      readonly k: "line";
      readonly pts: readonly Point[];
      readonly closed: boolean;
      readonly width: number;
      readonly round: boolean;
      /** For mitred joins (not `round`). */
      readonly miterLimit: number;
      readonly rgb: Rgb;
    }
  /** An arc from a0 to a1 (radians, clockwise on the canvas). */
  | {
      readonly k: "arc";
      readonly x: number;
      readonly y: number;
      readonly r: number;
      readonly a0: number;
      readonly a1: number;
      readonly width: number;
      readonly roundEnds: boolean;
      /** Where the pieces of the curve meet. */
      readonly miterLimit: number;
      readonly rgb: Rgb;
    }
  | { readonly k: "disc"; readonly x: number; readonly y: number; readonly r: number; readonly rgb: Rgb }
  /**
   * A picture whose centre lies on (x, y), turned by `degrees`: its frame, which holds
   * the picture or a part of it, is drawn over `rect` (left, top, width, height) of the
   * w × h picture centred on the origin before it is turned and moved into place.
   */
  | {
      readonly k: "picture";
      readonly frame: CanvasImageSource;
      readonly x: number;
      readonly y: number;
      readonly w: number;
      readonly h: number;
      readonly rect: readonly [number, number, number, number];
      readonly degrees: number;
      readonly smooth: boolean;
    };

/** One pass of a layer: its paint's opacity and blur, and what it draws. */
export interface PassPlan {
  /** The paint's opacity; the layer's alpha multiplies it when the pass is drawn. */
  readonly opacity: number;
  /** Blur in canvas pixels; 0 for none. */
  readonly blur: number;
  /** Its colour turns with the rainbow: it changes on every frame. */
  readonly hueTurns: boolean;
  readonly ops: readonly PaintOp[];
}

/** A layer as drawing calls: the outline pass (when drawn), then the fill pass. */
export interface LayerPlan {
  /** Pose alpha times layer opacity times crosshair opacity; above 0. */
  readonly alpha: number;
  readonly passes: readonly PassPlan[];
}

/** Where one layer lands on the canvas. */
interface Placement {
  /** Layer scale times crosshair scale. */
  readonly s: number;
  /** The crosshair scale. */
  readonly overall: number;
  readonly z: number;
  readonly options: DrawOptions;
  readonly halfPixel: boolean;
  /** Layer units to crosshair units. */
  units(p: Point): Point;
  /** Layer units to canvas pixels. */
  pixels(p: Point): Point;
}

/** What one layer draws, or undefined when it draws nothing. */
export function planLayer(pose: LayerPose, options: DrawOptions, adjust: CrosshairAdjust): LayerPlan | undefined {
  if (!pose.visible) return undefined;
  const a = pose.alpha * (pose.opacity ?? 1) * adjust.opacity;
  if (!(a > 0)) return undefined;
  const primitives = layerPrimitives(pose);
  if (primitives.length === 0) return undefined;
  const s = pose.scale * adjust.scale;
  const z = options.zoom;
  const ox = pose.x * adjust.scale;
  const oy = pose.y * adjust.scale;
  const units = ([px, py]: Point): Point => [px * s + ox, py * s + oy];
  const place: Placement = {
    s,
    overall: adjust.scale,
    z,
    options,
    halfPixel: adjust.halfPixel,
    units,
    pixels(p) {
      const [X, Y] = units(p);
      return [options.cx + X * z, options.cy + Y * z];
    },
  };
  const pass = (paint: LayerPaint, grow: number, outline: boolean): PassPlan => {
    // The rainbow turns the fill only.
    const rainbow = !outline && pose.rainbow > 0;
    const color = (own: string | undefined) =>
      tintedRgb(own ?? paint.color, adjust.tint, rainbow ? pose.hue : 0, rainbow);
    const passColor = color(undefined);
    const ops: PaintOp[] = [];
    for (const primitive of primitives) {
      if (primitive.t === "image") {
        if (!outline) pushPicture(ops, place, primitive.src, pose);
        continue;
      }
      // A ray's own colour shows in the fill pass only.
      const own = outline || !("color" in primitive) ? undefined : primitive.color;
      ops.push(...planPrimitive(place, primitive, grow, outline, own === undefined ? passColor : color(own)));
    }
    return { opacity: paint.opacity, blur: paint.blur > 0 ? paint.blur * z : 0, hueTurns: rainbow, ops };
  };
  // The outline pass paints the whole shape, grown; the fill pass paints over it.
  const passes: PassPlan[] = [];
  const { outline, fill } = pose;
  if (outline.enabled && outline.thickness > 0 && outline.opacity > 0) {
    passes.push(pass(outline, outline.thickness, true));
  }
  if (fill.opacity > 0) passes.push(pass(fill, 0, false));
  return { alpha: a, passes };
}

/**
 * A miter limit for the joins of a path that mitres and bevels them as `limit` does:
 * just above its sharpest join that `limit` mitres. A join is bevelled when its miter,
 * the distance from the join's point to its tip, exceeds the limit times half the width.
 */
export function joinMiterLimit(pts: readonly Point[], closed: boolean, limit: number): number {
  let sharpest = 1;
  const count = pts.length;
  for (let i = closed ? 0 : 1; i < (closed ? count : count - 1); i++) {
    const [ax, ay] = pts[(i + count - 1) % count]!;
    const [bx, by] = pts[i]!;
    const [cx, cy] = pts[(i + 1) % count]!;
    const inLength = Math.hypot(bx - ax, by - ay);
    const outLength = Math.hypot(cx - bx, cy - by);
    // A point repeated leaves the join to the points around it: keep the limit.
    if (!(inLength > 1e-6 && outLength > 1e-6)) return limit;
    const turn = ((bx - ax) * (cx - bx) + (by - ay) * (cy - by)) / (inLength * outLength);
    const miter = 1 / Math.sqrt(Math.max(0, (1 + turn) / 2));
    if (miter <= limit) sharpest = Math.max(sharpest, miter);
  }
  return Math.min(limit, sharpest + MITER_ROOM);
}

function snap(v: number, halfPixel: boolean): number {
  return halfPixel ? Math.floor(v) : Math.floor(v + 0.5);
}

/**
 * The drawing calls of one primitive. A shape in the outline pass is filled and then
 * stroked around its edge: two calls, as each paints over the other.
 */
function planPrimitive(
  place: Placement,
  primitive: Exclude<LayerPrimitive, { t: "image" }>,
  e: number,
  outline: boolean,
  rgb: Rgb,
): PaintOp[] {
  const { s, z } = place;
  switch (primitive.t) {
    case "rect": {
      const { x0, y0, x1, y1, angle } = primitive;
      const corners = [
        rotate(x0, y0, angle),
        rotate(x1, y0, angle),
        rotate(x1, y1, angle),
        rotate(x0, y1, angle),
      ];
      if (quarterTurn(angle) !== undefined) return snappedBox(place, corners.map(place.units), e * s, rgb);
      const pts = corners.map(place.pixels);
      const shape: PaintOp = { k: "shape", pts, rgb };
      const miterLimit = joinMiterLimit(pts, true, DEFAULT_MITER_LIMIT);
      return outline ? [shape, { k: "edge", pts, width: 2 * e * s * z, miterLimit, rgb }] : [shape];
    }
    case "poly": {
      const pts = primitive.pts.map(place.pixels);
      const shape: PaintOp = { k: "shape", pts, rgb };
      const miterLimit = joinMiterLimit(pts, true, SHAPE_MITER_LIMIT);
      return outline ? [shape, { k: "edge", pts, width: 2 * e * s * z, miterLimit, rgb }] : [shape];
    }
    case "stroke": {
      const pts = primitive.pts.map(place.pixels);
      return [
        {
          k: "line",
          pts,
          closed: primitive.closed,
          width: (primitive.width + 2 * e) * s * z,
          round: primitive.round,
          miterLimit: joinMiterLimit(pts, primitive.closed, SHAPE_MITER_LIMIT),
          rgb,
        },
      ];
    }
    case "ring": {
      const [x, y] = place.pixels([0, 0]);
      const full = primitive.a1 - primitive.a0 >= 360;
      const roundEnds = !full && primitive.round;
      // A flat-ended segment's outline must also cover its ends.
      const extend = outline && !full && !roundEnds ? e / Math.max(1, primitive.r) : 0;
      return [
        {
          k: "arc",
          x,
          y,
          r: primitive.r * s * z,
          a0: (primitive.a0 * Math.PI) / 180 - extend,
          a1: (primitive.a1 * Math.PI) / 180 + extend,
          width: (primitive.w + 2 * e) * s * z,
          roundEnds,
          // The pieces of a curve meet without turning: every join is mitred alike.
          miterLimit: Math.min(DEFAULT_MITER_LIMIT, 1 + MITER_ROOM),
          rgb,
        },
      ];
    }
    case "disc": {
      const [x, y] = place.pixels([primitive.x, primitive.y]);
      return [{ k: "disc", x, y, r: (primitive.r + e) * s * z, rgb }];
    }
  }
}

/** The bounds of the corners (crosshair units), grown and snapped to whole units. */
function snappedBox(place: Placement, corners: readonly Point[], grow: number, rgb: Rgb): PaintOp[] {
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  const left = snap(Math.min(...xs) - grow, place.halfPixel);
  const right = snap(Math.max(...xs) + grow, place.halfPixel);
  const top = snap(Math.min(...ys) - grow, place.halfPixel);
  const bottom = snap(Math.max(...ys) + grow, place.halfPixel);
  if (right <= left || bottom <= top) return [];
  const { options, z } = place;
  return [
    {
      k: "box",
      x: options.cx + left * z,
      y: options.cy + top * z,
      w: (right - left) * z,
      h: (bottom - top) * z,
      rgb,
    },
  ];
}

/**
 * The largest scale the layer reaches: its own, or the largest its animation gives it, so
 * that a picture that grows and shrinks is decoded once, at the size it is drawn largest.
 */
function largestScale(pose: LayerPose): number {
  const track = pose.anim?.tracks.find((candidate) => candidate.param === "scale");
  return Math.max(pose.scale, ...(track?.keys.map((key) => key.v) ?? []));
}

/**
 * The whole pixels of a w × h picture that show within `visible`, the picture drawn at
 * `scale` canvas pixels per picture pixel centred on (x, y) and turned by `degrees`; its
 * whole without a visible part or a scale to go by, undefined when none of it shows.
 */
function shownArea(
  size: { w: number; h: number },
  [x, y]: Point,
  scale: number,
  degrees: number,
  visible: DrawOptions["visible"],
): PictureArea | undefined {
  if (!visible || !(scale > 0)) return { x: 0, y: 0, w: size.w, h: size.h };
  const [left, top, right, bottom] = visible;
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const [cornerX, cornerY] of [
    [left, top],
    [right, top],
    [left, bottom],
    [right, bottom],
  ] as const) {
    const [u, v] = rotate(cornerX - x, cornerY - y, -degrees);
    const px = u / scale + size.w / 2;
    const py = v / scale + size.h / 2;
    x0 = Math.min(x0, px);
    y0 = Math.min(y0, py);
    x1 = Math.max(x1, px);
    y1 = Math.max(y1, py);
  }
  const from = [Math.max(0, Math.floor(x0)), Math.max(0, Math.floor(y0))] as const;
  const to = [Math.min(size.w, Math.ceil(x1)), Math.min(size.h, Math.ceil(y1))] as const;
  if (to[0] <= from[0] || to[1] <= from[1]) return undefined;
  return { x: from[0], y: from[1], w: to[0] - from[0], h: to[1] - from[1] };
}

/** What a layer asks of a picture none of which shows. */
const NOTHING_SHOWN: PictureArea = { x: 0, y: 0, w: 0, h: 0 };

function pushPicture(ops: PaintOp[], place: Placement, src: string, pose: LayerPose): void {
  const scale = place.s * place.z;
  const size = pictureNaturalSize(src);
  const centre = place.pixels([0, 0]);
  const shown = size && shownArea(size, centre, scale, pose.rotation, place.options.visible);
  // Asked even when nothing of it shows: the view's hold learns of every picture it draws.
  const largest = largestScale(pose) * place.overall * place.z;
  const slice = pictureFrameAt(src, pose.clock, largest, place.options.pictures, shown ?? NOTHING_SHOWN);
  if (!slice || !size) return;
  const w = size.w * scale;
  const h = size.h * scale;
  const { area } = slice;
  ops.push({
    k: "picture",
    frame: slice.image,
    x: centre[0],
    y: centre[1],
    w,
    h,
    rect: [area.x * scale - w / 2, area.y * scale - h / 2, area.w * scale, area.h * scale],
    degrees: pose.rotation,
    // Enlarged pictures stay sharp.
    smooth: scale < 1,
  });
}

/** Paints ops of a pass whose paint opacity is multiplied by `alpha`. */
export function paintPass(ctx: PaintContext, pass: PassPlan, ops: readonly PaintOp[], alpha: number): void {
  const opacity = pass.opacity * alpha;
  // A picture layer is its picture alone; the filter blurs that, never a shadow.
  const shadow = pass.blur > 0 && ops.every((op) => op.k !== "picture");
  if (shadow) beginShadow(ctx, pass.blur);
  // The colour is set only where it changes: the canvas parses every colour it is given.
  let color = "";
  for (const op of ops) {
    if (op.k === "picture") {
      paintPicture(ctx, op, pass.blur, opacity);
      continue;
    }
    const next = rgbaText(op.rgb, opacity);
    if (next !== color) {
      color = next;
      if (shadow) {
        ctx.shadowColor = color;
      } else {
        ctx.fillStyle = color;
        ctx.strokeStyle = color;
      }
    }
    paintOp(ctx, op);
  }
  if (shadow) ctx.restore();
}

/**
 * Lays a blurred call kept as a mask (what it paints in opaque black, blur and all) in
 * a colour: the mask goes through the shadow, unblurred, so the engine colours and lays
 * it just as it colours and lays that call's blurred shadow. `source` is the part of
 * the mask to lay, [left, top, width, height], and `at` the canvas point for its corner.
 */
export function paintMask(
  ctx: PaintContext,
  mask: CanvasImageSource,
  [sx, sy, w, h]: readonly [number, number, number, number],
  [x, y]: Point,
  rgb: Rgb,
  opacity: number,
): void {
  beginShadow(ctx, 0);
  ctx.shadowColor = rgbaText(rgb, opacity);
  ctx.drawImage(mask, sx, sy, w, h, x, y, w, h);
  ctx.restore();
}

/** Until the matching restore, shapes paint only their blurred shadow, in place. */
function beginShadow(ctx: PaintContext, blur: number): void {
  ctx.save();
  const m = ctx.getTransform();
  // Shift in device pixels, so that the shadow offset (never transformed) brings it back.
  ctx.setTransform(m.a, m.b, m.c, m.d, m.e + SHADOW_SHIFT, m.f);
  ctx.shadowOffsetX = -SHADOW_SHIFT;
  ctx.shadowOffsetY = 0;
  ctx.shadowBlur = 2 * blur;
  // An opaque shape gives a shadow of exactly the shadow colour.
  ctx.fillStyle = "#000000";
  ctx.strokeStyle = "#000000";
}

function paintOp(ctx: PaintContext, op: Exclude<PaintOp, { k: "picture" }>): void {
  switch (op.k) {
    case "box":
      ctx.fillRect(op.x, op.y, op.w, op.h);
      return;
    case "shape":
      tracePath(ctx, op.pts, true);
      ctx.fill();
      return;
    case "edge":
      tracePath(ctx, op.pts, true);
      ctx.lineWidth = op.width;
      ctx.lineJoin = "miter";
      strokeWithin(ctx, op.miterLimit);
      return;
    case "line":
      tracePath(ctx, op.pts, op.closed);
      ctx.lineWidth = op.width;
      ctx.lineJoin = op.round ? "round" : "miter";
      ctx.lineCap = op.round ? "round" : "square";
      strokeWithin(ctx, op.miterLimit);
      return;
    case "arc":
      ctx.beginPath();
      ctx.arc(op.x, op.y, op.r, op.a0, op.a1);
      ctx.lineWidth = op.width;
      ctx.lineCap = op.roundEnds ? "round" : "butt";
      // The pieces of a curve meet at joins too.
      ctx.lineJoin = "miter";
      strokeWithin(ctx, op.miterLimit);
      return;
    case "disc":
      ctx.beginPath();
      ctx.arc(op.x, op.y, op.r, 0, Math.PI * 2);
      ctx.fill();
      return;
  }
}

/**
 * Strokes under a miter limit, then gives the canvas back its own: a limit this tight
 * would bevel the corners of what the caller strokes next (an editor's marks).
 */
function strokeWithin(ctx: PaintContext, miterLimit: number): void {
  ctx.miterLimit = miterLimit;
  ctx.stroke();
  ctx.miterLimit = DEFAULT_MITER_LIMIT;
}

function tracePath(ctx: PaintContext, points: readonly Point[], closed: boolean): void {
  ctx.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  if (closed) ctx.closePath();
}

function paintPicture(
  ctx: PaintContext,
  op: Extract<PaintOp, { k: "picture" }>,
  blur: number,
  opacity: number,
): void {
  // A decoded picture let go since it was planned has no pixels left to draw.
  if ("width" in op.frame && op.frame.width === 0) return;
  ctx.save();
  // Without a filter the picture stays sharp.
  if (blur > 0 && hasFilter(ctx)) ctx.filter = `blur(${blur.toFixed(2)}px)`;
  ctx.globalAlpha = opacity;
  ctx.imageSmoothingEnabled = op.smooth;
  ctx.translate(op.x, op.y);
  ctx.rotate((op.degrees * Math.PI) / 180);
  ctx.drawImage(op.frame, ...op.rect);
  ctx.restore();
}

