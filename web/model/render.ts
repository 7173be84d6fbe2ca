import { poseLayer, type LayerPose } from "./animation";
import { DEFAULT_ADJUST, type CrosshairAdjust, type CrosshairLayer } from "./crosshair";
import { hasFilter, paintPass, planLayer, type DrawOptions } from "./layerPaint";
import { composeCrosshair, pixelAligned } from "./layerSprites";
import type { SpriteCache } from "./spriteCache";

export type { DrawOptions } from "./layerPaint";
export type DrawContext = CanvasRenderingContext2D;

/**
 * Draws poses from the last to the first, so that the first layer lies on top. With a
 * sprite cache, what a layer's blurred passes draw is kept on sprites between calls and
 * copied into place while it stays the same, giving the pixels drawing in place gives
 * (within a level where soft edges overlap); give each drawn crosshair (each canvas) a
 * cache of its own. Sprites need a transform that moves by whole pixels only; under any
 * other the layers are drawn in place.
 */
export function drawCrosshair(
  ctx: DrawContext,
  poses: readonly LayerPose[],
  given: DrawOptions,
  sprites?: SpriteCache,
): void {
  const adjust = given.adjust ?? DEFAULT_ADJUST;
  // Of its pictures, only what can show on the canvas is decoded.
  const options = given.visible ? given : { ...given, visible: canvasArea(ctx) };
  if (sprites && pixelAligned(ctx)) {
    composeCrosshair(ctx, poses, options, adjust, sprites);
  } else {
    for (let i = poses.length - 1; i >= 0; i--) drawLayer(ctx, poses[i]!, options, adjust);
  }
  if (hasFilter(ctx)) ctx.filter = "none";
  ctx.globalAlpha = 1;
}

/** The canvas in the coordinates drawn in, as far as its transform lets it be told. */
function canvasArea(ctx: DrawContext): DrawOptions["visible"] {
  const { canvas } = ctx;
  const m = ctx.getTransform();
  const determinant = m.a * m.d - m.b * m.c;
  if (!canvas || !determinant) return undefined;
  const corners = [
    [0, 0],
    [canvas.width, 0],
    [0, canvas.height],
    [canvas.width, canvas.height],
  ].map(([x, y]) => {
    const dx = x! - m.e;
    const dy = y! - m.f;
    return [(m.d * dx - m.c * dy) / determinant, (m.a * dy - m.b * dx) / determinant] as const;
  });
  const xs = corners.map(([x]) => x);
  const ys = corners.map(([, y]) => y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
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

export function drawLayer(
  ctx: DrawContext,
  pose: LayerPose,
  options: DrawOptions,
  adjust: CrosshairAdjust,
): void {
  const plan = planLayer(pose, options, adjust);
  if (plan) for (const pass of plan.passes) paintPass(ctx, pass, pass.ops, plan.alpha);
}

/** The buffer size, in device pixels, of a canvas shown in a box of that CSS size. */
export function devicePixels(cssWidth: number, cssHeight: number): { w: number; h: number; dpr: number } {
  const dpr = (typeof window !== "undefined" && window.devicePixelRatio) || 1;
  return { w: Math.max(1, Math.round(cssWidth * dpr)), h: Math.max(1, Math.round(cssHeight * dpr)), dpr };
}

/**
 * Sizes the canvas for the device pixel ratio, keeping its pixels unless its size
 * changes (which clears it). `settings` count the first time a canvas's context is taken.
 */
export function sizeCanvas(
  canvas: HTMLCanvasElement,
  cssWidth: number,
  cssHeight: number,
  settings?: CanvasRenderingContext2DSettings,
): { ctx: DrawContext; w: number; h: number; dpr: number; resized: boolean } {
  const { w, h, dpr } = devicePixels(cssWidth, cssHeight);
  const resized = canvas.width !== w || canvas.height !== h;
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  const ctx = canvas.getContext("2d", settings);
  if (!ctx) throw new Error("This canvas cannot draw.");
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  return { ctx, w, h, dpr, resized };
}

/**
 * Sizes the canvas for the device pixel ratio and clears it. `settings` count the first
 * time a canvas's context is taken.
 */
export function prepareCanvas(
  canvas: HTMLCanvasElement,
  cssWidth: number,
  cssHeight: number,
  settings?: CanvasRenderingContext2DSettings,
): { ctx: DrawContext; w: number; h: number; dpr: number } {
  const { ctx, w, h, dpr } = sizeCanvas(canvas, cssWidth, cssHeight, settings);
  ctx.clearRect(0, 0, w, h);
  return { ctx, w, h, dpr };
}

/** A zoom that fits a crosshair of that reach into a square box; whole numbers from 1 up. */
export function previewZoom(extent: number, box: number, max = 4): number {
  const z = (box * 0.42) / Math.max(1, extent);
  return z >= 1 ? Math.min(max, Math.floor(z)) : z;
}
