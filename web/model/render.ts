import { poseLayer, type LayerPose } from "./animation";
import { tintedColor } from "./color";
import { DEFAULT_ADJUST, type CrosshairAdjust, type CrosshairLayer, type LayerPaint } from "./crosshair";
import { layerPrimitives, quarterTurn, rotate, type LayerPrimitive, type Point } from "./geometry";
import { pictureFrameAt, pictureNaturalSize } from "./pictures";

export interface DrawOptions {
  /** Canvas pixels per layer unit. */
  readonly zoom: number;
  /** The canvas pixel at which the crosshair centre is drawn. */
  readonly cx: number;
  readonly cy: number;
  /** Absent: `DEFAULT_ADJUST`. Its offsets are never drawn: the window moves instead. */
  readonly adjust?: CrosshairAdjust;
}

export type DrawContext = CanvasRenderingContext2D;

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
const filterSupport = new WeakMap<object, boolean>();

function hasFilter(ctx: DrawContext): boolean {
  let known = filterSupport.get(ctx);
  if (known === undefined) {
    known = "filter" in ctx;
    filterSupport.set(ctx, known);
  }
  return known;
}

/** Draws poses from the last to the first, so that the first layer lies on top. */
export function drawCrosshair(
  ctx: DrawContext,
  poses: readonly LayerPose[],
  options: DrawOptions,
): void {
  const adjust = options.adjust ?? DEFAULT_ADJUST;
  for (let i = poses.length - 1; i >= 0; i--) drawLayer(ctx, poses[i]!, options, adjust);
  if (hasFilter(ctx)) ctx.filter = "none";
  ctx.globalAlpha = 1;
}

/** Draws layers without animation: no track applies and the clock stands at 0. */
export function drawCrosshairStatic(
  ctx: DrawContext,
  layers: readonly CrosshairLayer[],
  options: DrawOptions,
): void {
  drawCrosshair(
    ctx,
    layers.map((layer) => poseLayer(layer, undefined, 0)),
    options,
  );
}

interface Pass {
  /** How far the shape grows, in layer units: the outline thickness, or 0 for the fill. */
  readonly grow: number;
  readonly outline: boolean;
  readonly rainbow: boolean;
  /** Paint opacity times the layer's alpha. */
  readonly alpha: number;
  readonly color: string;
  /** Blur in canvas pixels; 0 for none. */
  readonly blur: number;
}

/** Where one layer lands on the canvas. */
interface Placement {
  readonly ctx: DrawContext;
  /** Layer scale times crosshair scale. */
  readonly s: number;
  readonly z: number;
  readonly options: DrawOptions;
  readonly halfPixel: boolean;
  /** Layer units to crosshair units. */
  units(p: Point): Point;
  /** Layer units to canvas pixels. */
  pixels(p: Point): Point;
}

export function drawLayer(
  ctx: DrawContext,
  pose: LayerPose,
  options: DrawOptions,
  adjust: CrosshairAdjust,
): void {
  if (!pose.visible) return;
  const a = pose.alpha * (pose.opacity ?? 1) * adjust.opacity;
  if (!(a > 0)) return;
  const primitives = layerPrimitives(pose);
  if (primitives.length === 0) return;
  const s = pose.scale * adjust.scale;
  const z = options.zoom;
  const ox = pose.x * adjust.scale;
  const oy = pose.y * adjust.scale;
  const units = ([px, py]: Point): Point => [px * s + ox, py * s + oy];
  const place: Placement = {
    ctx,
    s,
    z,
    options,
    halfPixel: adjust.halfPixel,
    units,
    pixels(p) {
      const [X, Y] = units(p);
      return [options.cx + X * z, options.cy + Y * z];
    },
  };
  const pass = (paint: LayerPaint, grow: number, outline: boolean): Pass => {
    const rainbow = !outline && pose.rainbow > 0;
    const alpha = paint.opacity * a;
    return {
      grow,
      outline,
      rainbow,
      alpha,
      color: tintedColor(paint.color, adjust.tint, alpha, rainbow ? pose.hue : 0, rainbow),
      blur: paint.blur > 0 ? paint.blur * z : 0,
    };
  };
  // The outline pass paints the whole shape, grown; the fill pass paints over it.
  const { outline, fill } = pose;
  if (outline.enabled && outline.thickness > 0 && outline.opacity > 0) {
    paintPass(place, primitives, pass(outline, outline.thickness, true), pose, adjust);
  }
  if (fill.opacity > 0) paintPass(place, primitives, pass(fill, 0, false), pose, adjust);
}

function paintPass(
  place: Placement,
  primitives: readonly LayerPrimitive[],
  pass: Pass,
  pose: LayerPose,
  adjust: CrosshairAdjust,
): void {
  const { ctx } = place;
  // A picture layer is its picture alone; the filter blurs that, never a shadow.
  const shadow = pass.blur > 0 && primitives.every((primitive) => primitive.t !== "image");
  if (shadow) beginShadow(ctx, pass.blur);
  for (const primitive of primitives) {
    if (primitive.t === "image") {
      if (!pass.outline) drawPicture(place, primitive.src, pose, pass);
      continue;
    }
    const own = pass.outline || !("color" in primitive) ? undefined : primitive.color;
    const color =
      own === undefined
        ? pass.color
        : tintedColor(own, adjust.tint, pass.alpha, pass.rainbow ? pose.hue : 0, pass.rainbow);
    if (shadow) {
      ctx.shadowColor = color;
    } else {
      ctx.fillStyle = color;
      ctx.strokeStyle = color;
    }
    drawPrimitive(place, primitive, pass);
  }
  if (shadow) ctx.restore();
}

/** Until the matching restore, shapes paint only their blurred shadow, in place. */
function beginShadow(ctx: DrawContext, blur: number): void {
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

function snap(v: number, halfPixel: boolean): number {
  return halfPixel ? Math.floor(v) : Math.floor(v + 0.5);
}

function drawPrimitive(
  place: Placement,
  primitive: Exclude<LayerPrimitive, { t: "image" }>,
  pass: Pass,
): void {
  const { ctx, s, z } = place;
  const e = pass.grow;
  switch (primitive.t) {
    case "rect": {
      const { x0, y0, x1, y1, angle } = primitive;
      const corners = [
        rotate(x0, y0, angle),
        rotate(x1, y0, angle),
        rotate(x1, y1, angle),
        rotate(x0, y1, angle),
      ];
      if (quarterTurn(angle) !== undefined) {
        fillSnapped(place, corners.map(place.units), e * s);
        return;
      }
      tracePath(ctx, corners.map(place.pixels), true);
      ctx.fill();
      if (pass.outline) {
        ctx.lineWidth = 2 * e * s * z;
        ctx.lineJoin = "miter";
        ctx.stroke();
      }
      return;
    }
    case "poly":
      tracePath(ctx, primitive.pts.map(place.pixels), true);
      ctx.fill();
      if (pass.outline) {
        ctx.lineWidth = 2 * e * s * z;
        ctx.lineJoin = "miter";
        ctx.miterLimit = 6;
        ctx.stroke();
      }
      return;
    case "stroke":
      tracePath(ctx, primitive.pts.map(place.pixels), primitive.closed);
      ctx.lineWidth = (primitive.width + 2 * e) * s * z;
      ctx.lineJoin = primitive.round ? "round" : "miter";
      ctx.lineCap = primitive.round ? "round" : "square";
      ctx.miterLimit = 6;
      ctx.stroke();
      return;
    case "ring": {
      const [x, y] = place.pixels([0, 0]);
      const full = primitive.a1 - primitive.a0 >= 360;
      const roundEnds = !full && primitive.round;
      // A flat-ended segment's outline must also cover its ends.
      const extend = pass.outline && !full && !roundEnds ? e / Math.max(1, primitive.r) : 0;
      ctx.beginPath();
      ctx.arc(
        x,
        y,
        primitive.r * s * z,
        (primitive.a0 * Math.PI) / 180 - extend,
        (primitive.a1 * Math.PI) / 180 + extend,
      );
      ctx.lineWidth = (primitive.w + 2 * e) * s * z;
      ctx.lineCap = roundEnds ? "round" : "butt";
      ctx.stroke();
      return;
    }
    case "disc": {
      const [x, y] = place.pixels([primitive.x, primitive.y]);
      ctx.beginPath();
      ctx.arc(x, y, (primitive.r + e) * s * z, 0, Math.PI * 2);
      ctx.fill();
      return;
    }
  }
}

/** Fills the bounds of the corners (crosshair units), grown and snapped to whole units. */
function fillSnapped(place: Placement, corners: readonly Point[], grow: number): void {
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  const left = snap(Math.min(...xs) - grow, place.halfPixel);
  const right = snap(Math.max(...xs) + grow, place.halfPixel);
  const top = snap(Math.min(...ys) - grow, place.halfPixel);
  const bottom = snap(Math.max(...ys) + grow, place.halfPixel);
  if (right <= left || bottom <= top) return;
  const { options, z } = place;
  place.ctx.fillRect(
    options.cx + left * z,
    options.cy + top * z,
    (right - left) * z,
    (bottom - top) * z,
  );
}

function tracePath(ctx: DrawContext, points: readonly Point[], closed: boolean): void {
  ctx.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  if (closed) ctx.closePath();
}

function drawPicture(place: Placement, src: string, pose: LayerPose, pass: Pass): void {
  const frame = pictureFrameAt(src, pose.clock);
  const size = pictureNaturalSize(src);
  if (frame === undefined || size === undefined) return;
  const { ctx } = place;
  const scale = place.s * place.z;
  const w = size.w * scale;
  const h = size.h * scale;
  const [x, y] = place.pixels([0, 0]);
  ctx.save();
  // Without a filter the picture stays sharp.
  if (pass.blur > 0 && hasFilter(ctx)) ctx.filter = `blur(${pass.blur.toFixed(2)}px)`;
  ctx.globalAlpha = pass.alpha;
  ctx.imageSmoothingEnabled = scale < 1;
  ctx.translate(x, y);
  ctx.rotate((pose.rotation * Math.PI) / 180);
  ctx.drawImage(frame, -w / 2, -h / 2, w, h);
  ctx.restore();
}

/** Sizes the canvas for the device pixel ratio and clears it. */
export function prepareCanvas(
  canvas: HTMLCanvasElement,
  cssWidth: number,
  cssHeight: number,
): { ctx: DrawContext; w: number; h: number; dpr: number } {
  const dpr = (typeof window !== "undefined" && window.devicePixelRatio) || 1;
  const w = Math.max(1, Math.round(cssWidth * dpr));
  const h = Math.max(1, Math.round(cssHeight * dpr));
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("This canvas cannot draw.");
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, w, h);
  return { ctx, w, h, dpr };
}

/** A zoom that fits a crosshair of that reach into a square box; whole numbers from 1 up. */
export function previewZoom(extent: number, box: number, max = 4): number {
  const z = (box * 0.42) / Math.max(1, extent);
  return z >= 1 ? Math.min(max, Math.floor(z)) : z;
}
