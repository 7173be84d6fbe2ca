/**
 * Ready-drawn sprites of one drawn crosshair, kept from frame to frame under keys that
 * name everything that decides their pixels. A frame uses the sprites it needs; those it
 * did not use are freed when it ends, so a crosshair that is no longer shown holds no
 * sprites, and sprites and spare surfaces together never exceed a budget of pixels.
 *
 * A sprite is only made for a key that was drawn directly in the frame before, so a
 * drawing that changes on every frame (a moving layer) never goes through a sprite and
 * a crosshair drawn once and left alone keeps none. Making a surface costs more than
 * drawing most shapes (a few tenths of a millisecond), so a frame makes at most a few
 * sprites, reusing the surfaces of freed ones of the same size where it can: a crosshair
 * that starts to animate gets its sprites over its first frames instead of stalling one.
 */

import { releaseCanvas } from "./canvasRelease";

/** What a sprite is painted on and drawn from; an `OffscreenCanvas` where there is one. */
export interface SpriteSurface {
  width: number;
  height: number;
  getContext(kind: "2d", options?: { willReadFrequently?: boolean }): unknown;
}

export interface SpriteCacheOptions {
  /** The most pixels of sprites and spare surfaces kept at once. */
  readonly maxPixels?: number;
  /** The most sprites a frame makes. */
  readonly newPerFrame?: number;
  /** A surface of w × h pixels, or undefined where none can be made (then nothing is kept). */
  readonly createSurface?: (w: number, h: number) => SpriteSurface | undefined;
  /**
   * Whether blurred calls whose colour turns are laid from masks; absent: where the
   * engine lays a mask with the pixels it paints the blurred call with (tried once).
   */
  readonly masks?: boolean;
}

/** 4 Mpx, 16 MiB: every layer of a 24-layer crosshair in a 512-pixel window several times over. */
export const DEFAULT_SPRITE_PIXELS = 1 << 22;
export const DEFAULT_NEW_SPRITES_PER_FRAME = 2;

interface Surface {
  readonly canvas: SpriteSurface;
  /** Its 2-D context. */
  readonly ctx: unknown;
  /** For a spare surface: the frame that freed its sprite. */
  freedIn?: number;
}

/** Spare surfaces not reused within this many frames are released. */
const SPARE_FRAMES = 60;

interface Entry {
  readonly surface: Surface;
  usedIn: number;
}

function offscreenSurface(w: number, h: number): SpriteSurface | undefined {
  return typeof OffscreenCanvas === "undefined" ? undefined : new OffscreenCanvas(w, h);
}

const sizeOf = ({ canvas }: Surface) => canvas.width * canvas.height;
const sizeKey = (w: number, h: number) => `${w}x${h}`;

export class SpriteCache {
  private readonly entries = new Map<string, Entry>();
  /** Surfaces of freed sprites by size, to paint new sprites of that size on. */
  private readonly spare = new Map<string, Surface[]>();
  private readonly maxPixels: number;
  private readonly newPerFrame: number;
  private readonly createSurface: (w: number, h: number) => SpriteSurface | undefined;
  readonly masks: boolean | undefined;
  private frame = 0;
  private madeThisFrame = 0;
  private kept = 0;
  private spared = 0;
  /** Keys drawn directly in the last frame, and in this one. */
  private drawnBefore = new Set<string>();
  private drawnNow = new Set<string>();

  constructor(options: SpriteCacheOptions = {}) {
    this.maxPixels = options.maxPixels ?? DEFAULT_SPRITE_PIXELS;
    this.newPerFrame = options.newPerFrame ?? DEFAULT_NEW_SPRITES_PER_FRAME;
    this.createSurface = options.createSurface ?? offscreenSurface;
    this.masks = options.masks;
  }

  /** Pixels of the sprites kept. */
  get pixels(): number {
    return this.kept;
  }

  /** Pixels of the sprites and of the spare surfaces kept. */
  get allPixels(): number {
    return this.kept + this.spared;
  }

  get size(): number {
    return this.entries.size;
  }

  /** Starts a frame; sprites not used from here to `endFrame` are freed then. */
  beginFrame(): void {
    this.frame++;
    this.madeThisFrame = 0;
  }

  /**
   * The sprite for a key: the kept one, or a new one painted by `paint` (with the
   * surface's context, on a clear w × h surface) when the key was drawn directly in the
   * frame before (or the caller knows it was: `drawnBefore`) and the frame and the budget
   * allow. Undefined: the caller draws directly.
   */
  sprite<Context>(
    key: string,
    w: number,
    h: number,
    paint: (ctx: Context) => void,
    drawnBefore = false,
  ): SpriteSurface | undefined {
    const kept = this.entries.get(key);
    if (kept) {
      kept.usedIn = this.frame;
      return kept.surface.canvas;
    }
    const surface =
      (drawnBefore || this.drawnBefore.has(key)) && this.madeThisFrame < this.newPerFrame
        ? this.surfaceFor(w, h)
        : undefined;
    if (!surface) {
      this.drawnNow.add(key);
      return undefined;
    }
    this.madeThisFrame++;
    paint(surface.ctx as Context);
    this.entries.set(key, { surface, usedIn: this.frame });
    this.kept += w * h;
    return surface.canvas;
  }

  /** Ends the frame: frees every sprite it did not use, and spare surfaces long unused. */
  endFrame(): void {
    for (const [size, surfaces] of this.spare) {
      const stale = surfaces.filter((surface) => this.frame - surface.freedIn! > SPARE_FRAMES);
      stale.forEach((surface) => this.dropSpare(surface));
      if (stale.length === surfaces.length) this.spare.delete(size);
      else if (stale.length > 0) this.spare.set(size, surfaces.slice(stale.length));
    }
    for (const [key, entry] of this.entries) {
      if (entry.usedIn === this.frame) continue;
      this.entries.delete(key);
      this.kept -= sizeOf(entry.surface);
      const { width, height } = entry.surface.canvas;
      entry.surface.freedIn = this.frame;
      this.spare.set(sizeKey(width, height), [...(this.spare.get(sizeKey(width, height)) ?? []), entry.surface]);
      this.spared += sizeOf(entry.surface);
    }
    this.drawnBefore = this.drawnNow;
    this.drawnNow = new Set();
  }

  /**
   * Frees the spare surfaces, kept only to paint the sprites of coming frames on: call it
   * when no frame follows for a while (an animation has come to rest).
   */
  releaseSpare(): void {
    for (const surfaces of this.spare.values()) surfaces.forEach((surface) => this.dropSpare(surface));
    this.spare.clear();
  }

  /** Frees every sprite and spare surface and forgets what was drawn. */
  clear(): void {
    for (const entry of this.entries.values()) releaseCanvas(entry.surface.canvas);
    for (const surfaces of this.spare.values()) surfaces.forEach((surface) => releaseCanvas(surface.canvas));
    this.entries.clear();
    this.spare.clear();
    this.kept = 0;
    this.spared = 0;
    this.drawnBefore.clear();
    this.drawnNow.clear();
  }

  private dropSpare(surface: Surface): void {
    this.spared -= sizeOf(surface);
    releaseCanvas(surface.canvas);
  }

  /** A clear w × h surface: a spare one, or a new one while the budget allows. */
  private surfaceFor(w: number, h: number): Surface | undefined {
    const spares = this.spare.get(sizeKey(w, h));
    const reused = spares?.pop();
    if (spares?.length === 0) this.spare.delete(sizeKey(w, h));
    if (reused) {
      this.spared -= w * h;
      delete reused.freedIn;
      const ctx = reused.ctx as CanvasRenderingContext2D;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, w, h);
      return reused;
    }
    // Spare surfaces of other sizes make room first.
    for (const [size, surfaces] of this.spare) {
      if (this.kept + this.spared + w * h <= this.maxPixels) break;
      surfaces.forEach((surface) => this.dropSpare(surface));
      this.spare.delete(size);
    }
    if (this.kept + this.spared + w * h > this.maxPixels) return undefined;
    const canvas = this.createSurface(w, h);
    // Painted in memory, as the canvas they are copied onto (see the overlay's), so
    // that both rasterise shapes alike.
    const ctx = canvas?.getContext("2d", { willReadFrequently: true });
    return canvas && ctx ? { canvas, ctx } : undefined;
  }
}
