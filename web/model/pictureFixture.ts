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

function pngChunk(kind: string, data: Bytes): number[] {
  // The readers never look at the checksum.
  return [...be(data.length, 4), ...ascii(kind), ...data, 0, 0, 0, 0];
}

export interface FrameRect {
  readonly left?: number;
  readonly top?: number;
  readonly width: number;
  readonly height: number;
}

export interface AnimatedPngForm {
  /** What the animation control chunk says; the number of frames unless stated. */
  readonly announced?: number;
  /** The control chunk comes after the image data, where the engines ignore it. */
  readonly controlAfterImage?: boolean;
}

/** An animated PNG with a frame header and frame data chunk per rectangle (the first is the image data). */
export function apngBytes(width: number, height: number, frames: readonly FrameRect[], form: AnimatedPngForm = {}): number[] {
  const control = pngChunk("acTL", [...be(form.announced ?? frames.length, 4), ...be(0, 4)]);
  const out = pngBytes(width, height);
  if (!form.controlAfterImage) out.push(...control);
  let sequence = 0;
  frames.forEach((frame, i) => {
    out.push(
      ...pngChunk("fcTL", [
        ...be(sequence++, 4),
        ...be(frame.width, 4),
        ...be(frame.height, 4),
        ...be(frame.left ?? 0, 4),
        ...be(frame.top ?? 0, 4),
        ...be(1, 2),
        ...be(10, 2),
        0,
        0,
      ]),
    );
    out.push(...(i === 0 ? pngChunk("IDAT", [1, 2, 3]) : pngChunk("fdAT", [...be(sequence++, 4), 1, 2, 3])));
    if (i === 0 && form.controlAfterImage) out.push(...control);
  });
  out.push(...pngChunk("IEND", []));
  return out;
}


/** A GIF of the given screen and frame rectangles, each frame an empty image block. */
export function gifBytes(width: number, height: number, frames: readonly FrameRect[]): number[] {
  const out = [...ascii("GIF89a"), ...le(width, 2), ...le(height, 2), 0, 0, 0];
  for (const frame of frames) {
    out.push(0x21, 0xf9, 4, 0, 10, 0, 0, 0);
    out.push(0x2c, ...le(frame.left ?? 0, 2), ...le(frame.top ?? 0, 2), ...le(frame.width, 2), ...le(frame.height, 2), 0);
    out.push(2, 1, 0, 0);
  }
  out.push(0x3b);
  return out;
}

/** A JPEG's headers; with an orientation, an Exif block (little-endian) that gives it. */
export function jpegBytes(width: number, height: number, orientation?: number): number[] {
  const app0 = [0xff, 0xe0, ...be(16, 2), ...ascii("JFIF"), 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const tiff = [...ascii("II"), ...le(42, 2), ...le(8, 4), ...le(1, 2), ...le(0x0112, 2), ...le(3, 2), ...le(1, 4), ...le(orientation ?? 1, 2), 0, 0, ...le(0, 4)];
  const exif = [...ascii("Exif"), 0, 0, ...tiff];
  const app1 = orientation === undefined ? [] : [0xff, 0xe1, ...be(exif.length + 2, 2), ...exif];
  const sof = [0xff, 0xc2, ...be(17, 2), 8, ...be(height, 2), ...be(width, 2), 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1];
  return [0xff, 0xd8, ...app0, ...app1, ...sof, 0xff, 0xd9];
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
