import { GIFEncoder } from "gifenc";
import { parseGIF } from "gifuct-js";
import { describe, expect, it, vi } from "vitest";
import { composeGifFrames, MAX_FRAMES, MAX_PICTURE_PIXELS, planFrames, type Pixels } from "./gifFrames";
import { apngBytes, dataUrl, gifBytes, jpegBytes, pngBytes, webpBytes } from "./pictureFixture";
import { base64Bytes, readPictureInfo } from "./pictureHeader";
import {
  decodedSide,
  IDLE_PICTURE_BYTES,
  isAnimatedPicture,
  MAX_PICTURE_BYTES,
  pictureCache,
  pictureFitScale,
  pictureRefusals,
  PictureStore,
  pictureUrlRefusal,
  readPictureFile,
  stillPictureUrl,
  VIEW_PICTURE_BYTES,
  type PictureArea,
  type PicturePlatform,
  type PictureRendition,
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

interface Bitmap {
  readonly pixels?: Pixels;
  readonly frame?: unknown;
  readonly width: number;
  readonly height: number;
}

interface StillDecode {
  readonly bytes: Uint8Array<ArrayBuffer>;
  readonly type: string;
  readonly width: number;
  readonly height: number;
  readonly resized: boolean;
  readonly part: PictureArea | undefined;
  finish(): void;
  fail(): void;
}

/** A platform whose still pictures are decoded when the test says so. */
function fakePlatform(imageDecoder?: typeof ImageDecoder, turns: "at once" | "a task each" = "at once") {
  const stills: StillDecode[] = [];
  const bitmapSizes: [number, number][] = [];
  const released: unknown[] = [];
  /** What the store did, in order: "yield" for each turn it gave the page, "bitmap" for each frame kept. */
  const steps: string[] = [];
  const platform: PicturePlatform = {
    decodeStill(bytes, type, width, height, resized, part) {
      return new Promise((resolve, reject) => {
        stills.push({
          bytes,
          type,
          width,
          height,
          resized,
          part,
          finish: () => resolve({ width, height } as Bitmap as unknown as CanvasImageSource),
          fail: () => reject(new Error("cannot decode")),
        });
      });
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
      if (turns === "a task each") await new Promise((resolve) => setTimeout(resolve, 0));
    },
    release(image) {
      released.push(image);
    },
  };
  /** Lets the store start its next decode, and finishes every decode started. */
  const finishAll = async () => {
    for (let round = 0; round < 1000; round++) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      const open = stills.filter((decode) => !(decode as { done?: boolean }).done);
      if (open.length === 0) return;
      for (const decode of open) {
        (decode as { done?: boolean }).done = true;
        decode.finish();
      }
    }
  };
  return { platform, stills, bitmapSizes, released, steps, finishAll };
}

/** The RGBA of each pixel of a decoded fixture frame. */
function colours(frame: CanvasImageSource | undefined): number[][] {
  const data = (frame as unknown as Bitmap).pixels!.data;
  return Array.from({ length: data.length / 4 }, (_, i) => [...data.subarray(i * 4, i * 4 + 4)]);
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The store with the frames of an animated picture decoded for a view that plays them at full size. */
async function animatedStore(url: string, imageDecoder?: typeof ImageDecoder) {
  const fake = fakePlatform(imageDecoder);
  const store = new PictureStore(fake.platform);
  const view = store.use(true);
  view.frameAt(url, 0, undefined);
  const decoding = () => store.renditions().some((r) => r.animated && (r.state === "queued" || r.state === "decoding"));
  await vi.waitFor(() => expect(decoding()).toBe(false));
  return { store, fake, view, rendition: animation(store, url)! };
}

function animation(store: PictureStore, url: string): PictureRendition | undefined {
  return [...(store.cache.get(url)?.renditions.values() ?? [])].find((rendition) => rendition.animated);
}

describe("picture store", () => {
  it("knows a picture's size from its header and decodes nothing until a view draws it", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    expect(store.naturalSize(PNG)).toEqual({ w: 30, h: 20 });
    expect(store.refusal(PNG)).toBeUndefined();
    expect(store.isAnimated(PNG)).toBe(false);
    await expect(store.loadSize(PNG)).resolves.toEqual({ w: 30, h: 20 });
    // Without a view's hold nothing is decoded.
    expect(store.frameAt(PNG, 0, 1)).toBeUndefined();
    await settled();
    expect(fake.stills).toHaveLength(0);
  });

  it("decodes a picture for a view at the size it draws it, shares the decode, and tells listeners once it is done", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const notices = vi.fn();
    store.onChange(notices);
    const url = dataUrl("image/png", pngBytes(4096, 2048));
    const card = store.use(false);
    // 4096 pixels drawn at 0.02 are 82 device pixels: decoded at 128.
    expect(card.frameAt(url, 0, 0.02)).toBeUndefined();
    expect(card.waiting).toBe(true);
    const another = store.use(false);
    another.frameAt(url, 0, 0.025);
    await settled();
    expect(fake.stills.map(({ width, height, resized, type }) => [width, height, resized, type])).toEqual([[128, 64, true, "image/png"]]);
    expect(card.decodedSince).toBe(false);
    fake.stills[0]!.finish();
    await vi.waitFor(() => expect(notices).toHaveBeenCalledTimes(1));
    expect(card.decodedSince).toBe(true);
    expect(card.frameAt(url, 0, 0.02)?.image).toMatchObject({ width: 128, height: 64 });
    expect(card.waiting).toBe(false);
    // What is decoded is drawn for anyone, held or not.
    expect(store.frameAt(url, 0, 0.02)?.image).toMatchObject({ width: 128 });
  });

  it("decodes larger for a view that draws larger, showing the smaller meanwhile, and never smaller again", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const url = dataUrl("image/png", pngBytes(1000, 1000));
    const preview = store.use(true);
    preview.frameAt(url, 0, 0.1);
    await fake.finishAll();
    expect(preview.frameAt(url, 0, 0.1)?.image).toMatchObject({ width: 128 });
    // Drawn at 0.4, it asks for 512 and shows the 128 until that is decoded.
    expect(preview.frameAt(url, 0, 0.4)?.image).toMatchObject({ width: 128 });
    expect(preview.waiting).toBe(true);
    await fake.finishAll();
    expect(preview.frameAt(url, 0, 0.4)?.image).toMatchObject({ width: 512 });
    expect(preview.frameAt(url, 0, 0.05)?.image).toMatchObject({ width: 512 });
    // At full size and beyond, the picture's own size.
    preview.frameAt(url, 0, 3);
    await fake.finishAll();
    expect(preview.frameAt(url, 0, 3)?.image).toMatchObject({ width: 1000 });
    expect(fake.stills.map((decode) => [decode.width, decode.resized])).toEqual([[128, true], [512, true], [1000, false]]);
    // The smaller ones it let go of wait, unheld, in the idle budget.
    expect(store.renditions().map((r) => [r.side, r.holders])).toEqual([[128, 0], [512, 0], [1000, 1]]);
  });

  it.each([
    ["a picture drawn at its own size", 96, 1, 96],
    ["a 4096-pixel picture fitted to 205 pixels", 4096, 0.05, 256],
    ["a picture barely shrunk", 3000, 0.9, 3000],
    ["a picture drawn a few pixels wide", 4096, 0.001, 32],
  ])("decodes %s at its size rounded up", (_, side, scale, decoded) => {
    expect(decodedSide({ w: side, h: side / 2 }, scale)).toBe(decoded);
  });

  it("keeps what no view holds within the idle budget, letting the least recently used go first", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    // Full-size decodes of 2048 x 2048: 16 MB each, two fit the idle budget.
    const urls = [1, 2, 3].map((i) => dataUrl("image/png", pngBytes(2048, 2048 - i)));
    expect(2 * 2048 * 2048 * 4).toBeLessThanOrEqual(IDLE_PICTURE_BYTES);
    const views = urls.map((url) => {
      const view = store.use(false);
      view.frameAt(url, 0, 1);
      return view;
    });
    await fake.finishAll();
    expect(fake.released).toHaveLength(0);
    views.forEach((view) => view.letGo());
    expect(fake.released).toHaveLength(1);
    expect(store.renditions().map((r) => r.height)).toEqual([2046, 2045]);
    // Asked for again, an idle one is drawn at once, without a decode.
    const again = store.use(false);
    expect(again.frameAt(urls[1]!, 0, 1)).toBeDefined();
    expect(fake.stills).toHaveLength(3);
  });

  it("never starts the decode of a picture no view holds any more", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const first = store.use(false);
    const second = store.use(false);
    first.frameAt(PNG, 0, 1);
    second.frameAt(OTHER_PNG, 0, 1);
    await settled();
    // One decode at a time: the second waits, and goes with its view.
    expect(fake.stills).toHaveLength(1);
    second.letGo();
    await fake.finishAll();
    expect(fake.stills.map((decode) => decode.width)).toEqual([30]);
    expect(store.renditions()).toHaveLength(1);
  });

  it("draws nothing of a picture the engine cannot decode, and does not ask again", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const view = store.use(false);
    view.frameAt(PNG, 0, 1);
    await settled();
    fake.stills[0]!.fail();
    await vi.waitFor(() => expect(view.decodedSince).toBe(true));
    expect(view.frameAt(PNG, 0, 1)).toBeUndefined();
    expect(view.waiting).toBe(false);
    // Nor does it take room in the crosshair's size any more.
    expect(store.naturalSize(PNG)).toBeUndefined();
    expect(store.use(true).frameAt(PNG, 0, 0.1)).toBeUndefined();
    await settled();
    expect(fake.stills).toHaveLength(1);
  });

  it("gives the engine the first frame alone of an animated picture", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const url = dataUrl("image/png", apngBytes(64, 64, Array(20).fill({ width: 64, height: 64 })));
    expect(store.naturalSize(url)).toEqual({ w: 64, h: 64 });
    // The engine shows an animated PNG's first frame on a canvas: it is a still here.
    expect(store.isAnimated(url)).toBe(false);
    store.use(true).frameAt(url, 0, 1);
    await settled();
    expect(readPictureInfo(fake.stills[0]!.bytes)).toEqual({ width: 64, height: 64, frames: 1 });
  });

  it("treats an empty or absent picture as not animated without reading it", () => {
    expect(isAnimatedPicture("")).toBe(false);
    expect(isAnimatedPicture(undefined)).toBe(false);
    expect(pictureCache.size).toBe(0);
  });
});

describe("the part of a picture that shows", () => {
  const BIG = dataUrl("image/png", pngBytes(4096, 4096));
  /** A 512 x 512 canvas over the middle of the picture drawn 32 times its size: 16 x 16 of its pixels show. */
  const MIDDLE = { x: 2040, y: 2040, w: 16, h: 16 };

  it("is all that is decoded of a picture drawn far larger than the view, at the picture's own resolution", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const overlay = store.use(true);
    expect(overlay.frameAt(BIG, 0, 32, MIDDLE)).toBeUndefined();
    await fake.finishAll();
    const [decode] = fake.stills;
    // With a margin around it, not resized: drawn enlarged, each of its pixels stays sharp.
    expect(decode).toMatchObject({ part: { x: 2032, y: 2032, w: 32, h: 32 }, width: 32, height: 32, resized: false });
    expect(overlay.frameAt(BIG, 0, 32, MIDDLE)).toMatchObject({ image: { width: 32 }, area: decode!.part });
  });

  it("is decoded again only once the view shows what lies beyond it, the part decoded before standing in", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const overlay = store.use(true);
    overlay.frameAt(BIG, 0, 32, MIDDLE);
    await fake.finishAll();
    // Moved by a few pixels: still within the part decoded.
    expect(overlay.frameAt(BIG, 0, 32, { ...MIDDLE, x: MIDDLE.x + 4 })).toBeDefined();
    expect(overlay.waiting).toBe(false);
    const moved = { ...MIDDLE, x: 1000 };
    expect(overlay.frameAt(BIG, 0, 32, moved)?.area).toEqual({ x: 2032, y: 2032, w: 32, h: 32 });
    expect(overlay.waiting).toBe(true);
    await fake.finishAll();
    expect(overlay.frameAt(BIG, 0, 32, moved)?.area).toEqual({ x: 992, y: 2032, w: 32, h: 32 });
    expect(fake.stills).toHaveLength(2);
  });

  it.each<[string, PictureArea, number, Partial<StillDecode>]>([
    ["most of the picture", { x: 100, y: 100, w: 3500, h: 3500 }, 0.25, { part: undefined, width: 1024, resized: true }],
    ["a part drawn smaller", { x: 0, y: 0, w: 1024, h: 1024 }, 0.5, { part: { x: 0, y: 0, w: 1280, h: 1280 }, width: 640, resized: true }],
  ])("decodes %s as it is drawn", async (_, shown, scale, decoded) => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    store.use(true).frameAt(BIG, 0, scale, shown);
    await settled();
    expect(fake.stills[0]).toMatchObject(decoded);
  });

  it("decodes a JPEG whole, whose engines differ on where a part of a turned one lies", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    store.use(true).frameAt(dataUrl("image/jpeg", jpegBytes(4096, 4096)), 0, 32, MIDDLE);
    await settled();
    // Whole, and so smaller than its own size: 64 MB of it would not fit a view's budget.
    expect(fake.stills[0]).toMatchObject({ part: undefined, width: 2048 });
  });

  it("decodes nothing of a picture none of which shows, and does not wait for it", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const view = store.use(true);
    expect(view.frameAt(BIG, 0, 1, { x: 0, y: 0, w: 0, h: 0 })).toBeUndefined();
    expect(view.waiting).toBe(false);
    await settled();
    expect(fake.stills).toHaveLength(0);
  });
});

describe("a crosshair's pictures in one view", () => {
  /** 24 different pictures of 4096 x 4096, each drawn whole at its own size. */
  const pictures = Array.from({ length: 24 }, (_, i) => dataUrl("image/png", [...pngBytes(4096, 4096), ...Buffer.from(`layer ${i}`)]));

  it("share the view's budget, the largest decodes giving way first", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const view = store.use(true);
    const small = dataUrl("image/png", pngBytes(100, 100));
    const draw = () => [small, ...pictures].forEach((url) => view.frameAt(url, 0, 1));
    for (let frame = 0; frame < 3; frame++) {
      draw();
      await fake.finishAll();
    }
    draw();
    expect(view.waiting).toBe(false);
    expect(view.heldBytes()).toBeLessThanOrEqual(VIEW_PICTURE_BYTES);
    const sides = [...view.held.entries()].map(([url, held]) => [url === small, held.side]);
    // The small one is kept at its size; the large ones alike, halved until they fit.
    expect(sides[0]).toEqual([true, 100]);
    expect(new Set(sides.slice(1).map(([, side]) => side))).toEqual(new Set([512, 1024]));
  });

  it("are decoded at the size asked again once the view lets go of most of them", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    const view = store.use(true);
    pictures.forEach((url) => view.frameAt(url, 0, 0.25));
    view.keepOnly(pictures.slice(0, 1));
    view.frameAt(pictures[0]!, 0, 0.25);
    await fake.finishAll();
    expect(view.frameAt(pictures[0]!, 0, 0.25)?.image).toMatchObject({ width: 1024 });
  });
});

describe("the decoded pictures of a library grid", () => {
  /** 300 different pictures of 4096 x 4096, as library cards show them. */
  const pictures = Array.from({ length: 300 }, (_, i) => dataUrl("image/png", [...pngBytes(4096, 4096), ...Buffer.from(`card ${i}`)]));
  const COLUMNS = 5;
  /** Rows in view, and rows the grid keeps in the page around them. */
  const ROWS_IN_VIEW = 3;
  const OVERSCAN = 3;
  /** A fitted picture (scale 0.05) in a card's box: about 60 device pixels. */
  const CARD_SCALE = 0.05 * 0.29;

  it("decodes no picture at full size while the whole grid scrolls down and back, but the editor's", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    // The editor draws the active crosshair's picture large: the part on its canvas shows.
    const editor = store.use(true);
    editor.frameAt(pictures[0]!, 0, 4, { x: 1900, y: 1950, w: 300, h: 200 });
    const cards = new Map<number, ReturnType<typeof store.use>>();
    let mostFull = 0;
    let mostBytes = 0;
    let mostDecoded = 0;
    const rows = pictures.length / COLUMNS;
    const firstRows = [...Array(rows).keys(), ...[...Array(rows).keys()].reverse()];
    for (const first of firstRows) {
      const shown = new Set<number>();
      for (let row = Math.max(0, first - OVERSCAN); row < Math.min(rows, first + ROWS_IN_VIEW + OVERSCAN); row++) {
        for (let column = 0; column < COLUMNS; column++) shown.add(row * COLUMNS + column);
      }
      // Cards leaving the page let go; cards coming in draw, and draw again once told.
      for (const [index, card] of cards) {
        if (!shown.has(index)) {
          card.letGo();
          cards.delete(index);
        }
      }
      for (const index of shown) {
        let card = cards.get(index);
        if (!card) cards.set(index, (card = store.use(false)));
        if (card.waiting || !card.decodedSince) card.frameAt(pictures[index]!, 0, CARD_SCALE);
        if (!card.waiting) card.letGo();
      }
      // A few decodes finish between two scroll steps.
      for (let i = 0; i < 3; i++) {
        await settled();
        fake.stills.filter((decode) => !(decode as { done?: boolean }).done).forEach((decode) => {
          (decode as { done?: boolean }).done = true;
          decode.finish();
        });
      }
      const alive = store.renditions().filter((r) => r.state === "ready");
      mostFull = Math.max(mostFull, alive.filter((r) => r.full).length);
      mostBytes = Math.max(mostBytes, alive.reduce((sum, r) => sum + r.width * r.height * 4, 0));
      mostDecoded = Math.max(mostDecoded, alive.length);
    }
    expect(mostFull).toBe(1);
    expect(store.renditions().filter((r) => r.full).map((r) => r.holders)).toEqual([1]);
    // The editor's picture, and small ones within the idle budget.
    expect(mostBytes).toBeLessThanOrEqual(4096 * 4096 * 4 + IDLE_PICTURE_BYTES);
    expect(fake.stills.filter((decode) => decode.resized).every((decode) => decode.width === 64)).toBe(true);
    expect(mostDecoded).toBeGreaterThan(COLUMNS * ROWS_IN_VIEW);
    // Let go of, the editor's part of it waits with the other idle forms.
    editor.letGo();
    expect(store.renditions().filter((r) => r.full).map((r) => r.holders)).toEqual([0]);
  });
});

describe("GIF frames without a native decoder", () => {
  it("composes the frames and times them, with short durations counted as 100 ms", async () => {
    const { store, rendition } = await animatedStore(THREE_FRAMES);
    expect(store.isAnimated(THREE_FRAMES)).toBe(true);
    expect(rendition.total).toBe(390);
    expect(rendition.frames!.map((f) => f.until)).toEqual([40, 140, 390]);
    const [first, second, third] = rendition.frames!.map((f) => f.bitmap);
    const red = [255, 0, 0, 255];
    const blue = [0, 0, 255, 255];
    const clear = [0, 0, 0, 0];
    expect(colours(first)).toEqual([red, red, red, red]);
    expect(colours(second)).toEqual([red, blue, blue, blue]);
    // The second frame is cleared after it shows, so only the green corner is left.
    expect(colours(third)).toEqual([clear, clear, clear, [0, 255, 0, 255]]);

    const at = (clock: number) => store.frameAt(THREE_FRAMES, clock)?.image;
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
    const { rendition } = await animatedStore(url);
    expect(rendition.frames!.map((f) => f.until)).toEqual([100, 200]);
  });

  it("plays the first 240 frames of a longer animation in a loop", async () => {
    const url = gifUrl(
      Array.from({ length: 300 }, (_, i) => ({ pixels: [1 + (i % 3), 1, 1, 1], delay: 50 })),
    );
    const { store, rendition } = await animatedStore(url);
    expect(rendition.frames).toHaveLength(MAX_FRAMES);
    expect(rendition.total).toBe(MAX_FRAMES * 50);
    expect(store.frameAt(url, MAX_FRAMES * 50 + 1)?.image).toBe(rendition.frames![0]!.bitmap);
  });

  it("keeps a GIF whose frames cannot be decoded a still picture", async () => {
    const url = "data:image/gif;base64,R0lGODlhAgACAPAAAP8AAAAAACwAAAAAAgACAAACLAAAAAACAAIAAAI=";
    const { store, fake, view } = await animatedStore(url);
    expect(store.isAnimated(url)).toBe(false);
    view.frameAt(url, 0, undefined);
    await settled();
    expect(fake.stills).toHaveLength(1);
  });

  it.each([
    ["a single-frame GIF", gifUrl([{ pixels: [1, 1, 1, 1], delay: 100 }])],
    ["a WebP without a native decoder", ANIMATED_WEBP],
    ["a PNG", PNG],
  ])("keeps %s a still picture", async (_, url) => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    expect(store.isAnimated(url)).toBe(false);
    const view = store.use(true);
    view.frameAt(url, 0, undefined);
    await fake.finishAll();
    expect(view.frameAt(url, 500, undefined)).toBeDefined();
    expect(store.renditions().map((r) => r.animated)).toEqual([false]);
  });

  it("shows a view that plays it the first frame while the frames are decoded", async () => {
    const fake = fakePlatform(undefined, "a task each");
    const store = new PictureStore(fake.platform);
    const url = gifUrl(Array.from({ length: 200 }, (_, i) => ({ pixels: [1 + (i % 3), 1, 1, 1], delay: 50 })));
    const view = store.use(true);
    expect(view.frameAt(url, 0, undefined)).toBeUndefined();
    await vi.waitFor(() => expect(fake.stills).toHaveLength(1));
    fake.stills[0]!.finish();
    await vi.waitFor(() => expect(view.frameAt(url, 0, undefined)?.image).toMatchObject({ width: 2 }));
    expect(view.waiting).toBe(true);
    expect(animation(store, url)?.state).toBe("decoding");
    await vi.waitFor(() => expect(animation(store, url)?.state).toBe("ready"));
    view.frameAt(url, 0, undefined);
    expect(view.waiting).toBe(false);
    // The first frame alone is let go once the frames show.
    expect(store.renditions().find((r) => !r.animated)?.holders).toBe(0);
  });

  it("shows a thumbnail the first frame without decoding the others", async () => {
    const fake = fakePlatform();
    const store = new PictureStore(fake.platform);
    store.use(false).frameAt(THREE_FRAMES, 0, undefined);
    await settled();
    expect(fake.steps).toEqual([]);
    expect(parseGIF(fake.stills[0]!.bytes.slice().buffer).frames.filter((frame) => "image" in frame)).toHaveLength(1);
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
    const { rendition } = await animatedStore(ANIMATED_WEBP, Decoder);
    expect(types).toEqual(["image/webp"]);
    expect(rendition.frames!.map((f) => f.until)).toEqual([100, 200, 300, 550]);
    expect(closed).toEqual(["frame 0", "frame 1", "frame 2", "frame 3", "decoder"]);
  });

  it("keeps a large animation within the pixel budget and its view's by keeping its frames smaller", async () => {
    const { Decoder } = decoderClass({ animated: true, frameCount: 500 }, [40_000]);
    const url = dataUrl("image/webp", webpBytes(1000, 1000, { frames: 500 }));
    const { store, fake, rendition } = await animatedStore(url, Decoder);
    expect(rendition.frames).toHaveLength(MAX_FRAMES);
    const [width, height] = fake.bitmapSizes[0]!;
    expect(width).toBeLessThan(1000);
    expect(MAX_FRAMES * width * height).toBeLessThanOrEqual(MAX_PICTURE_PIXELS);
    expect(MAX_FRAMES * width * height * 4).toBeLessThanOrEqual(VIEW_PICTURE_BYTES);
    // The frame is still drawn at the picture's own size.
    expect(store.naturalSize(url)).toEqual({ w: 1000, h: 1000 });
  });

  it("stops decoding the frames of a picture no view holds any more, and lets go of those decoded", async () => {
    const { Decoder } = decoderClass({ animated: true, frameCount: 200 }, [40_000]);
    const fake = fakePlatform(Decoder, "a task each");
    const store = new PictureStore(fake.platform);
    const url = dataUrl("image/webp", webpBytes(100, 100, { frames: 200 }));
    const view = store.use(true);
    view.frameAt(url, 0, undefined);
    await vi.waitFor(() => expect(fake.bitmapSizes.length).toBeGreaterThan(2));
    view.letGo();
    await vi.waitFor(() => expect(store.renditions().filter((r) => r.animated)).toEqual([]));
    expect(fake.released.length).toBe(fake.bitmapSizes.length);
    expect(fake.bitmapSizes.length).toBeLessThan(200);
  });

  it.each<[string, FakeTrack | null]>([
    ["no track", null],
    ["a still track", { animated: false, frameCount: 3 }],
    ["a single frame", { animated: true, frameCount: 1 }],
  ])("keeps a picture with %s still", async (_, track) => {
    const { Decoder, closed } = decoderClass(track, [100_000]);
    const { store } = await animatedStore(ANIMATED_GIF, Decoder);
    expect(closed).toEqual(["decoder"]);
    expect(store.isAnimated(ANIMATED_GIF)).toBe(false);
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
  it("gives the size the engines show a picture at, or why it is not shown", async () => {
    const store = new PictureStore(fakePlatform().platform);
    await expect(store.loadSize(dataUrl("image/jpeg", jpegBytes(400, 300, 8)))).resolves.toEqual({ w: 300, h: 400 });
    await expect(store.loadSize("data:image/png;base64,AAAA")).rejects.toThrow(new Error("That picture couldn't be opened."));
    await expect(store.loadSize(dataUrl("image/png", pngBytes(5000, 10)))).rejects.toThrow(new Error(pictureRefusals.tooLarge));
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
    ["120 frames of 4096 x 4096 in an animated PNG", dataUrl("image/png", apngBytes(4096, 4096, frames(120, 4096, 4096))), pictureRefusals.tooManyPixels],
    ["an animated PNG announcing more frames than allowed", dataUrl("image/png", apngBytes(8, 8, frames(2, 8, 8), { announced: 1001 })), pictureRefusals.tooManyFrames],
    ["an animated PNG with one frame reaching past the side limit", dataUrl("image/png", apngBytes(64, 64, [{ width: 64, height: 64 }, { left: 4090, width: 64, height: 64 }])), pictureRefusals.tooLarge],
    ["15 frames of 4096 x 4096 in an animated PNG", dataUrl("image/png", apngBytes(4096, 4096, frames(15, 4096, 4096))), undefined],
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
    const view = store.use(true);
    expect(view.frameAt(url, 0, 1)).toBeUndefined();
    expect(view.waiting).toBe(false);
    expect(store.naturalSize(url)).toBeUndefined();
    expect(store.isAnimated(url)).toBe(false);
    expect(store.refusal(url)).toBe(pictureRefusals.tooLarge);
    expect(await store.loadSize(url).catch((error: Error) => error.message)).toBe(pictureRefusals.tooLarge);
    await settled();
    expect(fake.stills).toHaveLength(0);
    expect(store.refusal(PNG)).toBeUndefined();
  });

  it("refuses a chosen file over the limits with the limit's message", async () => {
    const file = new Blob([Uint8Array.from(gifBytes(8192, 8192, frames(4, 8192, 8192)))], { type: "image/gif" });
    await expect(readPictureFile(file)).rejects.toThrow(new Error(pictureRefusals.tooLarge));
    const unreadable = new Blob([new Uint8Array(10)], { type: "image/png" });
    await expect(readPictureFile(unreadable)).rejects.toThrow(new Error(pictureRefusals.unreadable));
  });
});

describe("a picture in a page's style", () => {
  it("is the first frame alone of an animated picture, and a still picture as it is", () => {
    const animated = dataUrl("image/gif", gifBytes(64, 64, Array(80).fill({ width: 64, height: 64 })));
    const still = stillPictureUrl(animated);
    expect(still).toMatch(/^data:image\/gif;base64,/);
    expect(readPictureInfo(base64Bytes(still.slice(still.indexOf(",") + 1))!)).toEqual({ width: 64, height: 64, frames: 1 });
    expect(stillPictureUrl(PNG)).toBe(PNG);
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
