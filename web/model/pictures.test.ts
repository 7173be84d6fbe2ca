import { GIFEncoder } from "gifenc";
import { parseGIF } from "gifuct-js";
import { describe, expect, it, vi } from "vitest";
import { dataUrl, gifBytes, jpegBytes, pngBytes, webpBytes } from "./pictureFixture";
import {
  MAX_FRAMES,
  MAX_PICTURE_BYTES,
  MAX_PICTURE_PIXELS,
  PictureStore,
  composeGifFrames,
  isAnimatedPicture,
  pictureCache,
  pictureFitScale,
  pictureRefusals,
  pictureUrlRefusal,
  planFrames,
  readPictureFile,
  type PicturePlatform,
  type Pixels,
} from "./pictures";

/** Palette index 0 is the transparent one. */
const PALETTE = [
  [0, 0, 0],
  [255, 0, 0],
  [0, 0, 255],
  [0, 255, 0],
];

interface FixtureFrame {
  /** Palette indices of the 2 × 2 pixels, row by row. */
  readonly pixels: number[];
  readonly delay: number;
  readonly dispose?: number;
}

function gifUrl(frames: readonly FixtureFrame[], size = 2): string {
  return `data:image/gif;base64,${Buffer.from(gifFile(frames, size)).toString("base64")}`;
}

function gifFile(frames: readonly FixtureFrame[], size = 2): Uint8Array<ArrayBuffer> {
  const gif = GIFEncoder();
  frames.forEach((frame, i) =>
    gif.writeFrame(Uint8Array.from(frame.pixels), size, size, {
      ...(i === 0 ? { palette: PALETTE } : {}),
      delay: frame.delay,
      transparent: true,
      transparentIndex: 0,
      dispose: frame.dispose ?? 1,
    }),
  );
  gif.finish();
  return gif.bytes().slice();
}

const PNG = dataUrl("image/png", pngBytes(30, 20));
const OTHER_PNG = dataUrl("image/png", pngBytes(31, 20));
/** Headers the store accepts; the fake platform never decodes them. */
const ANIMATED_WEBP = dataUrl("image/webp", webpBytes(2, 2, { frames: 4 }));
const ANIMATED_GIF = dataUrl("image/gif", gifBytes(2, 2, [{ width: 2, height: 2 }, { width: 2, height: 2 }]));

/** Red, then blue over a hole that shows the red (cleared after), then green in one corner. */
const THREE_FRAMES = gifUrl([
  { pixels: [1, 1, 1, 1], delay: 40 },
  { pixels: [0, 2, 2, 2], delay: 10, dispose: 2 },
  { pixels: [0, 0, 0, 3], delay: 250 },
]);

interface FakeImage {
  complete: boolean;
  naturalWidth: number;
  naturalHeight: number;
}

interface Bitmap {
  readonly pixels?: Pixels;
  readonly frame?: unknown;
  readonly width: number;
  readonly height: number;
}

/** A platform whose images load when the test says so. */
function fakePlatform(imageDecoder?: typeof ImageDecoder) {
  const loads: { src: string; img: FakeImage; onLoad: () => void; onError: () => void }[] = [];
  const bitmapSizes: [number, number][] = [];
  /** What the store did, in order: "yield" for each turn it gave the page, "bitmap" for each frame kept. */
  const steps: string[] = [];
  const platform: PicturePlatform = {
    loadImage(src, onLoad, onError) {
      const img: FakeImage = { complete: false, naturalWidth: 0, naturalHeight: 0 };
      loads.push({ src, img, onLoad, onError });
      return img as unknown as HTMLImageElement;
    },
    imageDecoder,
    async bitmapFromPixels(pixels, width, height) {
      bitmapSizes.push([width, height]);
      steps.push("bitmap");
      // A bitmap is a copy, as the engine's is.
      const copy = { ...pixels, data: pixels.data.slice() };
      return { pixels: copy, width, height } as Bitmap as unknown as CanvasImageSource;
    },
    async bitmapFromFrame(frame, width, height) {
      bitmapSizes.push([width, height]);
      steps.push("bitmap");
      return { frame, width, height } as Bitmap as unknown as CanvasImageSource;
    },
    async nextTask() {
      steps.push("yield");
    },
  };
  const load = (src: string, w = 2, h = 2) => {
    for (const entry of loads.filter((l) => l.src === src)) {
      Object.assign(entry.img, { complete: true, naturalWidth: w, naturalHeight: h });
      entry.onLoad();
    }
  };
  const fail = (src: string) => {
    for (const entry of loads.filter((l) => l.src === src)) {
      entry.img.complete = true;
      entry.onError();
    }
  };
  return { platform, loads, load, fail, bitmapSizes, steps };
}

/** The RGBA of each pixel of a decoded fixture frame. */
function colours(frame: CanvasImageSource | undefined): number[][] {
  const data = (frame as unknown as Bitmap).pixels!.data;
  return Array.from({ length: data.length / 4 }, (_, i) => [...data.subarray(i * 4, i * 4 + 4)]);
}

async function animatedStore(url: string, imageDecoder?: typeof ImageDecoder, w = 2, h = 2) {
  const fake = fakePlatform(imageDecoder);
  const store = new PictureStore(fake.platform);
  const notices = vi.fn();
  store.onChange(notices);
  store.frameAt(url);
  fake.load(url, w, h);
  await vi.waitFor(() => expect(notices).toHaveBeenCalledTimes(2));
  return { store, fake };
}

describe("picture store", () => {
  it("loads a picture once, on first use, and tells listeners when it has loaded", () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const notices = vi.fn();
    const unsubscribe = store.onChange(notices);
    const url = PNG;
    expect(store.frameAt(url)).toBeUndefined();
    expect(store.naturalSize(url)).toBeUndefined();
    expect(store.isAnimated(url)).toBe(false);
    expect(fake.loads).toHaveLength(1);
    expect(notices).not.toHaveBeenCalled();
    fake.load(url, 30, 20);
    expect(notices).toHaveBeenCalledTimes(1);
    expect(store.frameAt(url, 123)).toBe(fake.loads[0]!.img);
    expect(store.naturalSize(url)).toEqual({ w: 30, h: 20 });
    expect(store.cache.size).toBe(1);
    unsubscribe();
    store.naturalSize(OTHER_PNG);
    fake.load(OTHER_PNG);
    expect(notices).toHaveBeenCalledTimes(1);
  });

  it("keeps a picture that fails to load undrawable and silent", () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const notices = vi.fn();
    store.onChange(notices);
    const url = OTHER_PNG;
    store.frameAt(url);
    fake.fail(url);
    expect(store.frameAt(url)).toBeUndefined();
    expect(store.naturalSize(url)).toBeUndefined();
    expect(notices).not.toHaveBeenCalled();
  });

  it("treats an empty or absent picture as not animated without loading it", () => {
    expect(isAnimatedPicture("")).toBe(false);
    expect(isAnimatedPicture(undefined)).toBe(false);
    expect(pictureCache.size).toBe(0);
  });
});

describe("GIF frames without a native decoder", () => {
  it("composes the frames and times them, with short durations counted as 100 ms", async () => {
    const { store } = await animatedStore(THREE_FRAMES);
    expect(store.isAnimated(THREE_FRAMES)).toBe(true);
    const entry = store.cache.get(THREE_FRAMES)!;
    expect(entry.total).toBe(390);
    expect(entry.frames!.map((f) => f.until)).toEqual([40, 140, 390]);
    const [first, second, third] = entry.frames!.map((f) => f.bitmap);
    const red = [255, 0, 0, 255];
    const blue = [0, 0, 255, 255];
    const clear = [0, 0, 0, 0];
    expect(colours(first)).toEqual([red, red, red, red]);
    expect(colours(second)).toEqual([red, blue, blue, blue]);
    // The second frame is cleared after it shows, so only the green corner is left.
    expect(colours(third)).toEqual([clear, clear, clear, [0, 255, 0, 255]]);

    const at = (clock: number) => store.frameAt(THREE_FRAMES, clock);
    expect([0, 39.9, 40, 139, 140, 389, 390, 430, -1, -350].map(at)).toEqual([
      first,
      first,
      second,
      second,
      third,
      third,
      first,
      second,
      third,
      second,
    ]);
  });

  it("shows frames without a delay for 100 ms each", async () => {
    const url = gifUrl([
      { pixels: [1, 1, 1, 1], delay: 0 },
      { pixels: [2, 2, 2, 2], delay: 0 },
    ]);
    const { store } = await animatedStore(url);
    expect(store.cache.get(url)!.frames!.map((f) => f.until)).toEqual([100, 200]);
  });

  it("plays the first 240 frames of a longer animation in a loop", async () => {
    const url = gifUrl(
      Array.from({ length: 300 }, (_, i) => ({ pixels: [1 + (i % 3), 1, 1, 1], delay: 50 })),
    );
    const { store } = await animatedStore(url);
    const entry = store.cache.get(url)!;
    expect(entry.frames).toHaveLength(MAX_FRAMES);
    expect(entry.total).toBe(MAX_FRAMES * 50);
    expect(store.frameAt(url, MAX_FRAMES * 50 + 1)).toBe(entry.frames![0]!.bitmap);
  });

  it.each([
    ["a single-frame GIF", gifUrl([{ pixels: [1, 1, 1, 1], delay: 100 }])],
    ["a GIF that cannot be decoded", "data:image/gif;base64,R0lGODlhAgACAPAAAP8AAAAAACwAAAAAAgACAAAC"],
    ["a WebP without a native decoder", ANIMATED_WEBP],
    ["a PNG", PNG],
  ])("keeps %s a still picture", async (_, url) => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const notices = vi.fn();
    store.onChange(notices);
    store.frameAt(url);
    fake.load(url);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(notices).toHaveBeenCalledTimes(1);
    expect(store.isAnimated(url)).toBe(false);
    expect(store.frameAt(url, 500)).toBe(fake.loads[0]!.img);
  });
});

describe("frames from the native decoder", () => {
  interface FakeTrack {
    animated: boolean;
    frameCount: number;
  }

  /** A decoder class whose frames have the given durations in microseconds. */
  function decoderClass(track: FakeTrack | null, durations: (number | null)[]) {
    const closed: string[] = [];
    const types: string[] = [];
    class FakeDecoder {
      tracks = { ready: Promise.resolve(), selectedTrack: track };
      completed = Promise.resolve();
      constructor(init: { type: string }) {
        types.push(init.type);
      }
      async decode({ frameIndex }: { frameIndex: number }) {
        const duration = durations[frameIndex % durations.length]!;
        return { image: { duration, index: frameIndex, close: () => closed.push(`frame ${frameIndex}`) } };
      }
      close() {
        closed.push("decoder");
      }
    }
    return { Decoder: FakeDecoder as unknown as typeof ImageDecoder, closed, types };
  }

  it("times frames from their durations and releases every frame and the decoder", async () => {
    const { Decoder, closed, types } = decoderClass({ animated: true, frameCount: 4 }, [null, 0, 5_000, 250_000]);
    const url = ANIMATED_WEBP;
    const { store } = await animatedStore(url, Decoder);
    expect(types).toEqual(["image/webp"]);
    expect(store.cache.get(url)!.frames!.map((f) => f.until)).toEqual([100, 200, 300, 550]);
    expect(closed).toEqual(["frame 0", "frame 1", "frame 2", "frame 3", "decoder"]);
  });

  it("keeps a large animation within the pixel budget by keeping its frames smaller", async () => {
    const { Decoder } = decoderClass({ animated: true, frameCount: 500 }, [40_000]);
    const url = dataUrl("image/webp", webpBytes(1000, 1000, { frames: 500 }));
    const { store, fake } = await animatedStore(url, Decoder, 1000, 1000);
    expect(store.cache.get(url)!.frames).toHaveLength(MAX_FRAMES);
    const [width, height] = fake.bitmapSizes[0]!;
    expect(width).toBeLessThan(1000);
    expect(MAX_FRAMES * width * height).toBeLessThanOrEqual(MAX_PICTURE_PIXELS);
    // The frame is still drawn at the picture's own size.
    expect(store.naturalSize(url)).toEqual({ w: 1000, h: 1000 });
  });

  it.each<[string, FakeTrack | null]>([
    ["no track", null],
    ["a still track", { animated: false, frameCount: 3 }],
    ["a single frame", { animated: true, frameCount: 1 }],
  ])("keeps a picture with %s still", async (_, track) => {
    const { Decoder, closed } = decoderClass(track, [100_000]);
    const fake = fakePlatform(Decoder);
    const store = new PictureStore(fake.platform);
    const url = ANIMATED_GIF;
    store.frameAt(url);
    fake.load(url);
    await vi.waitFor(() => expect(closed).toEqual(["decoder"]));
    expect(store.isAnimated(url)).toBe(false);
  });
});

describe("planFrames", () => {
  it.each<[number, number, number, ReturnType<typeof planFrames>]>([
    [3, 100, 100, { count: 3, width: 100, height: 100 }],
    [300, 100, 50, { count: 240, width: 100, height: 50 }],
    [240, 1000, 1000, { count: 240, width: 528, height: 528 }],
    [3, 6000, 5000, { count: 3, width: 5181, height: 4317 }],
    [2, 10000, 10000, undefined],
    [1, 100, 100, undefined],
    [5, 0, 0, undefined],
  ])("%d frames of %d x %d", (count, w, h, plan) => {
    expect(planFrames(count, w, h)).toEqual(plan);
  });
});

describe("loadPictureSize", () => {
  it("loads its own element and gives the size, or the open message", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const good = store.loadSize(PNG);
    const bad = store.loadSize(OTHER_PNG);
    fake.load(PNG, 64, 32);
    fake.fail(OTHER_PNG);
    await expect(good).resolves.toEqual({ w: 64, h: 32 });
    await expect(bad).rejects.toThrow(new Error("That picture couldn't be opened."));
    expect(store.cache.size).toBe(0);
  });
});

describe("readPictureFile", () => {
  it("reads an accepted file as a data URL of its type", async () => {
    const bytes = gifFile([{ pixels: [1, 1, 1, 1], delay: 10 }]);
    const file = new Blob([bytes.slice()], { type: "image/gif" });
    await expect(readPictureFile(file)).resolves.toBe(`data:image/gif;base64,${Buffer.from(bytes).toString("base64")}`);
  });

  it("accepts exactly 4 MB and rejects one byte more", async () => {
    const exact = new Uint8Array(MAX_PICTURE_BYTES);
    exact.set(pngBytes(100, 100));
    expect(await readPictureFile(new Blob([exact], { type: "image/png" }))).toMatch(/^data:image\/png;base64,iVBORw0KGgo.*A{100}/);
    const over = new Blob([new Uint8Array(MAX_PICTURE_BYTES + 1)], { type: "image/png" });
    await expect(readPictureFile(over)).rejects.toThrow(new Error("Pictures can be at most 4 MB."));
  });

  it("rejects an unlisted type before looking at the size", async () => {
    const big = new Blob([new Uint8Array(MAX_PICTURE_BYTES + 1)], { type: "image/svg+xml" });
    await expect(readPictureFile(big)).rejects.toThrow(new Error("Use a PNG, JPG, GIF or WebP picture."));
  });

  it("reports a file that cannot be read", async () => {
    const unreadable = { type: "image/jpeg", size: 10, arrayBuffer: () => Promise.reject(new Error("gone")) };
    await expect(readPictureFile(unreadable as unknown as Blob)).rejects.toThrow(
      new Error("That picture couldn't be read."),
    );
  });
});

describe("pictureFitScale", () => {
  it.each([
    [1000, 500, 96, 0.1],
    [10, 10, 96, 4],
    [5000, 10, 64, 0.05],
    [0, 0, 64, 4],
    [300, 200, 96, 0.32],
  ])("%d x %d into %d is %d", (w, h, target, scale) => {
    expect(pictureFitScale({ w, h }, target)).toBe(scale);
  });
});

describe("what a picture may cost", () => {
  const frames = (count: number, width: number, height: number) => Array(count).fill({ width, height });
  it.each<[string, string, string | undefined]>([
    ["a GIF of 4 frames of 8192 x 8192", dataUrl("image/gif", gifBytes(8192, 8192, frames(4, 8192, 8192))), pictureRefusals.tooLarge],
    ["a PNG of 16000 x 16000", dataUrl("image/png", pngBytes(16000, 16000)), pictureRefusals.tooLarge],
    ["a JPEG one pixel too wide", dataUrl("image/jpeg", jpegBytes(4097, 10)), pictureRefusals.tooLarge],
    ["a GIF whose small screen hides a huge frame", dataUrl("image/gif", gifBytes(2, 2, [{ left: 0, top: 4095, width: 2, height: 2 }])), pictureRefusals.tooLarge],
    ["a WebP canvas over the side limit", dataUrl("image/webp", webpBytes(5000, 10, { frames: 2 })), pictureRefusals.tooLarge],
    ["a GIF of 1001 tiny frames", dataUrl("image/gif", gifBytes(1, 1, frames(1001, 1, 1))), pictureRefusals.tooManyFrames],
    ["16 frames of 4096 x 4096", dataUrl("image/gif", gifBytes(4096, 4096, frames(16, 4096, 4096))), pictureRefusals.tooManyPixels],
    ["a picture the engines cannot read", "data:image/png;base64,AAAA", pictureRefusals.unreadable],
    ["a still of 4096 x 4096", dataUrl("image/png", pngBytes(4096, 4096)), undefined],
    ["15 frames of 4096 x 4096", dataUrl("image/gif", gifBytes(4096, 4096, frames(15, 4096, 4096))), undefined],
    // Only the first 240 frames are decoded, so only they are counted.
    ["1000 frames of 1024 x 1024", dataUrl("image/webp", webpBytes(1024, 1024, { frames: 1000 })), undefined],
    ["a typed URL that holds another format", dataUrl("image/gif", pngBytes(64, 64)), undefined],
  ])("%s", (_, url, refusal) => {
    expect(pictureUrlRefusal(url)).toBe(refusal);
  });

  it("never hands a refused picture to the engine and says why it is not shown", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const url = dataUrl("image/gif", gifBytes(8192, 8192, frames(80, 8192, 8192)));
    expect(store.frameAt(url)).toBeUndefined();
    expect(store.naturalSize(url)).toBeUndefined();
    expect(store.isAnimated(url)).toBe(false);
    expect(store.refusal(url)).toBe(pictureRefusals.tooLarge);
    expect(await store.loadSize(url).catch((error: Error) => error.message)).toBe(pictureRefusals.tooLarge);
    expect(fake.loads).toHaveLength(0);
    expect(store.refusal(PNG)).toBeUndefined();
  });

  it("refuses a chosen file over the limits with the limit's message", async () => {
    const file = new Blob([Uint8Array.from(gifBytes(8192, 8192, frames(4, 8192, 8192)))], { type: "image/gif" });
    await expect(readPictureFile(file)).rejects.toThrow(new Error(pictureRefusals.tooLarge));
    const unreadable = new Blob([new Uint8Array(10)], { type: "image/png" });
    await expect(readPictureFile(unreadable)).rejects.toThrow(new Error(pictureRefusals.unreadable));
  });
});

describe("decoding without holding up the page", () => {
  it("gives the page a turn before each frame, with either decoder", async () => {
    const script = await animatedStore(THREE_FRAMES);
    expect(script.fake.steps.join(" ")).toBe("yield bitmap yield bitmap yield bitmap yield");
    const { Decoder } = (() => {
      class FakeDecoder {
        tracks = { ready: Promise.resolve(), selectedTrack: { animated: true, frameCount: 2 } };
        completed = Promise.resolve();
        async decode() {
          return { image: { duration: 50_000, close() {} } };
        }
        close() {}
      }
      return { Decoder: FakeDecoder as unknown as typeof ImageDecoder };
    })();
    const native = await animatedStore(ANIMATED_WEBP, Decoder);
    expect(native.fake.steps.join(" ")).toBe("yield bitmap yield bitmap");
  });

  it("composes frames at the planned size in one buffer, keeping disposal", () => {
    // A 4 x 4 red picture, then a blue quarter in the lower right, cleared after it shows.
    const gif = GIFEncoder();
    gif.writeFrame(new Uint8Array(16).fill(1), 4, 4, { palette: PALETTE, transparent: true, transparentIndex: 0, delay: 10, dispose: 1 });
    const quarter = Uint8Array.from([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 2, 2]);
    gif.writeFrame(quarter, 4, 4, { transparent: true, transparentIndex: 0, delay: 10, dispose: 2 });
    gif.writeFrame(new Uint8Array(16), 4, 4, { transparent: true, transparentIndex: 0, delay: 10, dispose: 1 });
    gif.finish();
    const parsed = parseGIF(gif.bytes().slice().buffer);
    const seen: number[][][] = [];
    const buffers = new Set<unknown>();
    for (const { pixels } of composeGifFrames(parsed, { count: 3, width: 2, height: 2 })) {
      expect([pixels.width, pixels.height]).toEqual([2, 2]);
      buffers.add(pixels.data);
      seen.push(colours({ pixels } as unknown as CanvasImageSource));
    }
    const red = [255, 0, 0, 255];
    const blue = [0, 0, 255, 255];
    const clear = [0, 0, 0, 0];
    expect(seen).toEqual([
      [red, red, red, red],
      [red, red, red, blue],
      // Disposal 2 cleared the blue frame's rectangle (the whole picture), scaled to the plan.
      [clear, clear, clear, clear],
    ]);
    expect(buffers.size).toBe(1);
  });
});
