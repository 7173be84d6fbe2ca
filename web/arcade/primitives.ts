import { glyphsOf, PIXEL_FONTS, type FontName, type Glyph } from "./pixelFonts";

/** What the arcade draws on: the parts of a 2-D canvas context it uses. */
export interface ArcadeSurface {
  fillStyle: string | CanvasGradient | CanvasPattern;
  globalAlpha: number;
  fillRect(x: number, y: number, w: number, h: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  save(): void;
  restore(): void;
  beginPath(): void;
  rect(x: number, y: number, w: number, h: number): void;
  clip(): void;
  translate(x: number, y: number): void;
  drawImage(image: CanvasImageSource, x: number, y: number): void;
}

const DEFAULT_ACCENT = "#ff4f6d";

const BASE_PALETTE = {
  bg: "#0d1517",
  field: "#081012",
  line: "#18282b",
  line2: "#24383b",
  dim: "#4a6568",
  mid: "#8aa3a5",
  text: "#e6efed",
  violet: "#a68bff",
  white: "#f7fbfa",
  accent: DEFAULT_ACCENT,
  accentDim: "#6b2734",
  teal: "#3ad6b4",
  gold: "#ffcb5c",
  orange: "#ff8f4a",
  blue: "#5ea9ff",
  red: "#ff5a5f",
} as const;

export type PaletteName = keyof typeof BASE_PALETTE;
export type Palette = Readonly<Record<PaletteName, string>>;

/** The colours of every arcade drawing; the accent follows the page (`applyArcadeAccent`). */
export let ARCADE_PALETTE: Palette = BASE_PALETTE;

/**
 * Takes the page's accent into the palette. `parse` turns a CSS colour into what the
 * drawing surface makes of it (its fillStyle after assignment), or undefined when it
 * refuses it; anything that does not come back as three channel numbers keeps the
 * default accent.
 */
export function applyArcadeAccent(cssColor: string, parse: (color: string) => string | undefined): Palette {
  const accent = normaliseColor(cssColor.trim(), parse) ?? DEFAULT_ACCENT;
  ARCADE_PALETTE = { ...BASE_PALETTE, accent, accentDim: mix(accent, BASE_PALETTE.bg, 0.6) };
  return ARCADE_PALETTE;
}

function normaliseColor(color: string, parse: (color: string) => string | undefined): string | undefined {
  if (!color) return undefined;
  const parsed = parse(color);
  if (parsed === undefined) return undefined;
  const hex = /^#([0-9a-f]{6})$/i.exec(parsed);
  if (hex) return `#${hex[1]!.toLowerCase()}`;
  const numbers = parsed.match(/-?\d+(\.\d+)?/g);
  if (!numbers || numbers.length < 3) return undefined;
  return toHex(numbers.slice(0, 3).map(Number) as [number, number, number]);
}

function toHex(channels: readonly [number, number, number]): string {
  return `#${channels
    .map((c) => Math.min(255, Math.max(0, Math.round(c))).toString(16).padStart(2, "0"))
    .join("")}`;
}

function channelsOf(color: string): [number, number, number] {
  const value = parseInt(color.slice(1, 7), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function mixChannels(a: string, b: string, f: number): string {
  const from = channelsOf(a);
  const to = channelsOf(b);
  return toHex([0, 1, 2].map((i) => from[i]! + (to[i]! - from[i]!) * f) as [number, number, number]);
}

// Drawings mix the same colours every frame; each mix is kept, by its colours and then
// its fraction. Cleared when full, since a fraction can be anything.
const MAX_MIXES = 1024;
const mixes = new Map<string, Map<string, Map<number, string>>>();
let mixCount = 0;

/** Each channel of `a` moved the fraction `f` toward `b`; both "#rrggbb". */
export function mix(a: string, b: string, f: number): string {
  let towardB = mixes.get(a)?.get(b);
  const kept = towardB?.get(f);
  if (kept !== undefined) return kept;
  const mixed = mixChannels(a, b, f);
  if (mixCount >= MAX_MIXES) {
    mixes.clear();
    mixCount = 0;
    towardB = undefined;
  }
  if (!towardB) {
    let fromA = mixes.get(a);
    if (!fromA) mixes.set(a, (fromA = new Map()));
    fromA.set(b, (towardB = new Map()));
  }
  towardB.set(f, mixed);
  mixCount += 1;
  return mixed;
}

// ---- rectangles, frames, sprites ------------------------------------------------

// Whatever runs every frame loops by index and reuses its objects: wherever a frame's
// code is not compiled (yet), each for-of makes an iterator and each literal a new
// object, and that garbage piles up at 60 frames a second.

export function fillRect(s: ArcadeSurface, x: number, y: number, w: number, h: number, color: string): void {
  s.fillStyle = color;
  s.fillRect(Math.round(x), Math.round(y), Math.round(w), Math.round(h));
}

/** The one-pixel outline of the rectangle, its corners drawn once. */
export function frame(s: ArcadeSurface, x: number, y: number, w: number, h: number, color: string): void {
  fillRect(s, x, y, w, 1, color);
  if (h > 1) fillRect(s, x, y + h - 1, w, 1, color);
  if (h > 2) {
    fillRect(s, x, y + 1, 1, h - 2, color);
    if (w > 1) fillRect(s, x + w - 1, y + 1, 1, h - 2, color);
  }
}

/** Rows of characters, one a pixel; characters without a colour are transparent. */
export function drawSprite(
  s: ArcadeSurface,
  rows: readonly string[],
  x: number,
  y: number,
  colors: Readonly<Record<string, string>>,
): void {
  const left = Math.round(x);
  const top = Math.round(y);
  for (let r = 0; r < rows.length; r++) {
    const row = rows[r]!;
    for (let c = 0; c < row.length; ) {
      const char = row[c]!;
      let end = c + 1;
      while (row[end] === char) end++;
      const color = colors[char];
      if (color) fillRect(s, left + c, top + r, end - c, 1, color);
      c = end;
    }
  }
}

/**
 * A small fixed picture, made once and drawn often. Drawn as a bitmap where the page
 * can make one, else run by run.
 */
export class PixelImage {
  private bitmap: CanvasImageSource | null | undefined;
  private readonly runs: readonly { x: number; y: number; length: number; color: string }[];

  /** `pixels` row by row, undefined for transparent. */
  constructor(
    readonly width: number,
    readonly height: number,
    pixels: readonly (string | undefined)[],
  ) {
    const runs: { x: number; y: number; length: number; color: string }[] = [];
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; ) {
        const color = pixels[y * width + x];
        let end = x + 1;
        while (end < width && pixels[y * width + end] === color) end++;
        if (color) runs.push({ x, y, length: end - x, color });
        x = end;
      }
    }
    this.runs = runs;
  }

  draw(s: ArcadeSurface, x: number, y: number): void {
    const left = Math.round(x);
    const top = Math.round(y);
    if (this.bitmap === undefined) this.bitmap = this.makeBitmap();
    if (this.bitmap) {
      s.drawImage(this.bitmap, left, top);
      return;
    }
    for (let i = 0; i < this.runs.length; i++) {
      const run = this.runs[i]!;
      fillRect(s, left + run.x, top + run.y, run.length, 1, run.color);
    }
  }

  private makeBitmap(): CanvasImageSource | null {
    if (typeof OffscreenCanvas === "undefined") return null;
    const canvas = new OffscreenCanvas(Math.max(1, this.width), Math.max(1, this.height));
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    for (const run of this.runs) fillRect(ctx, run.x, run.y, run.length, 1, run.color);
    return canvas;
  }
}

// ---- text -------------------------------------------------------------------

export type TextAlign = "left" | "center" | "right";

export interface TextOptions {
  readonly font?: FontName;
  readonly scale?: number;
  readonly align?: TextAlign;
}

const PLAIN_TEXT: TextOptions = {};

const wholeScale = (scale: number | undefined) => Math.max(1, Math.floor(scale ?? 1) || 1);

interface TextLayout {
  readonly glyphs: readonly Glyph[];
  /** Width at scale 1. */
  readonly width: number;
}

// The same few texts are drawn every frame; laying them out once keeps the frames from
// making garbage. Cleared when full, so changing texts (scores) cannot grow it for ever.
const MAX_LAYOUTS = 512;
const layouts: Readonly<Record<FontName, Map<string, TextLayout>>> = { big: new Map(), small: new Map() };

function layoutOf(text: string, font: FontName): TextLayout {
  const kept = layouts[font];
  let layout = kept.get(text);
  if (!layout) {
    const glyphs = glyphsOf(text, PIXEL_FONTS[font]);
    const width = glyphs.length === 0 ? 0 : glyphs.reduce((sum, glyph) => sum + glyph.width, glyphs.length - 1);
    layout = { glyphs, width };
    if (kept.size >= MAX_LAYOUTS) kept.clear();
    kept.set(text, layout);
  }
  return layout;
}

export function textWidth(text: string, font: FontName = "big", scale = 1): number {
  return layoutOf(text, font).width * wholeScale(scale);
}

/** Draws the text with its top at `y`; returns its width. */
export function drawText(
  s: ArcadeSurface,
  text: string,
  x: number,
  y: number,
  color: string,
  options: TextOptions = PLAIN_TEXT,
): number {
  const scale = wholeScale(options.scale);
  const { glyphs, width: unscaled } = layoutOf(text, options.font ?? "big");
  const width = unscaled * scale;
  let left = Math.round(x);
  if (options.align === "center") left = Math.round(x - width / 2);
  else if (options.align === "right") left = Math.round(x - width);
  const top = Math.round(y);
  s.fillStyle = color;
  for (let g = 0; g < glyphs.length; g++) {
    const glyph = glyphs[g]!;
    for (let r = 0; r < glyph.runs.length; r++) {
      const run = glyph.runs[r]!;
      s.fillRect(left + run.x * scale, top + run.row * scale, run.length * scale, scale);
    }
    left += (glyph.width + 1) * scale;
  }
  return width;
}

// ---- timing, numbers, randomness ------------------------------------------------

/** On for the first half of every 1/rate seconds. */
export function blink(t: number, rate = 2): boolean {
  return Math.floor(t * rate * 2) % 2 === 0;
}

/** From low to high and back at `speed` per second. */
export function pingPong(t: number, speed: number, low: number, high: number): number {
  const span = high - low;
  if (span <= 0) return low;
  const m = positiveModulo(t * speed, 2 * span);
  return m < span ? low + m : low + 2 * span - m;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export function positiveModulo(value: number, modulus: number): number {
  return ((value % modulus) + modulus) % modulus;
}

export type RandomSource = () => number;

/** The mulberry32 generator: the same sequence in [0, 1) for the same 32-bit seed. */
export function seededRandom(seed: number): RandomSource {
  let state = seed | 0;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A well-spread number in [0, 1) for a whole number. */
export function hashUnit(i: number): number {
  let h = Math.imul((i ^ 0x9e3779b9) >>> 0, 0x85ebca6b) >>> 0;
  h = (h ^ (h >>> 13)) >>> 0;
  h = Math.imul(h, 0xc2b2ae35) >>> 0;
  h = (h ^ (h >>> 16)) >>> 0;
  return h / 4294967296;
}

// ---- particles -----------------------------------------------------------------

export interface Particle {
  readonly x: number;
  readonly y: number;
  readonly vx: number;
  readonly vy: number;
  readonly life: number;
  readonly maxLife: number;
  readonly color: string;
}

/** `count` more particles bursting from (x, y); colour k of the list for particle k. */
export function spawnParticles(
  particles: readonly Particle[],
  x: number,
  y: number,
  count: number,
  colors: readonly string[],
  speed: number,
  random: RandomSource,
): Particle[] {
  const next = [...particles];
  for (let k = 0; k < count; k++) {
    const angle = random() * Math.PI * 2;
    const v = speed * (0.35 + 0.65 * random());
    const life = 0.25 + 0.45 * random();
    next.push({
      x,
      y,
      vx: Math.cos(angle) * v,
      vy: Math.sin(angle) * v,
      life,
      maxLife: life,
      color: colors[k % colors.length]!,
    });
  }
  return next;
}

export function stepParticles(particles: readonly Particle[], dt: number, gravity: number): readonly Particle[] {
  if (particles.length === 0) return particles;
  const next: Particle[] = [];
  for (const p of particles) {
    const life = p.life - dt;
    if (life <= 0) continue;
    const vy = p.vy + gravity * dt;
    next.push({ ...p, life, vy, x: p.x + p.vx * dt, y: p.y + vy * dt });
  }
  return next;
}

export function drawParticles(s: ArcadeSurface, particles: readonly Particle[]): void {
  for (let i = 0; i < particles.length; i++) {
    const p = particles[i]!;
    s.globalAlpha = p.life > 0.4 * p.maxLife ? 1 : 0.55;
    fillRect(s, p.x, p.y, 1, 1, p.color);
  }
  s.globalAlpha = 1;
}
