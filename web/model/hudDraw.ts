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

/** One heads-up line as it is drawn: its text, font and place on the canvas. */
export interface HudLine {
  readonly text: string;
  readonly font: string;
  readonly align: CanvasTextAlign;
  readonly baseline: CanvasTextBaseline;
  readonly x: number;
  readonly y: number;
  readonly alpha: number;
  /** The outline's line width, 0 without one. */
  readonly outlineWidth: number;
  readonly color: string;
  /** Where its ink falls, undefined where the canvas cannot say. */
  readonly ink: InkBox | undefined;
}

/** Canvas pixels from left to right and top to bottom. */
export interface InkBox {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

/** Where a text drawn at (x, y) with the context's font, alignment and baseline leaves ink. */
function inkOf(metrics: TextMetrics, x: number, y: number, outlineWidth: number): InkBox | undefined {
  const { actualBoundingBoxLeft: left, actualBoundingBoxRight: right } = metrics;
  const { actualBoundingBoxAscent: ascent, actualBoundingBoxDescent: descent } = metrics;
  if (![left, right, ascent, descent].every(Number.isFinite)) return undefined;
  const stroke = outlineWidth / 2;
  return { left: x - left - stroke, top: y - ascent - stroke, right: x + right + stroke, bottom: y + descent + stroke };
}

/**
 * Lays out the enabled items around the canvas point (cx, cy). Items of one side stack
 * outward in list order; a text too wide for its room shrinks, down to 6 pixels.
 */
export function layoutHud(
  ctx: HudContext,
  items: readonly HudItem[],
  cx: number,
  cy: number,
  scale = 1,
  now: number = Date.now(),
): HudLine[] {
  const f = scale;
  const offsets: Record<HudSide, number> = { below: 0, above: 0, left: 0, right: 0 };
  const lines: HudLine[] = [];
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
    const outlineWidth = item.outline ? Math.max(2, 0.2 * size) : 0;
    lines.push({
      text,
      font: ctx.font,
      align: ctx.textAlign,
      baseline: ctx.textBaseline,
      x,
      y,
      alpha: Math.min(1, Math.max(0, item.opacity)),
      outlineWidth,
      color: item.color,
      ink: inkOf(ctx.measureText(text), x, y, outlineWidth),
    });
  }
  ctx.restore();
  return lines;
}

/** Draws laid-out heads-up lines. */
export function paintHud(ctx: HudContext, lines: readonly HudLine[]): void {
  if (lines.length === 0) return;
  ctx.save();
  for (const line of lines) {
    ctx.font = line.font;
    ctx.textAlign = line.align;
    ctx.textBaseline = line.baseline;
    ctx.globalAlpha = line.alpha;
    if (line.outlineWidth > 0) {
      ctx.lineJoin = "round";
      ctx.lineWidth = line.outlineWidth;
      ctx.strokeStyle = OUTLINE_COLOR;
      ctx.strokeText(line.text, line.x, line.y);
    }
    ctx.fillStyle = line.color;
    ctx.fillText(line.text, line.x, line.y);
  }
  ctx.restore();
}

/** Draws the enabled items around the canvas point (cx, cy), as `layoutHud` places them. */
export function drawHud(
  ctx: HudContext,
  items: readonly HudItem[],
  cx: number,
  cy: number,
  scale = 1,
  now: number = Date.now(),
): void {
  paintHud(ctx, layoutHud(ctx, items, cx, cy, scale, now));
}
