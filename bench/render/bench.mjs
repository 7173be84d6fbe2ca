// Frame cost of the crosshair renderer in Chromium: a 24-layer animated crosshair with
// outlines and blur on a 512 x 512 canvas, 600 frames after a warm-up.
// Run: node bench/render/bench.mjs   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const FRAMES = 600;
const WARM_UP = 120;

/** Runs in the page: draws the frames and returns per-frame times in ms. */
async function runFrames({ frames, warmUp, blur }) {
  const { animation, crosshair, render } = window.tarvex;
  const kinds = ["cross", "circle", "dots", "arrows", "chevrons", "brackets", "polygon", "dot"];
  const layers = Array.from({ length: 24 }, (_, i) =>
    crosshair.newLayer(kinds[i % kinds.length], {
      gap: 4 + i * 4,
      length: 8,
      thickness: 2 + (i % 3),
      rotation: i * 7,
      rainbow: i % 4 === 0 ? 2 : 0,
      fill: { color: "#38f28b", opacity: 0.9, blur: blur ? 1 + (i % 2) : 0 },
      outline: { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: blur ? 1 : 0 },
      anim: {
        trigger: "autoplay",
        activation: "hold",
        onRelease: "reverse",
        loop: true,
        duration: 400 + i * 50,
        tracks: [
          { param: "gap", keys: [{ t: 0, v: 4 + i * 4 }, { t: 200, v: 8 + i * 4 }, { t: 400, v: 4 + i * 4 }] },
          { param: "rotation", keys: [{ t: 400, v: 90, ease: "linear" }] },
        ],
      },
    }),
  );
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 512;
  document.body.append(canvas);
  const ctx = canvas.getContext("2d");
  const player = new animation.AnimationPlayer(layers);
  const times = [];
  for (let frame = 0; frame < warmUp + frames; frame++) {
    const start = performance.now();
    ctx.clearRect(0, 0, 512, 512);
    player.step(16);
    render.drawCrosshair(ctx, player.pose(), { zoom: 1, cx: 256, cy: 256 });
    // Reading one pixel makes the canvas raster what was recorded.
    ctx.getImageData(256, 256, 1, 1);
    if (frame >= warmUp) times.push(performance.now() - start);
  }
  return times;
}

await withServedPages({ entries: ["e2e/render.html"], include: ["gifuct-js"] }, async (browser, origin) => {
  const page = await browser.newPage();
  await page.goto(`${origin}/e2e/render.html`);
  await page.waitForFunction(() => "tarvex" in window);
  console.log(`render: 24 animated layers with outlines and blur, 512 x 512, ${FRAMES} frames (Chromium ${browser.version()})`);
  for (const blur of [true, false]) {
    const times = await page.evaluate(runFrames, { frames: FRAMES, warmUp: WARM_UP, blur });
    console.log(`  ${blur ? "with blur   " : "without blur"}: ${summary(times)}`);
  }
});
