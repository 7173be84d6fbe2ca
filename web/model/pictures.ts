import { decompressFrame, parseGIF, type ParsedGif } from "gifuct-js";
import { base64Bytes, readPictureInfo, type PictureBytes, type PictureInfo } from "./pictureHeader";

/** Accepted picture media types, in this order. */
export const PICTURE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"] as const;
/** The refusal of anything that is not a picture of an accepted type. */
export const NOT_A_PICTURE = "Use a PNG, JPG, GIF or WebP picture.";
/** The largest picture file accepted. */
export const MAX_PICTURE_BYTES = 4 * 1024 * 1024;
/** The most frames decoded from one animated picture. */
export const MAX_FRAMES = 240;
/**
 * Decoded frame pixels kept per picture. A small file can hold hundreds of large
 * frames; beyond this the frames are kept smaller (and drawn stretched).
 */
export const MAX_PICTURE_PIXELS = 64 * 1024 * 1024;
/*
 * What a picture may cost, checked on its header before anything is decoded. A few KB of
 * file can describe gigabytes of pixels; these limits are far above any crosshair picture
 * (a layer is fitted to 96 px) and keep one picture's decoding to tens of MB at a time.
 */
/** The longest side accepted: a still of 4096 x 4096 decodes to 64 MB. */
export const MAX_PICTURE_SIDE = 4096;
/** The most frames an animated picture may have; of these, `MAX_FRAMES` are decoded. */
export const MAX_PICTURE_FRAMES = 1000;
/** The most pixels composed for one animated picture: decoded frames x width x height. */
export const MAX_COMPOSED_PIXELS = 256_000_000;

export const pictureRefusals = {
  unreadable: "That picture couldn't be opened.",
  tooLarge: `Pictures can be at most ${MAX_PICTURE_SIDE} × ${MAX_PICTURE_SIDE} pixels.`,
  tooManyFrames: `Animated pictures can have at most ${MAX_PICTURE_FRAMES} frames.`,
  tooManyPixels: `Animated pictures can be at most ${MAX_COMPOSED_PIXELS / 1_000_000} megapixels over all their frames.`,
} as const;

export interface PictureFrame {
  /** The decoded frame, ready to draw. */
  readonly bitmap: CanvasImageSource;
  /** End of this frame's display time in ms from the start of the animation. */
  readonly until: number;
}

export interface PictureEntry {
  /** Absent for a refused picture, which is never handed to the engine. */
  readonly img?: HTMLImageElement;
  /** Why the picture is not shown: it would cost more than the limits allow. */
  readonly refused?: string;
  frames?: readonly PictureFrame[];
  /** Sum of all frame durations in ms; 0 until decoded. */
  total: number;
}

export interface PictureSize {
  readonly w: number;
  readonly h: number;
}

/** RGBA pixels, four bytes per pixel, row by row. */
export interface Pixels {
  readonly data: Uint8ClampedArray<ArrayBuffer>;
  readonly width: number;
  readonly height: number;
}

/** What the store needs from the page's engine; tests give their own. */
export interface PicturePlatform {
  /**
   * An image element loading `src`; exactly one of the callbacks runs, later. With
   * `decoded`, the load is reported once the pixels are decoded too.
   */
  loadImage(src: string, onLoad: () => void, onError: () => void, decoded?: boolean): HTMLImageElement;
  /** The WebCodecs decoder where the engine has one. */
  readonly imageDecoder: typeof ImageDecoder | undefined;
  /** A drawable copy of the pixels at width × height. */
  bitmapFromPixels(pixels: Pixels, width: number, height: number): Promise<CanvasImageSource>;
  /** A drawable copy of a decoded frame at width × height. */
  bitmapFromFrame(frame: VideoFrame, width: number, height: number): Promise<CanvasImageSource>;
  /** Resolves once the page has had a turn: input and drawing run between decoded frames. */
  nextTask(): Promise<void>;
}

const domPlatform: PicturePlatform = {
  loadImage(src, onLoad, onError, decoded) {
    const img = new Image();
    // Decoded ahead, off the page thread where the engine can: the first draw of a large
    // picture would otherwise decode it in the middle of a frame.
    img.onload = decoded ? () => void img.decode().then(onLoad, onLoad) : () => onLoad();
    img.onerror = () => onError();
    img.src = src;
    return img;
  },
  get imageDecoder() {
    return typeof ImageDecoder === "function" ? ImageDecoder : undefined;
  },
  bitmapFromPixels(pixels, width, height) {
    const data = new ImageData(pixels.data, pixels.width, pixels.height);
    return width === pixels.width && height === pixels.height
      ? createImageBitmap(data)
      : createImageBitmap(data, { resizeWidth: width, resizeHeight: height, resizeQuality: "medium" });
  },
  bitmapFromFrame(frame, width, height) {
    return width === frame.displayWidth && height === frame.displayHeight
      ? createImageBitmap(frame)
      : createImageBitmap(frame, { resizeWidth: width, resizeHeight: height, resizeQuality: "medium" });
  },
  nextTask() {
    // A message, not a timer: timers of a hidden page are throttled to one a second.
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  },
};

/** Why a picture with this header may not be decoded, or undefined when it may. */
export function pictureCostRefusal(info: PictureInfo | undefined): string | undefined {
  if (!info) return pictureRefusals.unreadable;
  if (info.width > MAX_PICTURE_SIDE || info.height > MAX_PICTURE_SIDE) return pictureRefusals.tooLarge;
  if (info.frames > MAX_PICTURE_FRAMES) return pictureRefusals.tooManyFrames;
  if (info.frames > 1 && Math.min(info.frames, MAX_FRAMES) * info.width * info.height > MAX_COMPOSED_PIXELS) {
    return pictureRefusals.tooManyPixels;
  }
  return undefined;
}

function bytesRefusal(bytes: PictureBytes | undefined): string | undefined {
  return pictureCostRefusal(bytes && readPictureInfo(bytes, MAX_PICTURE_FRAMES));
}

/** Why the picture of a data URL may not be decoded, read from its header alone. */
export function pictureUrlRefusal(url: string): string | undefined {
  const comma = url.indexOf(",");
  return bytesRefusal(comma < 0 ? undefined : base64Bytes(url.slice(comma + 1)));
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

interface DecodedFrame {
  readonly bitmap: CanvasImageSource;
  /** Display time in ms as the file gives it; absent when it gives none. */
  readonly ms: number | undefined;
}

/** The text between "data:" and the first ";" or ",". */
function mediaType(url: string): string {
  const rest = url.startsWith("data:") ? url.slice(5) : "";
  const end = rest.search(/[;,]/);
  return (end < 0 ? rest : rest.slice(0, end)).toLowerCase();
}

function base64ToBytes(base64: string): Uint8Array<ArrayBuffer> {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  // Chunks keep the argument list of fromCharCode small.
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000) as unknown as number[]);
  }
  return btoa(binary);
}

type GifImageFrame = Parameters<typeof decompressFrame>[0];

function isImageFrame(frame: ParsedGif["frames"][number]): frame is GifImageFrame {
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
    // The decoder allocates per pixel of the frame's own rectangle.
    if (descriptor.width * descriptor.height > MAX_PICTURE_SIDE * MAX_PICTURE_SIDE) throw new Error("frame too large");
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

/**
 * The store of loaded pictures, keyed by the data URL itself: each picture is loaded
 * and decoded once per page. Entries live as long as the page.
 */
export class PictureStore {
  readonly cache = new Map<string, PictureEntry>();
  private readonly listeners = new Set<() => void>();

  constructor(private readonly platform: PicturePlatform) {}

  /** Called after any picture has loaded and after any picture's frames are decoded. */
  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  frameAt(url: string, clock = 0): CanvasImageSource | undefined {
    const entry = this.entry(url);
    const frames = entry.frames;
    if (frames && frames.length > 0 && entry.total > 0) {
      const phase = ((clock % entry.total) + entry.total) % entry.total;
      return (frames.find((frame) => frame.until > phase) ?? frames[frames.length - 1]!).bitmap;
    }
    const img = entry.img;
    return img && img.complete && img.naturalWidth > 0 ? img : undefined;
  }

  isAnimated(url: string | undefined): boolean {
    if (!url) return false;
    const entry = this.entry(url);
    return entry.frames !== undefined && entry.total > 0;
  }

  naturalSize(url: string): PictureSize | undefined {
    const img = this.entry(url).img;
    return img && img.naturalWidth > 0 ? { w: img.naturalWidth, h: img.naturalHeight } : undefined;
  }

  /** Why the picture is not shown, or undefined when it is (or may still be loading). */
  refusal(url: string): string | undefined {
    return this.entry(url).refused;
  }

  /** The size of a picture, loaded on its own without the cache. */
  loadSize(url: string): Promise<PictureSize> {
    const refused = pictureUrlRefusal(url);
    if (refused) return Promise.reject(new Error(refused));
    return new Promise((resolve, reject) => {
      const img = this.platform.loadImage(
        url,
        () => resolve({ w: img.naturalWidth, h: img.naturalHeight }),
        () => reject(new Error(pictureRefusals.unreadable)),
      );
    });
  }

  private entry(url: string): PictureEntry {
    const existing = this.cache.get(url);
    if (existing) return existing;
    // The engine decodes a picture it is given in full, so a picture over the limits is
    // never given to it: the layer draws nothing and says why.
    const refused = pictureUrlRefusal(url);
    if (refused) {
      const entry: PictureEntry = { refused, total: 0 };
      this.cache.set(url, entry);
      return entry;
    }
    let entry: PictureEntry | undefined;
    const img = this.platform.loadImage(
      url,
      () => {
        this.notify();
        if (entry) void this.decode(url, entry);
      },
      () => {},
      true,
    );
    entry = { img, total: 0 };
    this.cache.set(url, entry);
    return entry;
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private async decode(url: string, entry: PictureEntry): Promise<void> {
    const type = mediaType(url);
    if (type !== "image/gif" && type !== "image/webp") return;
    try {
      const bytes = base64ToBytes(url.slice(url.indexOf(",") + 1));
      const { naturalWidth: w, naturalHeight: h } = entry.img!;
      const Decoder = this.platform.imageDecoder;
      let decoded: DecodedFrame[] | undefined;
      if (Decoder) decoded = await this.decodeNative(Decoder, bytes, type, w, h);
      // Engines without WebCodecs get GIF frames from the script decoder; a WebP stays still.
      else if (type === "image/gif") decoded = await this.decodeGif(bytes);
      if (!decoded || decoded.length < 2) return;
      let total = 0;
      const frames = decoded.map(({ bitmap, ms }) => {
        total += frameDuration(ms);
        return { bitmap, until: total };
      });
      entry.frames = frames;
      entry.total = total;
      this.notify();
    } catch {
      // Anything that cannot be decoded is shown as a still picture.
    }
  }

  private async decodeNative(
    Decoder: typeof ImageDecoder,
    bytes: Uint8Array<ArrayBuffer>,
    type: string,
    w: number,
    h: number,
  ): Promise<DecodedFrame[] | undefined> {
    const decoder = new Decoder({ data: bytes, type });
    try {
      await decoder.tracks.ready;
      // The frame count is final only once all the data has been read.
      await decoder.completed;
      const track = decoder.tracks.selectedTrack;
      if (!track || !track.animated || track.frameCount < 2) return undefined;
      const plan = planFrames(track.frameCount, w, h);
      if (!plan) return undefined;
      const frames: DecodedFrame[] = [];
      for (let frameIndex = 0; frameIndex < plan.count; frameIndex++) {
        await this.platform.nextTask();
        const { image } = await decoder.decode({ frameIndex });
        try {
          const bitmap = await this.platform.bitmapFromFrame(image, plan.width, plan.height);
          frames.push({ bitmap, ms: image.duration === null ? undefined : image.duration / 1000 });
        } finally {
          image.close();
        }
      }
      return frames;
    } finally {
      decoder.close();
    }
  }

  private async decodeGif(bytes: Uint8Array<ArrayBuffer>): Promise<DecodedFrame[] | undefined> {
    const gif = parseGIF(bytes.buffer);
    const plan = planFrames(
      gif.frames.filter(isImageFrame).length,
      gif.lsd.width,
      gif.lsd.height,
    );
    if (!plan) return undefined;
    const frames: DecodedFrame[] = [];
    const composed = composeGifFrames(gif, plan);
    for (;;) {
      // Each frame is composed in a task of its own.
      await this.platform.nextTask();
      const next = composed.next();
      if (next.done) break;
      const { pixels, ms } = next.value;
      frames.push({ bitmap: await this.platform.bitmapFromPixels(pixels, plan.width, plan.height), ms });
    }
    return frames;
  }
}

/** The page's own picture store. */
const pageStore = new PictureStore(domPlatform);

/** The page's loaded pictures by data URL. */
export const pictureCache: ReadonlyMap<string, PictureEntry> = pageStore.cache;

export function onPictureCacheChange(listener: () => void): () => void {
  return pageStore.onChange(listener);
}

/** The frame that shows at `clock` ms, the still picture, or nothing before it has loaded. */
export function pictureFrameAt(url: string, clock = 0): CanvasImageSource | undefined {
  return pageStore.frameAt(url, clock);
}

export function isAnimatedPicture(url: string | undefined): boolean {
  return pageStore.isAnimated(url);
}

export function pictureNaturalSize(url: string): PictureSize | undefined {
  return pageStore.naturalSize(url);
}

export function loadPictureSize(url: string): Promise<PictureSize> {
  return pageStore.loadSize(url);
}

/** Why the picture is not shown (it would cost more than the limits allow), or undefined. */
export function pictureRefusal(url: string | undefined): string | undefined {
  return url ? pageStore.refusal(url) : undefined;
}

/** A picture file chosen by the user, as a data URL. */
export async function readPictureFile(file: Blob): Promise<string> {
  if (!(PICTURE_TYPES as readonly string[]).includes(file.type)) {
    throw new Error(NOT_A_PICTURE);
  }
  if (file.size > MAX_PICTURE_BYTES) throw new Error("Pictures can be at most 4 MB.");
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    throw new Error("That picture couldn't be read.");
  }
  const refused = bytesRefusal(bytes);
  if (refused) throw new Error(refused);
  return `data:${file.type};base64,${bytesToBase64(bytes)}`;
}

/** A layer scale that fits the picture's longer side into `target` pixels. */
export function pictureFitScale(size: PictureSize, target: number): number {
  const ratio = target / Math.max(size.w, size.h, 1);
  return Math.max(0.05, Math.round(Math.min(4, ratio) * 100) / 100);
}
