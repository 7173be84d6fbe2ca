/** Colour channels 0..255. */
export type Rgb = readonly [number, number, number];

const WHITE: Rgb = [255, 255, 255];
/** What a colourless layer turns into before its rainbow turns the hue. */
const RAINBOW_START: Rgb = [255, 40, 40];
const HEX = /^#?([0-9a-f]{6})$/i;

/** Six hex digits with an optional "#"; anything else reads as white. */
function readRgb(text: string): Rgb {
  const match = HEX.exec(typeof text === "string" ? text.trim() : "");
  if (!match) return WHITE;
  const value = parseInt(match[1]!, 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function turnHue([r, g, b]: Rgb, shift: number): Rgb {
  const red = r / 255;
  const green = g / 255;
  const blue = b / 255;
  const max = Math.max(red, green, blue);
  const min = Math.min(red, green, blue);
  const lightness = (max + min) / 2;
  const delta = max - min;
  if (delta === 0) return [r, g, b];
  const saturation = delta / (1 - Math.abs(2 * lightness - 1));
  let hue: number;
  if (max === red) hue = ((green - blue) / delta) % 6;
  else if (max === green) hue = (blue - red) / delta + 2;
  else hue = (red - green) / delta + 4;
  hue = (((hue * 60 + shift) % 360) + 360) % 360;
  const chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const x = chroma * (1 - Math.abs(((hue / 60) % 2) - 1));
  const m = lightness - chroma / 2;
  const sector = Math.floor(hue / 60);
  const [r1, g1, b1] = (
    [
      [chroma, x, 0],
      [x, chroma, 0],
      [0, chroma, x],
      [0, x, chroma],
      [x, 0, chroma],
      [chroma, 0, x],
    ] as const
  )[sector]!;
  return [(r1 + m) * 255, (g1 + m) * 255, (b1 + m) * 255];
}

/**
 * The colour multiplied by the tint, as whole channels. With `rainbow` the hue is
 * turned by `hue` degrees; greys start from red so that they turn too.
 */
export function tintedRgb(color: string, tint: string, hue = 0, rainbow = false): Rgb {
  let rgb = readRgb(color);
  if (rainbow) {
    if (Math.max(...rgb) - Math.min(...rgb) < 40) rgb = RAINBOW_START;
    if (hue !== 0) rgb = turnHue(rgb, hue);
  }
  const tinted = readRgb(tint);
  const channel = (i: 0 | 1 | 2) => Math.round((rgb[i] * tinted[i]) / 255);
  return [channel(0), channel(1), channel(2)];
}

/** "rgba(r,g,b,a)" with alpha clamped to 0..1 (0 when it is not a number). */
export function rgbaText([r, g, b]: Rgb, alpha: number): string {
  const a = Number.isFinite(alpha) ? Math.min(1, Math.max(0, alpha)) : 0;
  return `rgba(${r},${g},${b},${a})`;
}

/** `tintedRgb` with alpha, as "rgba(r,g,b,a)". */
export function tintedColor(
  color: string,
  tint: string,
  alpha: number,
  hue = 0,
  rainbow = false,
): string {
  return rgbaText(tintedRgb(color, tint, hue, rainbow), alpha);
}
