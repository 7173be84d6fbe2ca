import { crosshairExtent } from "../model/geometry";
import { layoutHud, paintHud, type HudLine, type InkBox } from "../model/hudDraw";
import type { PictureUse } from "../model/pictures";
import { drawCrosshair, type DrawContext } from "../model/render";
import type { SpriteCache } from "../model/spriteCache";
import type { OverlayScene } from "./overlayLoop";

const MOVE_FRAME_COLOR = "rgba(255,59,74,0.95)";

/**
 * The overlay's canvas keeps its pixels in memory rather than on the graphics card
 * ("will read frequently" asks for that; the page reads them only where nothing blends
 * the window, to cut it to them). An animated crosshair is many small blurred shapes and
 * sprite copies: in WebKitGTK those cost a third to a fifth of what they cost on a GPU
 * canvas, and the canvas is small.
 */
export const OVERLAY_CANVAS: CanvasRenderingContext2DSettings = { willReadFrequently: true };

/**
 * Paints one overlay frame on a cleared canvas of w × h device pixels. One crosshair
 * unit is one device pixel; the crosshair's offsets are not drawn, the window moves
 * by them instead. The crosshair shown keeps its layers' sprites in `sprites` from
 * frame to frame; a frame without a crosshair frees them, and the last frame of an
 * animation frees the spare surfaces kept to paint new sprites on. `pictures` is the
 * page's hold on the pictures it draws.
 */
export function drawOverlayScene(
  ctx: DrawContext,
  w: number,
  h: number,
  scene: OverlayScene,
  sprites?: SpriteCache,
  hud: readonly HudLine[] = layoutSceneHud(ctx, w, h, scene),
  pictures?: PictureUse,
): void {
  const cx = Math.floor(w / 2);
  const cy = Math.floor(h / 2);
  if (scene.target) {
    drawCrosshair(ctx, scene.target.poses, { zoom: 1, cx, cy, adjust: scene.target.adjust, pictures }, sprites);
  } else {
    sprites?.clear();
  }
  if (!scene.moving) sprites?.releaseSpare();
  paintHud(ctx, hud);
  if (scene.moveMode) {
    ctx.save();
    ctx.lineWidth = 2;
    ctx.strokeStyle = MOVE_FRAME_COLOR;
    ctx.strokeRect(1, 1, w - 2, h - 2);
    ctx.restore();
  }
}

/** The scene's heads-up lines around the canvas centre, as they show now. */
function layoutSceneHud(ctx: DrawContext, w: number, h: number, scene: OverlayScene): HudLine[] {
  return scene.hud.length > 0 ? layoutHud(ctx, scene.hud, Math.floor(w / 2), Math.floor(h / 2)) : [];
}

/** A rectangle of device pixels on the overlay's canvas. */
export interface PixelBox {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

/** Room beyond a crosshair's reach or a text's ink for antialiased edges and rounding. */
const EDGE_ROOM = 4;

/**
 * The part of a w × h canvas a scene paints on, undefined when it paints nothing: around
 * the centre as far as the crosshair and its blur reach, and around the ink of the
 * heads-up lines laid out for it; the whole canvas for the move-mode frame, or for
 * heads-up items whose lines are not given or whose ink the canvas cannot measure.
 */
export function paintedBox(
  scene: OverlayScene,
  w: number,
  h: number,
  hud?: readonly HudLine[],
): PixelBox | undefined {
  const whole = { x: 0, y: 0, w, h };
  if (scene.moveMode) return whole;
  let box: PixelBox | undefined;
  if (scene.hud.some((item) => item.enabled)) {
    if (!hud) return whole;
    for (const { ink } of hud) {
      if (!ink) return whole;
      box = unionBox(box, pixelsCovering(ink, w, h));
    }
  }
  return unionBox(box, crosshairBox(scene, w, h));
}

/** The whole pixels of a w × h canvas covering `span` with the edge room around it. */
function pixelsCovering(span: InkBox, w: number, h: number): PixelBox | undefined {
  const left = Math.max(0, Math.floor(span.left - EDGE_ROOM));
  const top = Math.max(0, Math.floor(span.top - EDGE_ROOM));
  const right = Math.min(w, Math.ceil(span.right + EDGE_ROOM));
  const bottom = Math.min(h, Math.ceil(span.bottom + EDGE_ROOM));
  return right > left && bottom > top ? { x: left, y: top, w: right - left, h: bottom - top } : undefined;
}

function crosshairBox(scene: OverlayScene, w: number, h: number): PixelBox | undefined {
  if (!scene.target) return undefined;
  const { poses, adjust } = scene.target;
  const reach = crosshairExtent(poses, adjust);
  if (reach <= 0) return undefined;
  // The reach counts twice a blur; a Gaussian edge fades out by three times.
  let blur = 0;
  for (const pose of poses) {
    if (pose.visible) blur = Math.max(blur, pose.fill.blur, pose.outline.enabled ? pose.outline.blur : 0);
  }
  const r = reach + blur * Math.max(1, adjust.scale);
  const cx = Math.floor(w / 2);
  const cy = Math.floor(h / 2);
  return pixelsCovering({ left: cx - r, top: cy - r, right: cx + r + 1, bottom: cy + r + 1 }, w, h);
}

function unionBox(a: PixelBox | undefined, b: PixelBox | undefined): PixelBox | undefined {
  if (!a || !b) return a ?? b;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/** What a frame painted, and the part of it its heads-up lines painted. */
export interface PaintedArea extends PixelBox {
  readonly hud: PixelBox | undefined;
}

/**
 * Paints a scene over the frame before, touching only the pixels either of them painted,
 * so the window repaints only what changed; where only the heads-up text changed, only
 * the pixels of the text before and now. `before` is what this returned for that frame
 * (undefined for a fresh canvas); returns what this frame painted.
 */
export function repaintOverlayScene(
  ctx: DrawContext,
  w: number,
  h: number,
  scene: OverlayScene,
  before: PaintedArea | undefined,
  sprites?: SpriteCache,
  pictures?: PictureUse,
): PaintedArea | undefined {
  const hud = layoutSceneHud(ctx, w, h, scene);
  const painted = paintedBox(scene, w, h, hud);
  const hudPainted = paintedBox({ ...scene, target: undefined }, w, h, hud);
  const onlyText = scene.onlyHudChanged === true && before !== undefined;
  const damage = onlyText ? unionBox(before.hud, hudPainted) : unionBox(before, painted);
  if (damage) {
    ctx.clearRect(damage.x, damage.y, damage.w, damage.h);
    ctx.save();
    ctx.beginPath();
    ctx.rect(damage.x, damage.y, damage.w, damage.h);
    ctx.clip();
  }
  // Without damage, a frame of the text alone has nothing to change; any other paints
  // on a canvas that holds nothing.
  if (damage || !onlyText) drawOverlayScene(ctx, w, h, scene, sprites, hud, pictures);
  if (damage) ctx.restore();
  return painted && { ...painted, hud: hudPainted };
}
