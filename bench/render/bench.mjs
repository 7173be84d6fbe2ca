// Frame cost of the crosshair renderer in Chromium, on a 512 x 512 canvas as the overlay
// draws it: 600 frames of 16 ms after a warm-up, for the crosshairs of crosshairs.json,
// with blur and without, drawn in place and composed from sprites. Prints the time per
// frame and the page thread's CPU time per frame (steadier on a busy machine).
// Run: node bench/render/bench.mjs   (after `npm ci` in web/)
// The overlay window in the program under WebKitGTK: build/app/bench/render/overlay_frames_bench.
import { readFile } from "node:fs/promises";
import { summary, withServedPages } from "../web-page.mjs";

const crosshairs = JSON.parse(await readFile(new URL("crosshairs.json", import.meta.url), "utf8"));

const FRAMES = 600;
const WARM_UP = 120;

/** Runs in the page: sets up a canvas, a player and (with `sprites`) a sprite cache. */
function setUp({ crosshair, blur, sprites }) {
  const { animation, normalise, overlay, spriteCache } = window.tarvex;
  const sharp = (paint) => paint && { ...paint, blur: blur ? paint.blur : 0 };
  const { layers, adjust } = normalise.normaliseCrosshair({
    ...crosshair,
    layers: crosshair.layers.map((layer) => ({ ...layer, fill: sharp(layer.fill), outline: sharp(layer.outline) })),
  });
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 512;
  const ctx = canvas.getContext("2d", overlay.OVERLAY_CANVAS);
  const player = new animation.AnimationPlayer(layers);
  const cache = sprites ? new spriteCache.SpriteCache() : undefined;
  let pixels = 0;
  window.benchFrames = (frames) => {
    const times = [];
    for (let frame = 0; frame < frames; frame++) {
      const start = performance.now();
      ctx.clearRect(0, 0, 512, 512);
      player.step(16);
      const scene = { target: { poses: player.pose(), adjust }, hud: [], moveMode: false, moving: true };
      overlay.drawOverlayScene(ctx, 512, 512, scene, cache);
      // Reading one pixel makes the canvas raster what was recorded.
      ctx.getImageData(256, 256, 1, 1);
      times.push(performance.now() - start);
      pixels = Math.max(pixels, cache?.allPixels ?? 0);
    }
    return { times, pixels };
  };
}

function frameSummary({ times, pixels }, cpuPerFrame) {
  const memory = pixels ? `, sprites up to ${((pixels * 4) / 2 ** 20).toFixed(1)} MiB` : "";
  return `${summary(times, 2)}, CPU ${cpuPerFrame.toFixed(2)} ms per frame${memory}`;
}

await withServedPages({ entries: ["e2e/render.html"], include: ["gifuct-js"] }, async (browser, origin) => {
  const page = await browser.newPage();
  await page.goto(`${origin}/e2e/render.html`);
  await page.waitForFunction(() => "tarvex" in window);
  const devtools = await page.context().newCDPSession(page);
  await devtools.send("Performance.enable");
  const processTime = async () =>
    (await devtools.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "ThreadTime").value;
  console.log(`render: 512 x 512, ${FRAMES} frames of 16 ms (Chromium ${browser.version()})`);
  // A fresh page draws its first frames slower, while the engine compiles the drawing
  // code: warm up both ways before timing either.
  for (const sprites of [true, false]) {
    await page.evaluate(setUp, { crosshair: crosshairs.animated, blur: true, sprites });
    await page.evaluate((frames) => window.benchFrames(frames), FRAMES);
  }
  for (const crosshair of Object.values(crosshairs)) {
    console.log(`${crosshair.name}:`);
    const blurred = crosshair.layers.some((layer) => layer.fill?.blur || layer.outline?.blur);
    for (const blur of blurred ? [true, false] : [false]) {
      for (const sprites of [true, false]) {
        await page.evaluate(setUp, { crosshair, blur, sprites });
        await page.evaluate((frames) => window.benchFrames(frames), WARM_UP);
        const before = await processTime();
        const run = await page.evaluate((frames) => window.benchFrames(frames), FRAMES);
        const cpuPerFrame = ((await processTime()) - before) * 1000 / FRAMES;
        const label = `${blur ? "with blur" : "without blur"}, ${sprites ? "from sprites" : "in place"}`;
        console.log(`  ${label.padEnd(32)} ${frameSummary(run, cpuPerFrame)}`);
      }
    }
  }
});
