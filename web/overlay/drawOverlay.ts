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
