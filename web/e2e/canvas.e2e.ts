// The canvas editor, the layer properties panel and the previews in Chromium with real
// pointer input: handle drags with and without Shift, moving, picking, panning, wheel zoom,
// and screenshots of the editor with each layer kind selected.
import { mkdirSync } from "node:fs";
import AxeBuilder from "@axe-core/playwright";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import type { ViteDevServer } from "vite";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { CrosshairLayer, LayerKind } from "../model/crosshair";
import type { EditorHarness, EditorState } from "./editor";
import { launchChromium } from "./browser";
import { serveSources } from "./sourceServer";

type LayerSpec = Partial<CrosshairLayer> & { kind: LayerKind };

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);
const NO_OUTLINE = { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 };

let server: ViteDevServer;
let browser: Browser;
let page: Page;
/** The crosshair centre on the page, in CSS pixels, at pan (0, 0). */
let centre: { x: number; y: number };

declare global {
  interface Window {
    editor: EditorHarness;
  }
}

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  ({ server } = await serveSources());
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 980, height: 640 } });
  page = await context.newPage();
  page.setDefaultTimeout(10_000);
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("no port");
  await page.goto(`http://127.0.0.1:${address.port}/e2e/editor.html`);
  await page.waitForFunction(() => window.editor !== undefined);
  const box = (await page.getByLabel("Crosshair canvas").boundingBox())!;
  centre = { x: box.x + Math.floor(box.width / 2), y: box.y + Math.floor(box.height / 2) };
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function load(specs: LayerSpec[], view: Partial<EditorState> = {}): Promise<void> {
  await page.evaluate(([s, v]) => window.editor.load(s, v), [specs, view] as const);
  await page.waitForFunction((n) => window.editor.state().layers.length === n, specs.length);
}

const state = () => page.evaluate(() => window.editor.state());
const layer = async (id = "l0") => (await state()).layers.find((l) => l.id === id)!;
const begins = () => page.evaluate(() => window.editor.log.begins);

/** Presses at an offset from the crosshair centre (CSS pixels), moves in steps, and releases. */
async function drag(from: [number, number], to: [number, number], options: { shift?: boolean; alt?: boolean } = {}) {
  await page.mouse.move(centre.x + from[0], centre.y + from[1]);
  if (options.alt) await page.keyboard.down("Alt");
  await page.mouse.down();
  if (options.shift) await page.keyboard.down("Shift");
  await page.mouse.move(centre.x + to[0], centre.y + to[1], { steps: 6 });
  await page.mouse.up();
  if (options.shift) await page.keyboard.up("Shift");
  if (options.alt) await page.keyboard.up("Alt");
}

/** The alpha of the editor canvas's pixel at an offset from the crosshair centre. */
function alphaAt(dx: number, dy: number): Promise<number> {
  return page.evaluate(([x, y]) => {
    const canvas = document.querySelector<HTMLCanvasElement>(".canvas-editor-canvas")!;
    const ctx = canvas.getContext("2d")!;
    return ctx.getImageData(Math.floor(canvas.width / 2) + x!, Math.floor(canvas.height / 2) + y!, 1, 1).data[3]!;
  }, [dx, dy] as const);
}

// zoom 4 at dpr 1: one crosshair unit is 4 CSS pixels. The cross's handles all lie on
// its right ray (rotation 0): gap at +16, length at +40, thickness at (+28, +4), and the
// rotation knob 18 pixels past the ray's end at +58.
const CROSS: LayerSpec = { kind: "cross", gap: 4, length: 6, thickness: 2, outline: NO_OUTLINE };

describe("handles", () => {
  beforeEach(() => load([CROSS], { selectedId: "l0", zoom: 4, pan: { x: 0, y: 0 }, editable: true, grid: true }));

  it("dragging the length knob sets the length, with one undo step and a tip", async () => {
    await page.mouse.move(centre.x + 40, centre.y);
    await page.mouse.down();
    await page.mouse.move(centre.x + 60, centre.y + 3, { steps: 5 });
    await expect.poll(() => page.locator(".canvas-editor-tip").textContent()).toBe("Length 11");
    await page.mouse.up();
    expect((await layer()).length).toBe(11);
    expect(await begins()).toBe(1);
    expect(await page.locator(".canvas-editor-tip").count()).toBe(0);
  });

  it("dragging the thickness knob 3.3 units off the ray's axis sets thickness 6.5", async () => {
    await drag([28, 4], [28, 13.2]);
    expect((await layer()).thickness).toBe(6.5);
  });

  it.each([
    [false, 52],
    [true, 45],
  ])("the rotation knob turns the layer, snapping to 15° with Shift %s", async (shift, rotation) => {
    const a = (52 * Math.PI) / 180;
    await drag([58, 0], [60 * Math.cos(a), 60 * Math.sin(a)], { shift });
    expect((await layer()).rotation).toBe(rotation);
  });

  it("moves the layer by its body, along one axis with Shift, and never picks up a bare click", async () => {
    await drag([-28, 0], [-28 + 40, 20]);
    expect(await layer()).toMatchObject({ x: 10, y: 5 });
    await drag([-28 + 40, 20], [-28 + 40 + 40, 20 + 12], { shift: true });
    expect(await layer()).toMatchObject({ x: 20, y: 5 });
    expect(await begins()).toBe(2);
    await page.mouse.click(centre.x + 12, centre.y + 20);
    expect(await begins()).toBe(2);
  });

  it("arrow keys nudge the focused canvas's layer", async () => {
    await page.mouse.click(centre.x + 100, centre.y + 100);
    await page.keyboard.press("Shift+ArrowRight");
    await page.keyboard.press("ArrowUp");
    expect(await layer()).toMatchObject({ x: 10, y: -1 });
  });
});

describe("picking and panning", () => {
  const layers: LayerSpec[] = [
    CROSS,
    { kind: "circle", gap: 20, thickness: 2, outline: NO_OUTLINE },
    { kind: "dot", thickness: 6, x: -30, locked: true, outline: NO_OUTLINE },
    { kind: "dot", thickness: 6, x: 30, visible: false, outline: NO_OUTLINE },
  ];

  it("a click selects the layer drawn under the pointer, never a locked or hidden one", async () => {
    await load(layers, { selectedId: "l0", zoom: 4, pan: { x: 0, y: 0 } });
    await page.mouse.click(centre.x, centre.y - 80);
    expect((await state()).selectedId).toBe("l1");
    await page.mouse.click(centre.x - 120, centre.y);
    await page.mouse.click(centre.x + 120, centre.y);
    expect(await page.evaluate(() => window.editor.log.selects)).toEqual(["l1"]);
    expect(await begins()).toBe(0);
  });

  it("a press on empty canvas with a locked or hidden selection pans, and so does an Alt-drag", async () => {
    for (const selectedId of ["l2", "l3"]) {
      await load(layers, { selectedId, zoom: 4, pan: { x: 0, y: 0 } });
      await drag([150, 120], [180, 130]);
      expect((await state()).pan).toEqual({ x: 30, y: 10 });
      expect((await layer(selectedId)).x).toBe(selectedId === "l2" ? -30 : 30);
    }
    expect(await begins()).toBe(0);
    await load(layers, { selectedId: "l0", zoom: 4, pan: { x: 0, y: 0 } });
    await drag([-28, 0], [-58, -20], { alt: true });
    expect(await state()).toMatchObject({ pan: { x: -30, y: -20 } });
    expect((await layer()).x).toBe(0);
  });

  it("the wheel zooms in quarter steps about the crosshair centre", async () => {
    await load([CROSS], { selectedId: null, zoom: 4, pan: { x: 0, y: 0 }, grid: false });
    // The right ray ends 10 units out: 40 pixels at zoom 4, 50 at zoom 5.
    await expect.poll(() => alphaAt(38, 0)).toBeGreaterThan(200);
    expect(await alphaAt(46, 0)).toBe(0);
    await page.mouse.move(centre.x - 150, centre.y + 90);
    await page.mouse.wheel(0, -100);
    await expect.poll(async () => (await state()).zoom).toBe(5);
    expect((await state()).pan).toEqual({ x: 0, y: 0 });
    await expect.poll(() => alphaAt(46, 0)).toBeGreaterThan(200);
    await page.mouse.wheel(0, 100);
    await expect.poll(async () => (await state()).zoom).toBe(4);
  });
});

describe("roles and labels", () => {
  it("the canvas and the panel, with every section of a cross open, have names for every control", async () => {
    await load([{ kind: "cross", rayOverrides: { "1": { color: "#ff0000", hidden: true } } }], { selectedId: "l0", zoom: 4, pan: { x: 0, y: 0 }, grid: true });
    const rays = page.getByRole("button", { name: "Each ray" });
    if ((await rays.count()) > 0 && (await rays.getAttribute("aria-expanded")) === "false") await rays.click();
    const results = await new AxeBuilder({ page })
      .include(".harness-stage")
      .include(".harness-props")
      .disableRules(["color-contrast"])
      .analyze();
    expect(results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`)).toEqual([]);
  });
});

describe("stage extras", () => {
  it("shows the drop frame while a file is dragged over the stage and hands the dropped file over", async () => {
    await load([CROSS], { selectedId: "l0", zoom: 4, pan: { x: 0, y: 0 }, grid: true });
    const transfer = await page.evaluateHandle(() => {
      const data = new DataTransfer();
      data.items.add(new File(["x"], "target.png", { type: "image/png" }));
      return data;
    });
    const stage = page.locator(".harness-stage");
    await stage.dispatchEvent("dragenter", { dataTransfer: transfer });
    await page.getByText("Drop to add the picture as a layer").waitFor();
    await page.screenshot({ path: `${artifacts}canvas-editor-drop-dark.png`, animations: "disabled" });
    await stage.dispatchEvent("drop", { dataTransfer: transfer });
    await page.getByText("Drop to add the picture as a layer").waitFor({ state: "detached" });
    expect(await page.evaluate(() => window.editor.log.dropped)).toEqual(["target.png"]);
  });
});

describe("screenshots", () => {
  const PICTURE_SIZE = 48;

  /** A small target picture, drawn in the page. */
  const picture = () =>
    page.evaluate((size) => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = size;
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#ffcc00";
      ctx.beginPath();
      ctx.arc(size / 2, size / 2, size / 2 - 2, 0, Math.PI * 2);
      ctx.fill();
      ctx.fillStyle = "#d0103a";
      ctx.fillRect(size / 2 - 4, 4, 8, size - 8);
      return canvas.toDataURL("image/png");
    }, PICTURE_SIZE);

  const SPECS: Record<LayerKind, Partial<CrosshairLayer>> = {
    cross: { gap: 6, length: 10, thickness: 2 },
    dot: { thickness: 8, round: false, rotation: 20 },
    circle: { gap: 18, thickness: 2, rays: 3, segmentGap: 30 },
    arrows: { gap: 14, length: 8, thickness: 6, rays: 3 },
    chevrons: { gap: 14, length: 8, thickness: 2 },
    brackets: { gap: 16, length: 8, thickness: 2 },
    dots: { gap: 14, thickness: 4, rays: 6 },
    polygon: { gap: 16, thickness: 2, sides: 5 },
    image: { scale: 0.6 },
  };

  it("the editor with each layer kind selected, in both themes", async () => {
    const image = await picture();
    for (const theme of ["dark", "light"] as const) {
      await page.evaluate((t) => window.editor.updateSettings({ theme: t }), theme);
      await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
      for (const [kind, spec] of Object.entries(SPECS) as [LayerKind, Partial<CrosshairLayer>][]) {
        if (theme === "light" && kind !== "cross") continue;
        await load([{ kind, ...spec, ...(kind === "image" ? { image } : {}) }], {
          selectedId: "l0",
          zoom: 5,
          pan: { x: 0, y: 0 },
          grid: true,
        });
        await page.mouse.move(0, 0);
        if (kind === "image") {
          await page.getByText(/shown at 29 px/).waitFor();
        }
        await page.screenshot({ path: `${artifacts}canvas-editor-${kind}-${theme}.png`, animations: "disabled" });
      }
    }
    await page.evaluate(() => window.editor.updateSettings({ theme: "dark" }));
  });
});
