import { parseGIF } from "gifuct-js";
import { composeGifFrames, frameDuration, isImageFrame, MAX_FRAMES, planFrames } from "./gifFrames";
import { domPlatform, type PicturePlatform } from "./pictureDecoding";
import {
  base64Bytes,
  firstFrameBytes,
  pictureFormat,
  readPictureInfo,
  type PictureBytes,
  type PictureFormat,
  type PictureInfo,
} from "./pictureHeader";

export { MAX_FRAMES } from "./gifFrames";
export type { PicturePlatform } from "./pictureDecoding";

/** Accepted picture media types, in this order. */
export const PICTURE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"] as const;
/** The refusal of anything that is not a picture of an accepted type. */
export const NOT_A_PICTURE = "Use a PNG, JPG, GIF or WebP picture.";
/** The largest picture file accepted. */
export const MAX_PICTURE_BYTES = 4 * 1024 * 1024;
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
/**
 * Decoded pictures no view holds any more, kept for a view that asks for them again (a
 * card scrolled back, a dialog opened again) up to this many bytes, the least recently
 * let go leaving first. Whatever a view holds stays, whatever its size.
 */
export const IDLE_PICTURE_BYTES = 32 * 1024 * 1024;
/**
 * What one view may hold decoded of the pictures it draws, which share it: a crosshair of
 * many large pictures is decoded smaller, the largest decodes giving way first.
 */
export const VIEW_PICTURE_BYTES = 48 * 1024 * 1024;
/** The smallest side a picture is decoded at: smaller sizes are not worth a decode of their own. */
const MIN_DECODED_SIDE = 32;
/**
 * A part of a picture decoded for a view reaches this far beyond what the view shows, as
 * a share of what it shows, so that a picture moved a little is drawn from it still.
 */
const AREA_MARGIN = 0.25;
/** A part that would take this share of the picture or more is decoded whole instead. */
const MOST_OF_A_PICTURE = 0.6;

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

export interface PictureSize {
  readonly w: number;
  readonly h: number;
}

/** A part of a picture, in whole pixels of the picture. */
export interface PictureArea {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

/** What a view draws of a picture: a decoded image, and the part of the picture it holds. */
export interface PictureSlice {
  readonly image: CanvasImageSource;
  readonly area: PictureArea;
}

/** One decoded form of a picture: its first frame, or its frames, at one size, whole or in part. */
export interface PictureRendition {
  /** The longer side of the whole picture at the size decoded; the picture's own at full size. */
  readonly side: number;
  /** The part of the picture decoded. */
  readonly area: PictureArea;
  /** The decoded pixels of that part. */
  readonly width: number;
  readonly height: number;
  /** Holds the picture's animation frames rather than its first frame. */
  readonly animated: boolean;
  readonly full: boolean;
  state: "queued" | "decoding" | "ready" | "failed";
  still?: CanvasImageSource;
  frames?: readonly PictureFrame[];
  /** Sum of all frame durations in ms; 0 for a still. */
  total: number;
  /** The views holding it now. */
  holders: number;
}

/** What the store knows of one picture: its header's facts, and its decoded forms. */
export interface PictureEntry {
  /** Why the picture is not shown: it would cost more than the limits allow. */
  readonly refused?: string;
  /** The size the engines show it at; absent for a refused picture. */
  readonly size?: PictureSize;
  readonly format?: PictureFormat;
  readonly frames: number;
  /** It failed to decode: it draws nothing. */
  failed: boolean;
  /** Its frames could not be decoded: it shows as a still. */
  stillOnly: boolean;
  /** By size and kind. */
  readonly renditions: Map<string, PictureRendition>;
}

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

function payloadOf(url: string): string | undefined {
  const comma = url.indexOf(",");
  return comma < 0 ? undefined : url.slice(comma + 1);
}

/** Why the picture of a data URL may not be decoded, read from its header alone. */
export function pictureUrlRefusal(url: string): string | undefined {
  const payload = payloadOf(url);
  return bytesRefusal(payload === undefined ? undefined : base64Bytes(payload));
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

function renditionBytes(rendition: PictureRendition): number {
  return rendition.width * rendition.height * 4 * Math.max(1, rendition.frames?.length ?? 1);
}

/**
 * The longer side to decode a picture at for a view that draws it at `scale` device
 * pixels per picture pixel: the next power of two up, so that views of nearly the same
 * size share a decode, and never above the picture's own size.
 */
export function decodedSide(size: PictureSize, scale: number | undefined): number {
  const long = Math.max(size.w, size.h);
  if (scale === undefined || !(scale > 0)) return long;
  const needed = Math.ceil(long * scale);
  let side = MIN_DECODED_SIDE;
  while (side < needed) side *= 2;
  return Math.min(side, long);
}

function wholeArea(size: PictureSize): PictureArea {
  return { x: 0, y: 0, w: size.w, h: size.h };
}

function isWhole(area: PictureArea, size: PictureSize): boolean {
  return area.x === 0 && area.y === 0 && area.w === size.w && area.h === size.h;
}

function contains(outer: PictureArea, inner: PictureArea): boolean {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

/**
 * The part of a picture to decode for a view that shows `shown` of it: that part with a
 * margin around it, or the whole picture where that would be most of it.
 */
function decodedArea(shown: PictureArea, size: PictureSize): PictureArea {
  const margin = Math.ceil(Math.max(shown.w, shown.h, MIN_DECODED_SIDE) * AREA_MARGIN);
  const x = Math.max(0, shown.x - margin);
  const y = Math.max(0, shown.y - margin);
  const w = Math.min(size.w, shown.x + shown.w + margin) - x;
  const h = Math.min(size.h, shown.y + shown.h + margin) - y;
  return w * h >= MOST_OF_A_PICTURE * size.w * size.h ? wholeArea(size) : { x, y, w, h };
}

/** The decoded pixels of `area` of a picture decoded with `side` as its longer side. */
function decodedPixels(area: PictureArea, size: PictureSize, side: number): { width: number; height: number } {
  const factor = side / Math.max(size.w, size.h);
  return { width: Math.max(1, Math.round(area.w * factor)), height: Math.max(1, Math.round(area.h * factor)) };
}

/** What a view asks of one picture, before its pictures share the view's budget. */
interface PictureAsk {
  readonly side: number;
  readonly animated: boolean;
  /** The part the view shows, and the part to decode for it. */
  readonly shown: PictureArea;
  readonly area: PictureArea;
  readonly size: PictureSize;
  /** The picture's frames, for an animated ask. */
  readonly frames: number;
}

function sameArea(a: PictureArea, b: PictureArea): boolean {
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

function sameAsk(a: PictureAsk, b: PictureAsk): boolean {
  return a.side === b.side && a.animated === b.animated && sameArea(a.shown, b.shown) && sameArea(a.area, b.area);
}

/** The bytes an ask decodes at `side`: its frames, as many as are kept and as small as they are kept, or its still. */
function askBytes(ask: PictureAsk, side: number): number {
  const { width, height } = decodedPixels(ask.area, ask.size, side);
  const plan = ask.animated ? planFrames(ask.frames, width, height) : undefined;
  return plan ? plan.count * plan.width * plan.height * 4 : width * height * 4;
}

/**
 * The side each picture is decoded at so that together they fit `budget` bytes: while
 * they do not, the largest decode is halved, down to the smallest side.
 */
function sidesWithin(asks: ReadonlyMap<string, PictureAsk>, budget: number): Map<string, number> {
  const sides = new Map([...asks].map(([url, ask]) => [url, ask.side]));
  const bytes = new Map([...asks].map(([url, ask]) => [url, askBytes(ask, ask.side)]));
  let total = [...bytes.values()].reduce((sum, value) => sum + value, 0);
  while (total > budget) {
    let largest: string | undefined;
    for (const [url, value] of bytes) {
      if (sides.get(url)! > MIN_DECODED_SIDE && (largest === undefined || value > bytes.get(largest)!)) largest = url;
    }
    if (largest === undefined) break;
    const side = Math.max(MIN_DECODED_SIDE, Math.floor(sides.get(largest)! / 2));
    const value = askBytes(asks.get(largest)!, side);
    total += value - bytes.get(largest)!;
    sides.set(largest, side);
    bytes.set(largest, value);
  }
  return sides;
}

interface DecodedFrame {
  readonly bitmap: CanvasImageSource;
  /** Display time in ms as the file gives it; absent when it gives none. */
  readonly ms: number | undefined;
}

interface DecodeLane {
  readonly queue: PictureRendition[];
  busy: boolean;
  readonly run: (rendition: PictureRendition) => Promise<void>;
}

/** The decode of a rendition was stopped: nobody holds it any more. */
class Abandoned extends Error {}

/**
 * What one view holds of the store's pictures: for each picture it drew, the decoded form
 * it asked for, until it lets go. A view asks through its drawing options, for the size it
 * draws a picture at and the part of it that shows; its pictures share its budget. The
 * decodes it waits for come in the background, announced by the change notices.
 */
export class PictureUse {
  /** Per picture, the form held; and the one it replaces, until that is decoded. */
  readonly held = new Map<string, PictureRendition>();
  readonly standIns = new Map<string, PictureRendition>();
  /** Pictures it last drew with a stand-in or not at all, while they were being decoded. */
  readonly short = new Set<string>();
  /** What it last asked of each picture it holds. */
  readonly asks = new Map<string, PictureAsk>();
  /** The sides its asks are decoded at within its budget, worked out again when an ask changes. */
  private sides: Map<string, number> | undefined;

  /**
   * `animated`: the view plays animated pictures (a thumbnail shows their first frame).
   * `budget`: the bytes its pictures may hold decoded together.
   */
  constructor(
    private readonly store: PictureStore,
    readonly animated: boolean,
    readonly budget = VIEW_PICTURE_BYTES,
  ) {}

  /**
   * What to draw of the picture at `clock`, for `scale` device pixels per picture pixel,
   * where `shown` of it can show (the whole picture unless stated).
   */
  frameAt(url: string, clock: number, scale: number | undefined, shown?: PictureArea): PictureSlice | undefined {
    return this.store.frameFor(this, url, clock, scale, shown);
  }

  /**
   * It last drew a picture before that was decoded at the size asked: it draws again on
   * the next change notice, which tells that a decode has finished.
   */
  get waiting(): boolean {
    return this.short.size > 0;
  }

  /** A picture it drew short has been decoded (or failed to be) since: drawing again shows it. */
  get decodedSince(): boolean {
    for (const url of this.short) {
      const held = this.held.get(url);
      if (!held || held.state === "ready" || held.state === "failed") return true;
    }
    return false;
  }

  /** Lets go of every picture but these. */
  keepOnly(urls: Iterable<string>): void {
    const kept = new Set(urls);
    for (const url of [...this.held.keys()]) if (!kept.has(url)) this.letGoOf(url);
  }

  /** Lets go of every picture. */
  letGo(): void {
    for (const url of [...this.held.keys()]) this.letGoOf(url);
  }

  /** Records what it asks of a picture; the side it is decoded at, within its budget. */
  ask(url: string, ask: PictureAsk): number {
    const before = this.asks.get(url);
    if (!before || !sameAsk(before, ask)) {
      this.asks.set(url, ask);
      this.sides = undefined;
    }
    this.sides ??= sidesWithin(this.asks, this.budget);
    return this.sides.get(url)!;
  }

  /** The bytes of what it holds. */
  heldBytes(): number {
    let bytes = 0;
    for (const rendition of this.held.values()) bytes += renditionBytes(rendition);
    return bytes;
  }

  private letGoOf(url: string): void {
    this.short.delete(url);
    if (this.asks.delete(url)) this.sides = undefined;
    const held = this.held.get(url);
    const standIn = this.standIns.get(url);
    this.held.delete(url);
    this.standIns.delete(url);
    if (held) this.store.release(held);
    if (standIn) this.store.release(standIn);
  }
}

/**
 * The store of pictures, keyed by the data URL itself. A picture's header is read once
 * and checked against the limits before anything of it is decoded; a picture over them
 * is never given to the engine. Pictures are decoded only for the views that draw them,
 * at the size they draw them, and let go when no view holds them.
 */
export class PictureStore {
  readonly cache = new Map<string, PictureEntry>();
  private readonly listeners = new Set<() => void>();
  /** Decoded forms nobody holds, the least recently let go first. */
  private readonly idle = new Set<PictureRendition>();
  private idleBytes = 0;
  /**
   * Decodes waiting, in the order they were asked for, each kind one at a time: first
   * frames go to the engine off the page's thread, animation frames are decoded on it.
   */
  private readonly lanes: readonly DecodeLane[] = [
    { queue: [], busy: false, run: (rendition) => this.decodeStill(rendition) },
    { queue: [], busy: false, run: (rendition) => this.decodeFrames(rendition) },
  ];
  private readonly urls = new WeakMap<PictureRendition, string>();

  constructor(private readonly platform: PicturePlatform) {}

  /** Called after any picture has been decoded, or has failed to. */
  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** A new hold on pictures for one view. */
  use(animated: boolean): PictureUse {
    return new PictureUse(this, animated);
  }

  /**
   * The frame that shows at `clock`. Without a view's hold, only what is decoded already
   * for the picture, nearest the size asked; nothing is decoded for it.
   */
  frameAt(url: string, clock = 0, scale?: number, use?: PictureUse, shown?: PictureArea): PictureSlice | undefined {
    if (use) return this.frameFor(use, url, clock, scale, shown);
    const entry = this.entry(url);
    if (!entry.size || entry.failed || (shown && (shown.w <= 0 || shown.h <= 0))) return undefined;
    const ready = this.nearestReady(entry, decodedSide(entry.size, scale), shown ?? wholeArea(entry.size));
    return ready && this.sliceOf(ready, clock);
  }

  isAnimated(url: string | undefined): boolean {
    if (!url) return false;
    const entry = this.entry(url);
    return this.animates(entry) && !entry.failed;
  }

  /** The size the engines show the picture at, from its header; nothing once it has failed to decode. */
  naturalSize(url: string): PictureSize | undefined {
    const entry = this.entry(url);
    return entry.failed ? undefined : entry.size;
  }

  /** Why the picture is not shown, or undefined when it is. */
  refusal(url: string): string | undefined {
    return this.entry(url).refused;
  }

  /** The size of a picture, from its header. */
  loadSize(url: string): Promise<PictureSize> {
    const entry = this.entry(url);
    return entry.size ? Promise.resolve(entry.size) : Promise.reject(new Error(entry.refused ?? pictureRefusals.unreadable));
  }

  /** Every decoded or waiting form of every picture, for the benchmarks and tests. */
  renditions(): readonly PictureRendition[] {
    return [...this.cache.values()].flatMap((entry) => [...entry.renditions.values()]);
  }

  frameFor(use: PictureUse, url: string, clock: number, scale: number | undefined, shown?: PictureArea): PictureSlice | undefined {
    const entry = this.entry(url);
    // Nothing to wait for: a picture that cannot be drawn, or none of which shows.
    if (!entry.size || entry.failed || (shown && (shown.w <= 0 || shown.h <= 0))) {
      use.short.delete(url);
      return undefined;
    }
    const animated = use.animated && this.animates(entry);
    const ask = this.askOf(entry, scale, shown, animated);
    const side = use.ask(url, ask);
    let held = use.held.get(url);
    if (!held || held.state === "failed" || !this.serves(held, ask, side, use)) {
      const wanted = this.rendition(url, entry, side, ask.area, animated);
      this.hold(wanted);
      const before = use.standIns.get(url);
      if (before) this.release(before);
      use.standIns.delete(url);
      if (held && held.state === "ready") {
        use.standIns.set(url, held);
      } else {
        if (held) this.release(held);
        // Frames take a while to decode: the first frame, decoded apart and soon, shows meanwhile.
        if (animated && wanted.state !== "ready") {
          const first = this.rendition(url, entry, wanted.side, wanted.area, false);
          this.hold(first);
          use.standIns.set(url, first);
        }
      }
      use.held.set(url, wanted);
      held = wanted;
    }
    if (held.state === "ready") {
      use.short.delete(url);
      const standIn = use.standIns.get(url);
      if (standIn) {
        use.standIns.delete(url);
        this.release(standIn);
      }
      return this.sliceOf(held, clock);
    }
    if (held.state === "failed") {
      use.short.delete(url);
      return undefined;
    }
    // While it is decoded, what there is of the picture at another size stands in.
    use.short.add(url);
    const own = use.standIns.get(url);
    const standIn = own?.state === "ready" ? own : this.nearestReady(entry, side, ask.shown);
    return standIn && this.sliceOf(standIn, clock);
  }

  /** What a view asks of a picture drawn at `scale` with `shown` of it in view. */
  private askOf(entry: PictureEntry, scale: number | undefined, shown: PictureArea | undefined, animated: boolean): PictureAsk {
    const size = entry.size!;
    const whole = wholeArea(size);
    const visible = shown ?? whole;
    // Frames are decoded whole; so is a JPEG, whose engines differ on where a part of a turned one lies.
    const area = animated || entry.format === "image/jpeg" ? whole : decodedArea(visible, size);
    return { side: decodedSide(size, scale), animated, shown: visible, area, size, frames: entry.frames };
  }

  /**
   * Whether what a view holds serves what it asks: the same kind, at least as large and
   * holding all that shows. A larger one serves while the view stays within its budget.
   */
  private serves(held: PictureRendition, ask: PictureAsk, side: number, use: PictureUse): boolean {
    if (held.animated !== ask.animated || held.side < side || !contains(held.area, ask.shown)) return false;
    return held.side === side || use.heldBytes() <= use.budget;
  }

  /** A view has let go of a form: it goes when no view holds it and the idle budget is spent. */
  release(rendition: PictureRendition): void {
    rendition.holders = Math.max(0, rendition.holders - 1);
    if (rendition.holders > 0) return;
    if (rendition.state === "queued") {
      this.forget(rendition);
      return;
    }
    if (rendition.state !== "ready") return;
    this.idle.add(rendition);
    this.idleBytes += renditionBytes(rendition);
    for (const oldest of this.idle) {
      if (this.idleBytes <= IDLE_PICTURE_BYTES) break;
      this.dispose(oldest);
    }
  }

  private entry(url: string): PictureEntry {
    const existing = this.cache.get(url);
    if (existing) return existing;
    const payload = payloadOf(url);
    const bytes = payload === undefined ? undefined : base64Bytes(payload);
    const info = bytes && readPictureInfo(bytes, MAX_PICTURE_FRAMES);
    // The engine decodes a picture it is given in full, so a picture over the limits is
    // never given to it: the layer draws nothing and says why.
    const refused = pictureCostRefusal(info);
    const entry: PictureEntry =
      refused || !info
        ? { refused: refused ?? pictureRefusals.unreadable, frames: 0, failed: false, stillOnly: true, renditions: new Map() }
        : {
            size: { w: info.width, h: info.height },
            format: pictureFormat(bytes!),
            frames: info.frames,
            failed: false,
            stillOnly: false,
            renditions: new Map(),
          };
    this.cache.set(url, entry);
    return entry;
  }

  /** The engine shows only the first frame of a picture on a canvas; these the store animates itself. */
  private animates(entry: PictureEntry): boolean {
    if (entry.stillOnly || entry.frames < 2) return false;
    return entry.format === "image/gif" || (entry.format === "image/webp" && this.platform.imageDecoder !== undefined);
  }

  private rendition(url: string, entry: PictureEntry, side: number, area: PictureArea, animated: boolean): PictureRendition {
    const size = entry.size!;
    const whole = isWhole(area, size);
    const key = `${side}${animated ? "a" : "s"}${whole ? "" : `@${area.x},${area.y},${area.w},${area.h}`}`;
    const existing = entry.renditions.get(key);
    if (existing && existing.state !== "failed") return existing;
    const rendition: PictureRendition = {
      side,
      area,
      ...decodedPixels(area, size, side),
      animated,
      full: side >= Math.max(size.w, size.h),
      state: "queued",
      total: 0,
      holders: 0,
    };
    entry.renditions.set(key, rendition);
    this.urls.set(rendition, url);
    this.lanes[animated ? 1 : 0]!.queue.push(rendition);
    queueMicrotask(() => this.pump());
    return rendition;
  }

  private hold(rendition: PictureRendition): void {
    rendition.holders++;
    if (this.idle.delete(rendition)) this.idleBytes -= renditionBytes(rendition);
  }

  /** The decoded form nearest the size asked, of those holding all that shows if any do. */
  private nearestReady(entry: PictureEntry, side: number, shown: PictureArea): PictureRendition | undefined {
    let best: PictureRendition | undefined;
    let bestHolds = false;
    for (const rendition of entry.renditions.values()) {
      if (rendition.state !== "ready") continue;
      const holds = contains(rendition.area, shown);
      if (bestHolds && !holds) continue;
      // The smallest at least as large as asked, else the largest.
      const better =
        !best ||
        (holds && !bestHolds) ||
        (rendition.side >= side ? best.side < side || rendition.side < best.side : best.side < side && rendition.side > best.side);
      if (better) {
        best = rendition;
        bestHolds = holds;
      }
    }
    return best;
  }

  private sliceOf(rendition: PictureRendition, clock: number): PictureSlice | undefined {
    const image = this.frameOf(rendition, clock);
    return image && { image, area: rendition.area };
  }

  private frameOf(rendition: PictureRendition, clock: number): CanvasImageSource | undefined {
    const frames = rendition.frames;
    if (frames && frames.length > 0 && rendition.total > 0) {
      const phase = ((clock % rendition.total) + rendition.total) % rendition.total;
      return (frames.find((frame) => frame.until > phase) ?? frames[frames.length - 1]!).bitmap;
    }
    return rendition.still;
  }

  private forget(rendition: PictureRendition): void {
    const url = this.urls.get(rendition);
    const entry = url === undefined ? undefined : this.cache.get(url);
    for (const [key, known] of entry?.renditions ?? []) if (known === rendition) entry!.renditions.delete(key);
    for (const { queue } of this.lanes) {
      const at = queue.indexOf(rendition);
      if (at >= 0) queue.splice(at, 1);
    }
  }

  private dispose(rendition: PictureRendition): void {
    if (this.idle.delete(rendition)) this.idleBytes -= renditionBytes(rendition);
    this.forget(rendition);
    if (rendition.still) this.platform.release(rendition.still);
    for (const frame of rendition.frames ?? []) this.platform.release(frame.bitmap);
    rendition.still = undefined;
    rendition.frames = undefined;
    rendition.state = "failed";
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  /** Starts the next decode of each kind: a page holds one decode's pixels of each in flight. */
  private pump(): void {
    for (const lane of this.lanes) {
      const next = lane.busy ? undefined : lane.queue.shift();
      if (!next) continue;
      lane.busy = true;
      void this.decode(next, () => lane.run(next)).finally(() => {
        lane.busy = false;
        this.pump();
      });
    }
  }

  private async decode(rendition: PictureRendition, run: () => Promise<void>): Promise<void> {
    rendition.state = "decoding";
    const entry = this.cache.get(this.urls.get(rendition)!)!;
    try {
      await run();
      rendition.state = "ready";
      // Decoded after its last holder let go: it waits with the other idle forms.
      if (rendition.holders === 0) {
        rendition.holders = 1;
        this.release(rendition);
      }
    } catch (error) {
      if (error instanceof Abandoned) {
        this.dispose(rendition);
        return;
      }
      if (rendition.animated) {
        // Frames that cannot be decoded leave the picture a still.
        entry.stillOnly = true;
        this.dispose(rendition);
      } else {
        rendition.state = "failed";
        entry.failed = true;
      }
    }
    this.notify();
  }

  private bytesOf(rendition: PictureRendition): Uint8Array<ArrayBuffer> {
    return base64ToBytes(payloadOf(this.urls.get(rendition)!)!);
  }

  private async decodeStill(rendition: PictureRendition): Promise<void> {
    const entry = this.cache.get(this.urls.get(rendition)!)!;
    // Only the first frame goes to the engine: given all of an animated PNG, it decodes
    // every frame before it shows the first.
    const bytes = firstFrameBytes(this.bytesOf(rendition));
    const part = isWhole(rendition.area, entry.size!) ? undefined : rendition.area;
    const resized = rendition.width !== rendition.area.w || rendition.height !== rendition.area.h;
    rendition.still = await this.platform.decodeStill(bytes, entry.format!, rendition.width, rendition.height, resized, part);
  }

  private async decodeFrames(rendition: PictureRendition): Promise<void> {
    const entry = this.cache.get(this.urls.get(rendition)!)!;
    const bytes = this.bytesOf(rendition);
    const Decoder = this.platform.imageDecoder;
    const decoded = Decoder
      ? await this.decodeNative(Decoder, bytes, entry.format!, rendition)
      : await this.decodeGif(bytes, rendition);
    if (!decoded || decoded.length < 2) {
      for (const frame of decoded ?? []) this.platform.release(frame.bitmap);
      throw new Error("not animated");
    }
    let total = 0;
    rendition.frames = decoded.map(({ bitmap, ms }) => {
      total += frameDuration(ms);
      return { bitmap, until: total };
    });
    rendition.total = total;
  }

  /** Throws once nobody holds the rendition any more, letting go of what was decoded. */
  private stillWanted(rendition: PictureRendition, decoded: readonly DecodedFrame[]): void {
    if (rendition.holders > 0) return;
    for (const frame of decoded) this.platform.release(frame.bitmap);
    throw new Abandoned();
  }

  private async decodeNative(
    Decoder: typeof ImageDecoder,
    bytes: Uint8Array<ArrayBuffer>,
    type: string,
    rendition: PictureRendition,
  ): Promise<DecodedFrame[] | undefined> {
    const decoder = new Decoder({ data: bytes, type });
    try {
      await decoder.tracks.ready;
      // The frame count is final only once all the data has been read.
      await decoder.completed;
      const track = decoder.tracks.selectedTrack;
      if (!track || !track.animated || track.frameCount < 2) return undefined;
      const plan = planFrames(track.frameCount, rendition.width, rendition.height);
      if (!plan) return undefined;
      const frames: DecodedFrame[] = [];
      for (let frameIndex = 0; frameIndex < plan.count; frameIndex++) {
        await this.platform.nextTask();
        this.stillWanted(rendition, frames);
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

  private async decodeGif(bytes: Uint8Array<ArrayBuffer>, rendition: PictureRendition): Promise<DecodedFrame[] | undefined> {
    const gif = parseGIF(bytes.buffer);
    const plan = planFrames(gif.frames.filter(isImageFrame).length, rendition.width, rendition.height);
    if (!plan) return undefined;
    const frames: DecodedFrame[] = [];
    const composed = composeGifFrames(gif, plan);
    for (;;) {
      // Each frame is composed in a task of its own.
      await this.platform.nextTask();
      this.stillWanted(rendition, frames);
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

/** The page's pictures by data URL. */
export const pictureCache: ReadonlyMap<string, PictureEntry> = pageStore.cache;

export function onPictureCacheChange(listener: () => void): () => void {
  return pageStore.onChange(listener);
}

/**
 * What to draw of the picture at `clock` for a view drawing it at `scale` device pixels
 * per picture pixel with `shown` of it in view (the whole unless stated), or nothing
 * while it is decoded. A view's `use` holds the pictures it asks for until it lets go;
 * without one, only what is decoded already is drawn.
 */
export function pictureFrameAt(url: string, clock = 0, scale?: number, use?: PictureUse, shown?: PictureArea): PictureSlice | undefined {
  return pageStore.frameAt(url, clock, scale, use, shown);
}

/** A hold on the page's pictures for one view: `animated` for a view that plays them. */
export function pictureUse(animated: boolean): PictureUse {
  return pageStore.use(animated);
}

export function isAnimatedPicture(url: string | undefined): boolean {
  return pageStore.isAnimated(url);
}

/** The size the engines show the picture at; nothing for a picture that is not shown. */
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

/** The pictures of picture layers, each once. */
export function picturesOf(layers: Iterable<{ readonly kind: string; readonly image?: string }>): string[] {
  const urls = new Set<string>();
  for (const layer of layers) if (layer.kind === "image" && layer.image) urls.add(layer.image);
  return [...urls];
}

/** Every decoded or waiting form of the page's pictures. */
export function decodedPictures(): readonly PictureRendition[] {
  return pageStore.renditions();
}

let lastStill: { readonly url: string; readonly still: string } | undefined;

/**
 * The picture's first frame alone, as a data URL: how a picture within the limits goes
 * into a page's style, where the engine would otherwise play an animated one for as long
 * as it shows, decoding frame after frame.
 */
export function stillPictureUrl(url: string): string {
  if (lastStill?.url === url) return lastStill.still;
  const payload = payloadOf(url);
  const entry = pageStore.cache.get(url);
  if (payload === undefined || (entry !== undefined && entry.frames < 2)) return url;
  const bytes = base64ToBytes(payload);
  const still = firstFrameBytes(bytes);
  const type = pictureFormat(bytes);
  const result = still === bytes || !type ? url : `data:${type};base64,${bytesToBase64(still)}`;
  lastStill = { url, still: result };
  return result;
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
