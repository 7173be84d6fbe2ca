import { decompressFrame, type ParsedGif } from "gifuct-js";

/*
 * Composing the frames of a GIF in script, for engines without a native decoder of
 * animation frames, and how many frames of an animation are kept at what size.
 */

/** The most frames decoded from one animated picture. */
export const MAX_FRAMES = 240;
/**
 * Decoded frame pixels kept per picture. A small file can hold hundreds of large
 * frames; beyond this the frames are kept smaller (and drawn stretched).
 */
export const MAX_PICTURE_PIXELS = 64 * 1024 * 1024;
/** The largest frame rectangle the script decoder is given: it allocates per pixel of it. */
const MAX_FRAME_RECT = 4096 * 4096;

/** RGBA pixels, four bytes per pixel, row by row. */
export interface Pixels {
  readonly data: Uint8ClampedArray<ArrayBuffer>;
  readonly width: number;
  readonly height: number;
}

/** How many frames of a picture are kept, and at what size. */
export interface FramePlan {
  readonly count: number;
  readonly width: number;
  readonly height: number;
}

/**
 * The frames to decode of a picture with `frameCount` frames of w × h pixels, or
 * undefined when it stays a still picture. Frames beyond the limit are dropped; the
 * rest are kept smaller when together they would exceed the pixel budget.
 */
export function planFrames(frameCount: number, w: number, h: number): FramePlan | undefined {
  const count = Math.min(frameCount, MAX_FRAMES);
  const pixels = w * h;
  // One frame over the budget would already need a buffer of that size to compose.
  if (count < 2 || !(pixels > 0) || pixels > MAX_PICTURE_PIXELS) return undefined;
  const scale = Math.min(1, Math.sqrt(MAX_PICTURE_PIXELS / (count * pixels)));
  return {
    count,
    width: Math.max(1, Math.floor(w * scale)),
    height: Math.max(1, Math.floor(h * scale)),
  };
}

/** A frame's display time: missing, zero and implausibly short times count as 100 ms. */
export function frameDuration(ms: number | null | undefined): number {
  return ms === null || ms === undefined || !(ms >= 20) ? 100 : ms;
}

type GifImageFrame = Parameters<typeof decompressFrame>[0];

export function isImageFrame(frame: ParsedGif["frames"][number]): frame is GifImageFrame {
  return "image" in frame;
}

interface Rect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/**
 * The composed frames of a GIF, as browsers show them: each frame drawn over what the
 * previous one's disposal left. Frames are composed straight at the plan's size, never
 * at the full canvas, into one buffer that every step yields again: the consumer copies
 * what it keeps before it asks for the next frame.
 */
export function* composeGifFrames(
  gif: ParsedGif,
  plan: FramePlan,
): Generator<{ pixels: Pixels; ms: number | undefined }> {
  const { width, height } = plan;
  const scaleX = width / Math.max(1, gif.lsd.width);
  const scaleY = height / Math.max(1, gif.lsd.height);
  const screen = new Uint8ClampedArray(width * height * 4);
  const pixels: Pixels = { data: screen, width, height };
  // The picture under a frame that restores it, allocated once for the whole animation.
  let saved: Uint8ClampedArray | undefined;
  let restore = false;
  let clearRect: Rect | undefined;
  let produced = 0;
  for (const frame of gif.frames) {
    if (produced >= plan.count) return;
    if (!isImageFrame(frame)) continue;
    const { descriptor } = frame.image;
    if (descriptor.width * descriptor.height > MAX_FRAME_RECT) throw new Error("frame too large");
    if (restore) screen.set(saved!);
    if (clearRect) fillRect(screen, width, height, clearRect);
    const disposal = frame.gce?.extras.disposal ?? 0;
    restore = disposal === 3;
    if (restore) {
      saved ??= new Uint8ClampedArray(screen.length);
      saved.set(screen);
    }
    const decoded = decompressFrame(frame, gif.gct, false);
    const target = scaledRect(decoded.dims, scaleX, scaleY);
    blit(screen, width, height, decoded, target, scaleX, scaleY);
    clearRect = disposal === 2 ? target : undefined;
    produced++;
    yield { pixels, ms: frame.gce ? decoded.delay : undefined };
  }
}

/** The rectangle on the composed canvas that a frame's rectangle covers. */
function scaledRect(dims: Rect, scaleX: number, scaleY: number): Rect {
  const left = Math.floor(dims.left * scaleX);
  const top = Math.floor(dims.top * scaleY);
  return {
    left,
    top,
    width: Math.ceil((dims.left + dims.width) * scaleX) - left,
    height: Math.ceil((dims.top + dims.height) * scaleY) - top,
  };
}

function fillRect(screen: Uint8ClampedArray, width: number, height: number, rect: Rect): void {
  const x1 = Math.min(width, rect.left + rect.width);
  const y1 = Math.min(height, rect.top + rect.height);
  for (let y = Math.max(0, rect.top); y < y1; y++) {
    screen.fill(0, (y * width + Math.max(0, rect.left)) * 4, (y * width + x1) * 4);
  }
}

/** Draws a frame's palette pixels on the canvas, each canvas pixel taking the nearest frame pixel. */
function blit(
  screen: Uint8ClampedArray,
  width: number,
  height: number,
  frame: { readonly pixels: ArrayLike<number>; readonly dims: Rect; readonly colorTable: readonly (readonly number[])[]; readonly transparentIndex?: number },
  target: Rect,
  scaleX: number,
  scaleY: number,
): void {
  const { dims, pixels, colorTable, transparentIndex } = frame;
  const x0 = Math.max(0, target.left);
  const x1 = Math.min(width, target.left + target.width);
  const columns = new Int32Array(Math.max(0, x1 - x0));
  for (let x = x0; x < x1; x++) columns[x - x0] = Math.floor((x + 0.5) / scaleX) - dims.left;
  for (let y = Math.max(0, target.top); y < Math.min(height, target.top + target.height); y++) {
    const row = Math.floor((y + 0.5) / scaleY) - dims.top;
    if (row < 0 || row >= dims.height) continue;
    for (let i = 0; i < columns.length; i++) {
      const column = columns[i]!;
      if (column < 0 || column >= dims.width) continue;
      const index = pixels[row * dims.width + column]!;
      if (index === transparentIndex) continue;
      const colour = colorTable[index];
      const to = (y * width + x0 + i) * 4;
      screen[to] = colour?.[0] ?? 0;
      screen[to + 1] = colour?.[1] ?? 0;
      screen[to + 2] = colour?.[2] ?? 0;
      screen[to + 3] = 255;
    }
  }
}
