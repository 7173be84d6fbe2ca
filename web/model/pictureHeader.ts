/*
 * What a picture will cost to decode, read from its header and block structure without
 * decoding any pixels: the size of the canvas its frames are composed on and the number
 * of frames. The format is recognised by its signature, as the engines do, not by the
 * media type the data URL claims.
 */

/** Random access to a picture's bytes; `at` gives undefined past the end. */
export interface PictureBytes {
  readonly length: number;
  at(index: number): number | undefined;
}

export interface PictureInfo {
  /** The canvas the frames are composed on, grown to hold every frame's rectangle. */
  readonly width: number;
  readonly height: number;
  /** Frames in the file; counting stops once it passes `frameLimit`. */
  readonly frames: number;
}

const BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const SEXTETS = new Uint8Array(128);
for (let i = 0; i < BASE64.length; i++) SEXTETS[BASE64.charCodeAt(i)] = i;

/**
 * The bytes of a base64 payload, decoded only where they are read: walking a picture's
 * blocks touches a few bytes per block, not the whole file. Undefined for a payload the
 * engines would not decode either (padding anywhere but at the end, a stray character).
 */
export function base64Bytes(text: string): PictureBytes | undefined {
  let end = text.length;
  if (end % 4 === 0) {
    if (text.endsWith("=")) end--;
    if (text.charCodeAt(end - 1) === 0x3d) end--;
  }
  const padding = text.indexOf("=");
  if (end % 4 === 1 || (padding >= 0 && padding < end)) return undefined;
  const sextet = (i: number) => (i < end ? SEXTETS[text.charCodeAt(i)]! : 0);
  const length = Math.floor((end * 3) / 4);
  return {
    length,
    at(index) {
      if (!(index >= 0 && index < length)) return undefined;
      const at = Math.floor(index / 3) * 4;
      const group = (sextet(at) << 18) | (sextet(at + 1) << 12) | (sextet(at + 2) << 6) | sextet(at + 3);
      return (group >> (16 - 8 * (index % 3))) & 0xff;
    },
  };
}

/** Reads fixed-width numbers; any byte past the end reads as undefined and poisons the result. */
class Reader {
  constructor(private readonly bytes: PictureBytes) {}

  byte(at: number): number {
    return this.bytes.at(at) ?? Number.NaN;
  }

  le(at: number, size: number): number {
    let value = 0;
    for (let i = size - 1; i >= 0; i--) value = value * 256 + this.byte(at + i);
    return value;
  }

  be(at: number, size: number): number {
    let value = 0;
    for (let i = 0; i < size; i++) value = value * 256 + this.byte(at + i);
    return value;
  }

  ascii(at: number, size: number): string {
    let text = "";
    for (let i = 0; i < size; i++) text += String.fromCharCode(this.byte(at + i));
    return text;
  }

  startsWith(signature: readonly number[], at = 0): boolean {
    return signature.every((value, i) => this.byte(at + i) === value);
  }
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/**
 * The canvas and frame count of a PNG (animated or not), GIF, JPEG or WebP picture, or
 * undefined when the bytes are none of them or their header is cut short. A JPEG is one
 * frame.
 */
export function readPictureInfo(bytes: PictureBytes, frameLimit = Number.MAX_SAFE_INTEGER): PictureInfo | undefined {
  const r = new Reader(bytes);
  let info: PictureInfo | undefined;
  switch (formatOf(r)) {
    case "image/png":
      info = readPng(r, bytes.length, frameLimit);
      break;
    case "image/gif":
      info = readGif(r, bytes.length, frameLimit);
      break;
    case "image/jpeg":
      info = readJpeg(r, bytes.length);
      break;
    case "image/webp":
      info = readWebp(r, bytes.length, frameLimit);
      break;
  }
  return info && Number.isFinite(info.width + info.height) && info.width > 0 && info.height > 0 ? info : undefined;
}

/** The formats the engines are given, by their media types. */
export type PictureFormat = "image/png" | "image/gif" | "image/jpeg" | "image/webp";

function formatOf(r: Reader): PictureFormat | undefined {
  if (r.startsWith(PNG_SIGNATURE)) return "image/png";
  if (r.ascii(0, 6) === "GIF87a" || r.ascii(0, 6) === "GIF89a") return "image/gif";
  if (r.startsWith([0xff, 0xd8, 0xff])) return "image/jpeg";
  if (r.ascii(0, 4) === "RIFF" && r.ascii(8, 4) === "WEBP") return "image/webp";
  return undefined;
}

/** The format of a picture as the engines tell it, by its signature rather than a claimed type. */
export function pictureFormat(bytes: PictureBytes): PictureFormat | undefined {
  return formatOf(new Reader(bytes));
}

/** A chunk of a PNG or a WebP: where it starts, where its data starts, and where the next one does. */
interface Chunk {
  readonly kind: string;
  readonly start: number;
  readonly data: number;
  readonly size: number;
  readonly end: number;
}

/** The chunks of a PNG after its signature, up to its end chunk or the first one cut short. */
function* pngChunks(r: Reader, length: number): Generator<Chunk> {
  for (let start = 8; start + 12 <= length; ) {
    const size = r.be(start, 4);
    const data = start + 8;
    // The length, kind and checksum around the data.
    if (!(size >= 0) || data + size + 4 > length) return;
    const kind = r.ascii(start + 4, 4);
    const end = data + size + 4;
    yield { kind, start, data, size, end };
    if (kind === "IEND") return;
    start = end;
  }
}

/**
 * An animated PNG announces its frames in a control chunk before its image data; the
 * engines then decode every frame described, so the frame count is the larger of what the
 * control chunk says and the frame headers found, and the canvas grows to hold each frame.
 */
function readPng(r: Reader, length: number, frameLimit: number): PictureInfo | undefined {
  if (r.ascii(12, 4) !== "IHDR") return undefined;
  let width = r.be(16, 4);
  let height = r.be(20, 4);
  let announced: number | undefined;
  let imageSeen = false;
  let frameHeaders = 0;
  for (const chunk of pngChunks(r, length)) {
    if (chunk.kind === "IDAT") imageSeen = true;
    else if (chunk.kind === "acTL" && !imageSeen && announced === undefined) announced = r.be(chunk.data, 4);
    else if (chunk.kind === "fcTL" && announced !== undefined) {
      width = Math.max(width, r.be(chunk.data + 4, 4) + r.be(chunk.data + 12, 4));
      height = Math.max(height, r.be(chunk.data + 8, 4) + r.be(chunk.data + 16, 4));
      if (++frameHeaders > frameLimit) break;
    }
  }
  const frames = announced === undefined ? 1 : Math.max(1, announced, frameHeaders);
  return { width, height, frames };
}

/** Skips a chain of GIF sub-blocks from `at`; the offset after its terminator. */
function skipSubBlocks(r: Reader, at: number, length: number): number {
  let p = at;
  while (p < length) {
    const size = r.byte(p);
    if (!(size > 0)) return p + 1;
    p += size + 1;
  }
  return p;
}

interface GifBlock {
  /** An image (a frame) or an extension. */
  readonly image: boolean;
  readonly start: number;
  /** Just after its last sub-block. */
  readonly end: number;
}

/** The blocks of a GIF after its screen and colour table, up to its trailer or an unknown block. */
function* gifBlocks(r: Reader, length: number): Generator<GifBlock> {
  const packed = r.byte(10);
  let p = 13 + (packed & 0x80 ? 3 * 2 ** ((packed & 7) + 1) : 0);
  while (p < length) {
    const start = p;
    const block = r.byte(p);
    if (block === 0x2c) {
      const local = r.byte(p + 9);
      p += 10 + (local & 0x80 ? 3 * 2 ** ((local & 7) + 1) : 0);
      // The byte after the colour table is the code size, then the image data.
      p = skipSubBlocks(r, p + 1, length);
      yield { image: true, start, end: p };
    } else if (block === 0x21) {
      p = skipSubBlocks(r, p + 2, length);
      yield { image: false, start, end: p };
    } else {
      return;
    }
  }
}

function readGif(r: Reader, length: number, frameLimit: number): PictureInfo {
  let width = r.le(6, 2);
  let height = r.le(8, 2);
  let frames = 0;
  // A file cut short keeps the frames read so far, as the engines show them.
  for (const block of gifBlocks(r, length)) {
    if (!block.image) continue;
    const p = block.start;
    width = Math.max(width, r.le(p + 1, 2) + r.le(p + 5, 2));
    height = Math.max(height, r.le(p + 3, 2) + r.le(p + 7, 2));
    if (++frames > frameLimit) break;
  }
  return { width, height, frames };
}

/** Start-of-frame markers: every SOFn except DHT (C4), JPG (C8) and DAC (CC). */
function isStartOfFrame(marker: number): boolean {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

/**
 * Whether the Exif block at `tiff` turns the picture a quarter (orientations 5 to 8):
 * the engines then show it, and report its size, with width and height swapped.
 */
function exifTurnsQuarter(r: Reader, tiff: number): boolean {
  const order = r.ascii(tiff, 2);
  if (order !== "II" && order !== "MM") return false;
  const read = (at: number, size: number) => (order === "II" ? r.le(at, size) : r.be(at, size));
  const directory = tiff + read(tiff + 4, 4);
  const entries = read(directory, 2);
  for (let i = 0; i < entries; i++) {
    const entry = directory + 2 + i * 12;
    if (read(entry, 2) === 0x0112) {
      const orientation = read(entry + 8, 2);
      return orientation >= 5 && orientation <= 8;
    }
  }
  return false;
}

function readJpeg(r: Reader, length: number): PictureInfo | undefined {
  let p = 2;
  let turned = false;
  while (p < length) {
    if (r.byte(p) !== 0xff) return undefined;
    const marker = r.byte(p + 1);
    if (marker === 0xff) {
      p++;
      continue;
    }
    if (isStartOfFrame(marker)) {
      const width = r.be(p + 7, 2);
      const height = r.be(p + 5, 2);
      return turned ? { width: height, height: width, frames: 1 } : { width, height, frames: 1 };
    }
    if (marker === 0xe1 && r.ascii(p + 4, 6) === "Exif\0\0") turned = exifTurnsQuarter(r, p + 10);
    // Start of scan before any frame header: not a picture an engine would show.
    if (marker === 0xda || marker === 0xd9) return undefined;
    // Markers that stand alone carry no length.
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      p += 2;
      continue;
    }
    const size = r.be(p + 2, 2);
    if (!(size >= 2)) return undefined;
    p += 2 + size;
  }
  return undefined;
}

/** The chunks of a WebP after its container's header; a chunk is padded to an even size. */
function* webpChunks(r: Reader, length: number): Generator<Chunk> {
  for (let start = 12; start + 8 <= length; ) {
    const size = r.le(start + 4, 4);
    if (!Number.isFinite(size)) return;
    const end = start + 8 + size + (size % 2);
    yield { kind: r.ascii(start, 4), start, data: start + 8, size, end };
    start = end;
  }
}

function readWebp(r: Reader, length: number, frameLimit: number): PictureInfo | undefined {
  let canvas: { width: number; height: number } | undefined;
  let width = 0;
  let height = 0;
  let frames = 0;
  for (const { kind, data } of webpChunks(r, length)) {
    if (kind === "VP8X") {
      canvas = { width: r.le(data + 4, 3) + 1, height: r.le(data + 7, 3) + 1 };
    } else if (kind === "ANMF") {
      width = Math.max(width, r.le(data, 3) * 2 + r.le(data + 6, 3) + 1);
      height = Math.max(height, r.le(data + 3, 3) * 2 + r.le(data + 9, 3) + 1);
      if (++frames > frameLimit) break;
    } else if (!canvas && kind === "VP8 ") {
      if (!r.startsWith([0x9d, 0x01, 0x2a], data + 3)) return undefined;
      return { width: r.le(data + 6, 2) & 0x3fff, height: r.le(data + 8, 2) & 0x3fff, frames: 1 };
    } else if (!canvas && kind === "VP8L") {
      if (r.byte(data) !== 0x2f) return undefined;
      const bits = r.le(data + 1, 4);
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1, frames: 1 };
    }
  }
  if (!canvas) return undefined;
  return { width: Math.max(canvas.width, width), height: Math.max(canvas.height, height), frames: Math.max(1, frames) };
}

/** Animation chunks of a PNG: the control chunk and each frame's header and data. */
const PNG_ANIMATION_CHUNKS = new Set(["acTL", "fcTL", "fdAT"]);

function joined(parts: readonly Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * The picture's first frame alone, as a file of its own format: what the engine is given
 * wherever it shows a still of a picture. Given a whole animated PNG, the engine decodes
 * every frame before it shows the first; given an animated GIF or WebP in a page's style,
 * it keeps decoding frame after frame. A still picture comes back as it is, and so does
 * anything these formats cannot be read from.
 */
export function firstFrameBytes(bytes: Uint8Array<ArrayBuffer>): Uint8Array<ArrayBuffer> {
  const r = new Reader(bytes);
  const length = bytes.length;
  const format = formatOf(r);
  if (format === "image/png") {
    const chunks = [...pngChunks(r, length)];
    if (!chunks.some((chunk) => PNG_ANIMATION_CHUNKS.has(chunk.kind))) return bytes;
    // The image data is the default image, which the engines show where they do not animate.
    const kept = chunks.filter((chunk) => !PNG_ANIMATION_CHUNKS.has(chunk.kind));
    return joined([bytes.subarray(0, 8), ...kept.map((chunk) => bytes.subarray(chunk.start, chunk.end))]);
  }
  if (format === "image/gif") {
    let images = 0;
    for (const block of gifBlocks(r, length)) {
      if (block.image && ++images === 1 && block.end < length - 1) {
        return joined([bytes.subarray(0, Math.min(block.end, length)), Uint8Array.of(0x3b)]);
      }
    }
    return bytes;
  }
  if (format === "image/webp") {
    const chunks = [...webpChunks(r, length)];
    const frames = chunks.filter((chunk) => chunk.kind === "ANMF");
    if (frames.length < 2) return bytes;
    const kept = chunks.filter((chunk) => chunk.kind !== "ANMF" || chunk === frames[0]);
    const body = joined([bytes.subarray(8, 12), ...kept.map((chunk) => bytes.subarray(chunk.start, Math.min(chunk.end, length)))]);
    const size = body.length;
    return joined([Uint8Array.of(0x52, 0x49, 0x46, 0x46, size & 0xff, (size >> 8) & 0xff, (size >> 16) & 0xff, size >>> 24), body]);
  }
  return bytes;
}
