import { crosshairExtent } from "../model/geometry";
import { drawHud } from "../model/hudDraw";
import { drawCrosshair, type DrawContext } from "../model/render";
import type { SpriteCache } from "../model/spriteCache";
import type { OverlayScene } from "./overlayLoop";

const MOVE_FRAME_COLOR = "rgba(255,59,74,0.95)";

/**
 * The overlay's canvas keeps its pixels in memory rather than on the graphics card
 * ("will read frequently" asks for that; the page never reads them). An animated
 * crosshair is many small blurred shapes and sprite copies: in WebKitGTK those cost a
 * third to a fifth of what they cost on a GPU canvas, and the canvas is small.
 */
export const OVERLAY_CANVAS: CanvasRenderingContext2DSettings = { willReadFrequently: true };

/**
 * Paints one overlay frame on a cleared canvas of w × h device pixels. One crosshair
 * unit is one device pixel; the crosshair's offsets are not drawn, the window moves
 * by them instead. The crosshair shown keeps its layers' sprites in `sprites` from
 * frame to frame; a frame without a crosshair frees them, and the last frame of an
 * animation frees the spare surfaces kept to paint new sprites on.
 */
export function drawOverlayScene(
  ctx: DrawContext,
  w: number,
  h: number,
  scene: OverlayScene,
  sprites?: SpriteCache,
): void {
  const cx = Math.floor(w / 2);
  const cy = Math.floor(h / 2);
  if (scene.target) {
    drawCrosshair(ctx, scene.target.poses, { zoom: 1, cx, cy, adjust: scene.target.adjust }, sprites);
  } else {
    sprites?.clear();
  }
  if (!scene.moving) sprites?.releaseSpare();
  if (scene.hud.length > 0) drawHud(ctx, scene.hud, cx, cy, 1);
  if (scene.moveMode) {
    ctx.save();
    ctx.lineWidth = 2;
    ctx.strokeStyle = MOVE_FRAME_COLOR;
    ctx.strokeRect(1, 1, w - 2, h - 2);
    ctx.restore();
  }
}

/** A rectangle of device pixels on the overlay's canvas. */
export interface PixelBox {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

/** Room beyond a crosshair's reach for antialiased edges and whole-pixel rounding. */
const EDGE_ROOM = 4;

/**
 * The part of a w × h canvas a scene paints on, undefined when it paints nothing: around
 * the centre as far as the crosshair and its blur reach, or the whole canvas for
 * heads-up items and the move-mode frame.
 */
export function paintedBox(scene: OverlayScene, w: number, h: number): PixelBox | undefined {
  if (scene.moveMode || scene.hud.some((item) => item.enabled)) return { x: 0, y: 0, w, h };
  if (!scene.target) return undefined;
  const { poses, adjust } = scene.target;
  const reach = crosshairExtent(poses, adjust);
  if (reach <= 0) return undefined;
  // The reach counts twice a blur; a Gaussian edge fades out by three times.
  let blur = 0;
  for (const pose of poses) {
    if (pose.visible) blur = Math.max(blur, pose.fill.blur, pose.outline.enabled ? pose.outline.blur : 0);
  }
  const r = Math.ceil(reach + blur * Math.max(1, adjust.scale) + EDGE_ROOM);
  const x0 = Math.max(0, Math.floor(w / 2) - r);
  const y0 = Math.max(0, Math.floor(h / 2) - r);
  const x1 = Math.min(w, Math.floor(w / 2) + r + 1);
  const y1 = Math.min(h, Math.floor(h / 2) + r + 1);
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

function unionBox(a: PixelBox | undefined, b: PixelBox | undefined): PixelBox | undefined {
  if (!a || !b) return a ?? b;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/**
 * Paints a scene over the frame before, touching only the pixels either of them painted,
 * so the window repaints only what changed. `before` is what this returned for that
 * frame (undefined for a fresh canvas); returns what this frame painted.
 */
export function repaintOverlayScene(
  ctx: DrawContext,
  w: number,
  h: number,
  scene: OverlayScene,
  before: PixelBox | undefined,
  sprites?: SpriteCache,
): PixelBox | undefined {
  const painted = paintedBox(scene, w, h);
  const damage = unionBox(before, painted);
  if (damage) {
    ctx.clearRect(damage.x, damage.y, damage.w, damage.h);
    ctx.save();
    ctx.beginPath();
    ctx.rect(damage.x, damage.y, damage.w, damage.h);
    ctx.clip();
  }
  drawOverlayScene(ctx, w, h, scene, sprites);
  if (damage) ctx.restore();
  return painted;
}
