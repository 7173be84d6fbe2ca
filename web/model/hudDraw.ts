import { hudText, type HudItem, type HudSide } from "./hud";

/** The part of a 2-D canvas context the heads-up items use. */
export type HudContext = Pick<
  CanvasRenderingContext2D,
  | "save"
  | "restore"
  | "measureText"
  | "fillText"
  | "strokeText"
  | "font"
  | "textAlign"
  | "textBaseline"
  | "globalAlpha"
  | "lineJoin"
  | "lineWidth"
  | "strokeStyle"
  | "fillStyle"
> & { readonly canvas: { readonly width: number } };

const FONT_FAMILY = '"Segoe UI Variable Text", "Segoe UI", system-ui, sans-serif';
const OUTLINE_COLOR = "rgba(0,0,0,0.9)";

function fontText(bold: boolean, size: number): string {
  return `${bold ? 700 : 500} ${size}px ${FONT_FAMILY}`;
}

/**
 * Draws the enabled items around the canvas point (cx, cy). Items of one side stack
 * outward in list order; a text too wide for its room shrinks, down to 6 pixels.
 */
export function drawHud(
  ctx: HudContext,
  items: readonly HudItem[],
  cx: number,
  cy: number,
  scale = 1,
  now: number = Date.now(),
): void {
  const f = scale;
  const offsets: Record<HudSide, number> = { below: 0, above: 0, left: 0, right: 0 };
  ctx.save();
  for (const item of items) {
    if (!item.enabled) continue;
    const text = hudText(item, now);
    if (text === "") continue;

    let size = item.size * f;
    ctx.font = fontText(item.bold, size);
    const distance = item.distance * f;
    const vertical = item.side === "below" || item.side === "above";
    const room = vertical ? ctx.canvas.width - 8 * f : cx - distance - 4 * f;
    const width = ctx.measureText(text).width;
    if (width > room && room > 0) {
      size = Math.max(6 * f, (size * room) / width);
      ctx.font = fontText(item.bold, size);
    }
    const lineHeight = size * 1.25;

    let x: number;
    let y: number;
    const side = item.side;
    if (vertical) {
      // Above and below grow away from the crosshair, each from its own distance.
      const e = Math.max(distance, offsets[side]);
      offsets[side] = e + lineHeight;
      ctx.textAlign = "center";
      ctx.textBaseline = side === "below" ? "top" : "bottom";
      x = cx;
      y = side === "below" ? cy + e : cy - e;
    } else {
      // Beside the crosshair the first item sits on its line and later ones stack downward.
      ctx.textAlign = side === "left" ? "right" : "left";
      ctx.textBaseline = "middle";
      x = side === "left" ? cx - distance : cx + distance;
      y = cy + offsets[side];
      offsets[side] += lineHeight;
    }

    ctx.globalAlpha = Math.min(1, Math.max(0, item.opacity));
    if (item.outline) {
      ctx.lineJoin = "round";
      ctx.lineWidth = Math.max(2, 0.2 * size);
      ctx.strokeStyle = OUTLINE_COLOR;
      ctx.strokeText(text, x, y);
    }
    ctx.fillStyle = item.color;
    ctx.fillText(text, x, y);
  }
  ctx.restore();
}
