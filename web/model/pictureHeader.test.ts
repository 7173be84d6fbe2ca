import { GIFEncoder } from "gifenc";
import { describe, expect, it } from "vitest";
import { parseGIF } from "gifuct-js";
import { base64Bytes, firstFrameBytes, readPictureInfo, type PictureInfo } from "./pictureHeader";
import { apngBytes, gifBytes, jpegBytes, pngBytes, webpBytes } from "./pictureFixture";

function realGif(width: number, height: number, frames: number): number[] {
  const gif = GIFEncoder();
  for (let i = 0; i < frames; i++) {
    gif.writeFrame(new Uint8Array(width * height).fill(i % 2), width, height, { palette: [[0, 0, 0], [255, 0, 0]], delay: 20 });
  }
  gif.finish();
  return [...gif.bytes()];
}

const info = (width: number, height: number, frames = 1): PictureInfo => ({ width, height, frames });

describe("reading what a picture costs from its header", () => {
  it.each<[string, number[], PictureInfo | undefined]>([
    ["a PNG", pngBytes(16000, 16000), info(16000, 16000)],
    ["a JPEG with a segment before its frame header", jpegBytes(4032, 3024), info(4032, 3024)],
    ["a GIF as an encoder writes it", realGif(3, 2, 4), info(3, 2, 4)],
    ["a GIF of 80 huge frames", gifBytes(8192, 8192, Array(80).fill({ width: 8192, height: 8192 })), info(8192, 8192, 80)],
    ["a GIF whose frame reaches past its screen", gifBytes(1, 1, [{ left: 100, top: 5, width: 9000, height: 20 }]), info(9100, 25)],
    ["a GIF cut off inside a frame keeps the frames before", gifBytes(10, 10, Array(3).fill({ width: 10, height: 10 })).slice(0, -6), info(10, 10, 3)],
    ["a lossy WebP", webpBytes(640, 480, "lossy"), info(640, 480)],
    ["a lossless WebP", webpBytes(16384, 2, "lossless"), info(16384, 2)],
    ["an animated WebP", webpBytes(8192, 8192, { frames: 5 }), info(8192, 8192, 5)],
    ["an animated WebP cut off inside a frame keeps the frames before", webpBytes(16, 16, { frames: 3 }).slice(0, -4), info(16, 16, 3)],
    ["an animated PNG", apngBytes(4096, 4096, Array(120).fill({ width: 4096, height: 4096 })), info(4096, 4096, 120)],
    ["an animated PNG whose frame reaches past its canvas", apngBytes(10, 10, [{ width: 10, height: 10 }, { left: 5, top: 2, width: 9000, height: 30 }]), info(9005, 32, 2)],
    ["an animated PNG announcing fewer frames than it holds", apngBytes(64, 64, Array(300).fill({ width: 64, height: 64 }), { announced: 1 }), info(64, 64, 300)],
    ["an animated PNG announcing more frames than it holds", apngBytes(64, 64, Array(2).fill({ width: 64, height: 64 }), { announced: 4_000_000_000 }), info(64, 64, 4_000_000_000)],
    ["an animated PNG cut off in a frame header keeps the frames before", apngBytes(8, 8, Array(3).fill({ width: 8, height: 8 }), { announced: 0 }).slice(0, -41), info(8, 8, 2)],
    ["a PNG whose control chunk follows its image, which the engines ignore", apngBytes(8, 8, Array(5).fill({ width: 8, height: 8 }), { controlAfterImage: true }), info(8, 8)],
    ["a JPEG turned a quarter by its Exif block", jpegBytes(4000, 3000, 6), info(3000, 4000)],
    ["a JPEG turned upside down by its Exif block", jpegBytes(4000, 3000, 3), info(4000, 3000)],
    ["a PNG cut off in its header", pngBytes(10, 10).slice(0, 20), undefined],
    ["a JPEG that starts its scan before any frame header", [0xff, 0xd8, 0xff, 0xda, 0, 2, 0xff, 0xd9], undefined],
    ["a picture of 0 x 0", pngBytes(0, 0), undefined],
    ["a bitmap, which the picture types exclude", [0x42, 0x4d, 0, 0, 0, 0, 0, 0, 0, 0], undefined],
    ["nothing", [], undefined],
  ])("%s", (_, bytes, expected) => {
    const raw = Uint8Array.from(bytes);
    expect(readPictureInfo(raw)).toEqual(expected);
    // Read through the payload of a data URL, decoded only where needed, it is the same.
    expect(readPictureInfo(base64Bytes(Buffer.from(raw).toString("base64"))!)).toEqual(expected);
  });

  it("stops counting frames once they pass the limit", () => {
    const many = gifBytes(2, 2, Array(5000).fill({ width: 2, height: 2 }));
    expect(readPictureInfo(Uint8Array.from(many), 1000)).toEqual(info(2, 2, 1001));
    expect(readPictureInfo(Uint8Array.from(webpBytes(2, 2, { frames: 50 })), 10)).toEqual(info(2, 2, 11));
    expect(readPictureInfo(Uint8Array.from(apngBytes(2, 2, Array(50).fill({ width: 2, height: 2 }), { announced: 1 })), 10)).toEqual(info(2, 2, 11));
  });
});

describe("the first frame alone", () => {
  const first = (bytes: number[]) => firstFrameBytes(Uint8Array.from(bytes));
  const pngChunkKinds = (bytes: Uint8Array) => {
    const kinds: string[] = [];
    for (let at = 8; at < bytes.length; ) {
      const size = new DataView(bytes.buffer, bytes.byteOffset).getUint32(at);
      kinds.push(String.fromCharCode(...bytes.subarray(at + 4, at + 8)));
      at += 12 + size;
    }
    return kinds;
  };

  it.each<[string, number[], PictureInfo]>([
    ["an animated PNG keeps its image data alone", apngBytes(300, 200, Array(120).fill({ width: 300, height: 200 })), info(300, 200)],
    ["an animated GIF keeps its first frame", realGif(5, 4, 80), info(5, 4)],
    ["an animated WebP keeps its first frame", webpBytes(64, 32, { frames: 40 }), info(64, 32)],
  ])("%s", (_, bytes, expected) => {
    const still = first(bytes);
    expect(readPictureInfo(still)).toEqual(expected);
    expect(still.length).toBeLessThan(bytes.length);
  });

  it("leaves a file an engine reads as the first frame", () => {
    expect(pngChunkKinds(first(apngBytes(8, 8, Array(3).fill({ width: 8, height: 8 }))))).toEqual(["IHDR", "IDAT", "IEND"]);
    const gif = parseGIF(first(realGif(3, 2, 4)).slice().buffer);
    expect(gif.frames.filter((frame) => "image" in frame)).toHaveLength(1);
    const webp = first(webpBytes(64, 32, { frames: 3 }));
    // The container's size counts everything after its first eight bytes.
    expect(new DataView(webp.buffer).getUint32(4, true)).toBe(webp.length - 8);
  });

  it.each<[string, number[]]>([
    ["a still PNG", pngBytes(10, 10)],
    ["a GIF of one frame", realGif(3, 2, 1)],
    ["a JPEG", jpegBytes(10, 10)],
    ["a WebP of one frame", webpBytes(10, 10, { frames: 1 })],
    ["something else", [1, 2, 3]],
  ])("leaves %s as it is", (_, bytes) => {
    const raw = Uint8Array.from(bytes);
    expect(firstFrameBytes(raw)).toBe(raw);
  });
});

describe("base64 payloads", () => {
  it.each([
    ["AAEC", [0, 1, 2]],
    ["AAE=", [0, 1]],
    ["AA==", [0]],
    ["AAE", [0, 1]],
    ["/+8", [255, 239]],
  ])("%s reads as its bytes", (text, bytes) => {
    const read = base64Bytes(text)!;
    expect(Array.from({ length: read.length }, (_, i) => read.at(i))).toEqual(bytes);
    expect(read.at(read.length)).toBeUndefined();
    expect(read.at(-1)).toBeUndefined();
  });

  it.each(["A=AA", "AAAAA", "AA=A", "A==="])("%s is refused as the engines refuse it", (text) => {
    expect(base64Bytes(text)).toBeUndefined();
  });
});
