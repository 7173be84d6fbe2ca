import { GIFEncoder } from "gifenc";
import { describe, expect, it } from "vitest";
import { base64Bytes, readPictureInfo, type PictureInfo } from "./pictureHeader";
import { gifBytes, jpegBytes, pngBytes, webpBytes } from "./pictureFixture";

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
