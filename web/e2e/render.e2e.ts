import { GIFEncoder } from "gifenc";
import type { Browser, Page } from "playwright-core";
import type { ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { CrosshairLayer, LayerKind } from "../model/crosshair";
import { launchChromium } from "./browser";
import { serveSources } from "./sourceServer";
import { savePng } from "./artifacts";
import { compareEditorRepaint } from "./editorRepaint";
import { SHEET, SPRITE_CASES, animationSheet, compareWithSprites, type SpriteCase } from "./spriteTable";
import crosshairs from "../../bench/render/crosshairs.json";
import { compareHudRepaint } from "./hudRepaint";
import { compareMiterLimits } from "./miterLimits";
import { comparePictureParts } from "./pictureParts";
import type { Harness } from "./harness";

type LayerSpec = Partial<CrosshairLayer> & { kind: LayerKind };
type Rgba = [number, number, number, number];

const SIZE = 64;
const NO_OUTLINE = { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 };

interface Drawing {
  readonly specs: LayerSpec[];
  /** Hide the canvas filter, as engines without it do. */
  readonly noFilter?: boolean;
  readonly clock?: number;
}

/** Draws the layers centred on a 64 × 64 canvas and returns its pixels. */
function drawInPage({ specs, noFilter, clock }: Drawing & { size: number }): number[] {
  const { crosshair, render, animation } = window.tarvex;
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 64;
  const ctx = canvas.getContext("2d")!;
  const target = noFilter
    ? (new Proxy(ctx, {
        has: (object, key) => key !== "filter" && Reflect.has(object, key),
        get: (object, key) => {
          const value = Reflect.get(object, key, object);
          return typeof value === "function" ? value.bind(object) : value;
        },
        set: (object, key, value) => Reflect.set(object, key, value, object),
      }) as CanvasRenderingContext2D)
    : ctx;
  const layers = specs.map(({ kind, ...rest }) => crosshair.newLayer(kind, rest));
  const poses = layers.map((layer) => animation.poseLayer(layer, undefined, clock ?? 0));
  render.drawCrosshair(target, poses, { zoom: 1, cx: 32, cy: 32 });
  return Array.from(ctx.getImageData(0, 0, 64, 64).data);
}

/**
 * Has the page hold the picture decoded at full size, its frames too, as a view that plays
 * it would; drawings without a hold of their own then draw it from that.
 */
async function holdPicture(page: Page, src: string): Promise<void> {
  const decoded = () =>
    page.evaluate((url) => {
      const page = window as unknown as { pictureHold?: ReturnType<Harness["pictures"]["pictureUse"]> };
      page.pictureHold ??= window.tarvex.pictures.pictureUse(true);
      page.pictureHold.frameAt(url, 0, undefined);
      return !page.pictureHold.waiting;
    }, src);
  await expect.poll(decoded).toBe(true);
}

class Pixels {
  constructor(private readonly data: number[]) {}
  at(x: number, y: number): Rgba {
    const i = (y * SIZE + x) * 4;
    return this.data.slice(i, i + 4) as Rgba;
  }
  alpha(x: number, y: number): number {
    return this.at(x, y)[3];
  }
}

let server: ViteDevServer;
let url: string;
let browser: Browser;

beforeAll(async () => {
  ({ server, url } = await serveSources());
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function openHarness(beforeLoad?: (page: Page) => Promise<void>): Promise<Page> {
  const page = await browser.newPage();
  await beforeLoad?.(page);
  await page.goto(`${url}/e2e/render.html`);
  await page.waitForFunction(() => "tarvex" in window);
  return page;
}

describe("renderer in Chromium", () => {
  let page: Page;
  beforeAll(async () => {
    page = await openHarness();
  });

  const draw = async (drawing: Drawing) =>
    new Pixels(await page.evaluate(drawInPage, { ...drawing, size: SIZE }));

  it("draws a cross of odd thickness on whole pixels, up and down rays in one column", async () => {
    const red = { color: "#ff0000", opacity: 1, blur: 0 };
    const px = await draw({
      specs: [{ kind: "cross", gap: 4, length: 6, thickness: 1, fill: red, outline: NO_OUTLINE }],
    });
    for (const x of [36, 41, 22, 27]) expect(px.at(x, 32)).toEqual([255, 0, 0, 255]);
    for (const y of [22, 27, 36, 41]) expect(px.at(32, y)).toEqual([255, 0, 0, 255]);
    // Hard edges: nothing bleeds into the neighbouring rows, columns or the gap.
    for (const [x, y] of [
      [38, 31],
      [38, 33],
      [31, 24],
      [33, 24],
      [31, 38],
      [33, 38],
      [42, 32],
      [21, 32],
      [32, 32],
      [35, 32],
    ] as const) {
      expect(px.alpha(x, y)).toBe(0);
    }
  });

  it("draws a circle at its radius", async () => {
    const px = await draw({
      specs: [{ kind: "circle", gap: 10, thickness: 2, fill: { color: "#00ff00", opacity: 1, blur: 0 }, outline: NO_OUTLINE }],
    });
    for (const [x, y] of [
      [41, 32],
      [22, 32],
      [32, 22],
      [32, 41],
    ] as const) {
      expect(px.at(x, y)[1]).toBe(255);
      expect(px.alpha(x, y)).toBeGreaterThan(200);
    }
    for (const [x, y] of [
      [32, 32],
      [36, 32],
      [46, 32],
      [32, 18],
    ] as const) {
      expect(px.alpha(x, y)).toBe(0);
    }
  });

  it("draws the outline around and under the fill", async () => {
    const px = await draw({
      specs: [
        {
          kind: "dot",
          thickness: 4,
          fill: { color: "#ffffff", opacity: 1, blur: 0 },
          outline: { enabled: true, color: "#0000ff", opacity: 1, thickness: 2, blur: 0 },
        },
      ],
    });
    expect(px.at(30, 32)).toEqual([255, 255, 255, 255]);
    expect(px.at(33, 29)).toEqual([0, 0, 255, 255]);
    expect(px.at(28, 35)).toEqual([0, 0, 255, 255]);
    expect(px.at(31, 31)).toEqual([255, 255, 255, 255]);
    expect(px.alpha(27, 32)).toBe(0);
    expect(px.alpha(36, 32)).toBe(0);
  });

  it("blurs the edge as the canvas filter does, with or without a filter", async () => {
    const specs: LayerSpec[] = [
      {
        kind: "cross",
        rays: 1,
        gap: -20,
        length: 40,
        thickness: 8,
        fill: { color: "#ff0000", opacity: 1, blur: 2 },
        outline: NO_OUTLINE,
      },
    ];
    const reference = new Pixels(
      await page.evaluate(() => {
        const ctx = document.createElement("canvas").getContext("2d")!;
        ctx.canvas.width = ctx.canvas.height = 64;
        ctx.filter = "blur(2px)";
        ctx.fillStyle = "#ff0000";
        ctx.fillRect(12, 28, 40, 8);
        return Array.from(ctx.getImageData(0, 0, 64, 64).data);
      }),
    );
    const sharp = await draw({ specs: [{ ...specs[0]!, fill: { color: "#ff0000", opacity: 1, blur: 0 } }] });
    // The bar covers rows 28..35; the blur fades it over a few pixels on each side.
    expect(sharp.alpha(32, 26)).toBe(0);
    expect(sharp.alpha(32, 28)).toBe(255);
    const column = (px: Pixels) => Array.from({ length: 16 }, (_, i) => px.alpha(32, 24 + i));
    const expected = column(reference);
    expect(expected[2]).toBeGreaterThan(10); // row 26, outside the bar
    expect(expected[4]).toBeLessThan(255); // row 28, the bar's soft edge
    for (const noFilter of [false, true]) {
      const blurred = await draw({ specs, noFilter });
      column(blurred).forEach((alpha, i) => expect(Math.abs(alpha - expected[i]!)).toBeLessThanOrEqual(2));
      expect(blurred.at(32, 32)[0]).toBe(255);
      expect(blurred.alpha(10, 32)).toBe(reference.alpha(10, 32));
    }
  });
});

/** A 4 × 4 GIF whose three frames are red, blue and green. */
const gif = (() => {
  const encoder = GIFEncoder();
  const palette = [
    [0, 0, 0],
    [255, 0, 0],
    [0, 0, 255],
    [0, 255, 0],
  ];
  [1, 2, 3].forEach((index, i) =>
    encoder.writeFrame(new Uint8Array(16).fill(index), 4, 4, {
      ...(i === 0 ? { palette } : {}),
      delay: [40, 10, 250][i],
    }),
  );
  encoder.finish();
  return `data:image/gif;base64,${Buffer.from(encoder.bytes()).toString("base64")}`;
})();

describe("the editor canvas in Chromium", () => {
  it("repaints a small part for a drag step, and every step leaves the pixels of a full draw", async () => {
    const page = await openHarness();
    const { faults, dragCleared } = await page.evaluate(compareEditorRepaint);
    expect(faults).toEqual([]);
    expect(dragCleared.length).toBeGreaterThan(0);
    for (const area of dragCleared) expect(area).toBeLessThan((400 * 300) / 3);
    await page.close();
  });
});

describe("animated pictures in Chromium", () => {
  it.each([
    ["with the native decoder", false],
    ["with the script decoder", true],
  ])("plays the frames of a GIF %s", async (_, withoutDecoder) => {
    const page = await openHarness(async (p) => {
      if (withoutDecoder) await p.addInitScript(() => delete (window as { ImageDecoder?: unknown }).ImageDecoder);
    });
    await holdPicture(page, gif);
    expect(await page.evaluate((src) => window.tarvex.pictures.isAnimatedPicture(src), gif)).toBe(true);
    const specs: LayerSpec[] = [{ kind: "image", image: gif, scale: 4, outline: NO_OUTLINE }];
    const colourAt = async (clock: number) =>
      (await page.evaluate(drawInPage, { specs, clock, size: SIZE })).slice((32 * SIZE + 32) * 4, (32 * SIZE + 32) * 4 + 4);
    expect(await colourAt(0)).toEqual([255, 0, 0, 255]);
    expect(await colourAt(100)).toEqual([0, 0, 255, 255]);
    expect(await colourAt(300)).toEqual([0, 255, 0, 255]);
    expect(await colourAt(390 + 20)).toEqual([255, 0, 0, 255]);
    await page.close();
  });
});

describe("pictures larger than their canvas in Chromium", () => {
  it("are drawn from the part of them that shows, with the pixels of the whole picture", async () => {
    const page = await openHarness();
    const cases = await page.evaluate(comparePictureParts);
    expect(cases).toHaveLength(4);
    expect(cases.filter((drawn) => drawn.worst > 0 || drawn.decoded.startsWith("256x256") || drawn.decoded === "nothing")).toEqual([]);
    await page.close();
  });
});

describe("strokes in Chromium", () => {
  it("draw with their tight miter limits the pixels the limits they stand for draw", async () => {
    const page = await openHarness();
    const result = await page.evaluate(compareMiterLimits, { crosshair: crosshairs.animated, size: 256, frames: 40 });
    expect(result.tightened).toBeGreaterThan(0);
    expect(result.worst).toBe(0);
    await page.close();
  });
});

describe("sprites in Chromium", () => {
  it("draw every pose of the table with the pixels drawing in place gives, within 1/255 per channel", async () => {
    const page = await openHarness();
    await holdPicture(page, gif);
    const pictures: SpriteCase[] = [
      {
        name: "picture turned and blurred",
        layers: [{ kind: "image", image: gif, scale: 6, rotation: 20, fill: { color: "#ffffff", opacity: 0.9, blur: 1 }, outline: NO_OUTLINE }],
      },
      {
        name: "sharp picture enlarged",
        layers: [{ kind: "image", image: gif, scale: 5, x: 2, outline: NO_OUTLINE }],
        inPlace: true,
      },
    ];
    const cases = [...SPRITE_CASES, ...pictures];
    const results = await page.evaluate(compareWithSprites, { cases, size: 96 });
    const faults = results.filter(
      (result, i) => result.worst > 1 || result.ink === 0 || (result.sprites === 0) !== (cases[i]!.inPlace === true),
    );
    expect(faults).toEqual([]);
    await page.close();
  });

  it("repaint over the frame before only what either paints, and leave the pixels a fresh canvas shows", async () => {
    const page = await openHarness();
    const faults = await page.evaluate((records) => {
      const { animation, normalise, overlay, spriteCache } = window.tarvex;
      const size = 256;
      const found: string[] = [];
      for (const [name, record] of Object.entries(records)) {
        const { layers, adjust } = normalise.normaliseCrosshair(record)!;
        const ways = [0, 1].map(() => {
          const surface = document.createElement("canvas");
          surface.width = surface.height = size;
          return {
            ctx: surface.getContext("2d", overlay.OVERLAY_CANVAS)!,
            player: new animation.AnimationPlayer(layers),
            cache: new spriteCache.SpriteCache(),
          };
        });
        let before: ReturnType<typeof overlay.repaintOverlayScene>;
        for (let frame = 0; frame < 90; frame++) {
          const [fresh, repainted] = ways.map(({ ctx, player, cache }) => {
            // Fire is held from the 10th frame to the 40th: arms spread and spring back.
            if (frame === 10 || frame === 40) player.input("fire", frame === 10);
            player.step(16);
            return { ctx, cache, scene: { target: { poses: player.pose(), adjust }, hud: [], moveMode: false, moving: true } };
          });
          fresh!.ctx.clearRect(0, 0, size, size);
          overlay.drawOverlayScene(fresh!.ctx, size, size, fresh!.scene, fresh!.cache);
          before = overlay.repaintOverlayScene(repainted!.ctx, size, size, repainted!.scene, before, repainted!.cache);
          const box = overlay.paintedBox(fresh!.scene, size, size);
          const a = fresh!.ctx.getImageData(0, 0, size, size).data;
          const b = repainted!.ctx.getImageData(0, 0, size, size).data;
          for (let i = 0; i < a.length; i += 4) {
            const x = (i / 4) % size;
            const y = Math.floor(i / 4 / size);
            const inBox = box !== undefined && x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
            if (a[i + 3] !== 0 && !inBox) found.push(`${name} frame ${frame}: ink at ${x},${y} outside the box`);
            if ([0, 1, 2, 3].some((k) => a[i + k] !== b[i + k])) found.push(`${name} frame ${frame}: ${x},${y} differs`);
            if (found.length > 5) return found;
          }
        }
      }
      return found;
    }, crosshairs);
    expect(faults).toEqual([]);
    await page.close();
  });

  it("keep the ink of every built-in and template inside the box the overlay repaints, while it fires", async () => {
    const page = await openHarness();
    const faults = await page.evaluate(() => {
      const { animation, newCrosshair, overlay, presets, spriteCache } = window.tarvex;
      const size = 320;
      const surface = document.createElement("canvas");
      surface.width = surface.height = size;
      const ctx = surface.getContext("2d", overlay.OVERLAY_CANVAS)!;
      const cache = new spriteCache.SpriteCache();
      const records = [
        ...presets.buildBuiltinPresets(),
        ...newCrosshair.NEW_CROSSHAIR_TEMPLATES.map((template) => newCrosshair.templateCrosshair(template)),
      ];
      const found: string[] = [];
      for (const { name, layers, adjust } of records) {
        const player = new animation.AnimationPlayer(layers);
        for (let frame = 0; frame < 60; frame++) {
          // Fire is held from the 5th frame to the 30th: arms spread and spring back.
          if (frame === 5 || frame === 30) player.input("fire", frame === 5);
          player.step(16);
          if (frame % 4 !== 0) continue;
          const scene = { target: { poses: player.pose(), adjust }, hud: [], moveMode: false, moving: true };
          ctx.clearRect(0, 0, size, size);
          overlay.drawOverlayScene(ctx, size, size, scene, cache);
          const box = overlay.paintedBox(scene, size, size);
          const ink = ctx.getImageData(0, 0, size, size).data;
          for (let i = 3; i < ink.length; i += 4) {
            const x = ((i - 3) / 4) % size;
            const y = Math.floor((i - 3) / 4 / size);
            const inBox = box !== undefined && x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
            if (ink[i] !== 0 && !inBox) {
              found.push(`${name} frame ${frame}: ink at ${x},${y} outside the box`);
              break;
            }
          }
        }
      }
      return found;
    });
    expect(faults).toEqual([]);
    await page.close();
  });

  it("keep the ink of heads-up lines on every side inside the box the overlay repaints", async () => {
    const page = await openHarness();
    const faults = await page.evaluate(() => {
      const { hud, overlay } = window.tarvex;
      const size = 320;
      const surface = document.createElement("canvas");
      surface.width = surface.height = size;
      const ctx = surface.getContext("2d", overlay.OVERLAY_CANVAS)!;
      const item = (kind: "text" | "clock" | "counter", side: "below" | "above" | "left" | "right", fields = {}) => ({
        ...hud.newHudItem(kind, side),
        ...fields,
      });
      const scenes = [
        [item("clock", "below"), item("text", "below", { label: "Ég gyp", size: 30, bold: true })],
        [item("counter", "above", { label: "Kills", value: 1234 }), item("text", "above", { label: "WWWWWWWWWWWWWWWWWWWWWWWWWWWW" })],
        [item("text", "left", { label: "Left ÅÉ", size: 24 }), item("text", "right", { label: "qjpg", outline: false, size: 40 })],
      ];
      const found: string[] = [];
      for (const items of scenes) {
        const scene = { target: undefined, hud: items, moveMode: false, moving: false };
        const painted = overlay.repaintOverlayScene(ctx, size, size, scene, undefined);
        if (!painted || (painted.w === size && painted.h === size)) found.push(`${items[0]!.side}: no box of its own`);
        const ink = ctx.getImageData(0, 0, size, size).data;
        let outside = 0;
        for (let i = 3; i < ink.length; i += 4) {
          const x = ((i - 3) / 4) % size;
          const y = Math.floor((i - 3) / 4 / size);
          const inBox = painted !== undefined && x >= painted.x && y >= painted.y && x < painted.x + painted.w && y < painted.y + painted.h;
          if (ink[i] !== 0 && !inBox) outside++;
        }
        if (outside > 0) found.push(`${items[0]!.side}: ${outside} pixels of ink outside the box`);
        ctx.clearRect(0, 0, size, size);
      }
      return found;
    });
    expect(faults).toEqual([]);
    await page.close();
  });

  it("repaint only the heads-up text when only it changes, with the pixels of a full draw", async () => {
    const page = await openHarness();
    const faults = await page.evaluate(compareHudRepaint);
    expect(faults).toEqual([]);
    await page.close();
  });

  it("keep an animation's frames as drawing in place draws them; the sheet shows them side by side", async () => {
    const page = await openHarness();
    const sheet = await page.evaluate(animationSheet, { crosshair: crosshairs.partlyAnimated, ...SHEET });
    savePng("render", "animation-chromium", sheet.png);
    expect(sheet.copies).toBeGreaterThan(0);
    expect(sheet.worst).toBeLessThanOrEqual(1);
    await page.close();
  });
});
