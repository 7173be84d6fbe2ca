/*
 * Picture headers for tests: just enough of each format for its header and block walk,
 * describing pictures of any size and frame count in a few bytes. None of them decodes.
 */

type Bytes = readonly number[];

const le = (value: number, size: number): number[] => Array.from({ length: size }, (_, i) => Math.floor(value / 256 ** i) % 256);
const be = (value: number, size: number): number[] => le(value, size).reverse();
const ascii = (text: string): number[] => Array.from(text, (c) => c.charCodeAt(0));

export function pngBytes(width: number, height: number): number[] {
  const ihdr = [...be(width, 4), ...be(height, 4), 8, 6, 0, 0, 0];
  return [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...be(13, 4), ...ascii("IHDR"), ...ihdr, 0, 0, 0, 0];
}

export interface GifFrameRect {
  readonly left?: number;
  readonly top?: number;
  readonly width: number;
  readonly height: number;
}

/** A GIF of the given screen and frame rectangles, each frame an empty image block. */
export function gifBytes(width: number, height: number, frames: readonly GifFrameRect[]): number[] {
  const out = [...ascii("GIF89a"), ...le(width, 2), ...le(height, 2), 0, 0, 0];
  for (const frame of frames) {
    out.push(0x21, 0xf9, 4, 0, 10, 0, 0, 0);
    out.push(0x2c, ...le(frame.left ?? 0, 2), ...le(frame.top ?? 0, 2), ...le(frame.width, 2), ...le(frame.height, 2), 0);
    out.push(2, 1, 0, 0);
  }
  out.push(0x3b);
  return out;
}

export function jpegBytes(width: number, height: number): number[] {
  const app0 = [0xff, 0xe0, ...be(16, 2), ...ascii("JFIF"), 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const sof = [0xff, 0xc2, ...be(17, 2), 8, ...be(height, 2), ...be(width, 2), 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1];
  return [0xff, 0xd8, ...app0, ...sof, 0xff, 0xd9];
}

function riff(chunks: readonly Bytes[]): number[] {
  const body = [...ascii("WEBP"), ...chunks.flat()];
  return [...ascii("RIFF"), ...le(body.length, 4), ...body];
}

function chunk(kind: string, data: Bytes): number[] {
  return [...ascii(kind), ...le(data.length, 4), ...data, ...(data.length % 2 ? [0] : [])];
}

/** A lossy, a lossless, or an extended WebP with `frames` animation frames covering its canvas. */
export function webpBytes(width: number, height: number, form: "lossy" | "lossless" | { frames: number }): number[] {
  if (form === "lossy") return riff([chunk("VP8 ", [0, 0, 0, 0x9d, 0x01, 0x2a, ...le(width, 2), ...le(height, 2)])]);
  if (form === "lossless") return riff([chunk("VP8L", [0x2f, ...le((width - 1) + (height - 1) * 2 ** 14, 4)])]);
  const frame = chunk("ANMF", [...le(0, 3), ...le(0, 3), ...le(width - 1, 3), ...le(height - 1, 3), ...le(100, 3), 0]);
  return riff([
    chunk("VP8X", [0x02, 0, 0, 0, ...le(width - 1, 3), ...le(height - 1, 3)]),
    chunk("ANIM", [0, 0, 0, 0, 0, 0]),
    ...Array.from({ length: form.frames }, () => frame),
  ]);
}

export function dataUrl(type: string, bytes: Bytes): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return `data:${type};base64,${btoa(binary)}`;
}
