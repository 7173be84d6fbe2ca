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
 * The canvas and frame count of a PNG, GIF, JPEG or WebP picture, or undefined when the
 * bytes are none of them or their header is cut short. A PNG and a JPEG are one frame:
 * only GIF and WebP frames are ever decoded one by one.
 */
export function readPictureInfo(bytes: PictureBytes, frameLimit = Number.MAX_SAFE_INTEGER): PictureInfo | undefined {
  const r = new Reader(bytes);
  let info: PictureInfo | undefined;
  if (r.startsWith(PNG_SIGNATURE)) info = readPng(r);
  else if (r.ascii(0, 6) === "GIF87a" || r.ascii(0, 6) === "GIF89a") info = readGif(r, bytes.length, frameLimit);
  else if (r.startsWith([0xff, 0xd8, 0xff])) info = readJpeg(r, bytes.length);
  else if (r.ascii(0, 4) === "RIFF" && r.ascii(8, 4) === "WEBP") info = readWebp(r, bytes.length, frameLimit);
  return info && Number.isFinite(info.width + info.height) && info.width > 0 && info.height > 0 ? info : undefined;
}

function readPng(r: Reader): PictureInfo | undefined {
  if (r.ascii(12, 4) !== "IHDR") return undefined;
  return { width: r.be(16, 4), height: r.be(20, 4), frames: 1 };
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

function readGif(r: Reader, length: number, frameLimit: number): PictureInfo {
  let width = r.le(6, 2);
  let height = r.le(8, 2);
  const packed = r.byte(10);
  let p = 13 + (packed & 0x80 ? 3 * 2 ** ((packed & 7) + 1) : 0);
  let frames = 0;
  // A file cut short keeps the frames read so far, as the engines show them.
  while (p < length && frames <= frameLimit) {
    const block = r.byte(p);
    if (block === 0x2c) {
      width = Math.max(width, r.le(p + 1, 2) + r.le(p + 5, 2));
      height = Math.max(height, r.le(p + 3, 2) + r.le(p + 7, 2));
      const local = r.byte(p + 9);
      p += 10 + (local & 0x80 ? 3 * 2 ** ((local & 7) + 1) : 0);
      // The byte after the colour table is the code size, then the image data.
      p = skipSubBlocks(r, p + 1, length);
      frames++;
    } else if (block === 0x21) {
      p = skipSubBlocks(r, p + 2, length);
    } else {
      break;
    }
  }
  return { width, height, frames };
}

/** Start-of-frame markers: every SOFn except DHT (C4), JPG (C8) and DAC (CC). */
function isStartOfFrame(marker: number): boolean {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

function readJpeg(r: Reader, length: number): PictureInfo | undefined {
  let p = 2;
  while (p < length) {
    if (r.byte(p) !== 0xff) return undefined;
    const marker = r.byte(p + 1);
    if (marker === 0xff) {
      p++;
      continue;
    }
    if (isStartOfFrame(marker)) return { width: r.be(p + 7, 2), height: r.be(p + 5, 2), frames: 1 };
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

function readWebp(r: Reader, length: number, frameLimit: number): PictureInfo | undefined {
  let canvas: { width: number; height: number } | undefined;
  let width = 0;
  let height = 0;
  let frames = 0;
  for (let p = 12; p + 8 <= length && frames <= frameLimit; ) {
    const kind = r.ascii(p, 4);
    const size = r.le(p + 4, 4);
    const data = p + 8;
    if (kind === "VP8X") {
      canvas = { width: r.le(data + 4, 3) + 1, height: r.le(data + 7, 3) + 1 };
    } else if (kind === "ANMF") {
      width = Math.max(width, r.le(data, 3) * 2 + r.le(data + 6, 3) + 1);
      height = Math.max(height, r.le(data + 3, 3) * 2 + r.le(data + 9, 3) + 1);
      frames++;
    } else if (!canvas && kind === "VP8 ") {
      if (!r.startsWith([0x9d, 0x01, 0x2a], data + 3)) return undefined;
      return { width: r.le(data + 6, 2) & 0x3fff, height: r.le(data + 8, 2) & 0x3fff, frames: 1 };
    } else if (!canvas && kind === "VP8L") {
      if (r.byte(data) !== 0x2f) return undefined;
      const bits = r.le(data + 1, 4);
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1, frames: 1 };
    }
    if (!Number.isFinite(size)) break;
    p = data + size + (size % 2);
  }
  if (!canvas) return undefined;
  return { width: Math.max(canvas.width, width), height: Math.max(canvas.height, height), frames: Math.max(1, frames) };
}
