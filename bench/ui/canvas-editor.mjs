// The canvas editor and thumbnails in Chromium:
// - dragging a handle of a 24-layer crosshair with outlines and blur: time from the pointer
//   event to the canvas drawn;
// - 1000 library thumbnails: time until the first screenful is drawn, then the frame
//   intervals and the time the thumbnails take to draw per frame while the grid scrolls.
// The pages run from the sources (React in development mode), so the figures are upper bounds.
// Run: node bench/ui/canvas-editor.mjs   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const KINDS = ["cross", "circle", "dots", "arrows", "chevrons", "brackets", "polygon", "dot"];

await withServedPages({ entries: ["e2e/editor.html", "e2e/thumbs.html"] }, async (browser, origin) => {
  const page = await browser.newPage({ viewport: { width: 980, height: 640 } });
  await page.goto(`${origin}/e2e/editor.html`);
  await page.waitForFunction(() => window.editor !== undefined);
  const layers = Array.from({ length: 24 }, (_, i) => ({
    kind: KINDS[i % KINDS.length],
    gap: 6 + i,
    length: 8,
    thickness: 2,
    rotation: i * 7,
    fill: { color: "#38f28b", opacity: 1, blur: 1.5 },
    outline: { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 1 },
  }));
  layers[0] = { ...layers[0], kind: "cross", gap: 4, length: 6, rotation: 0 };
  console.log(`canvas editor (Chromium ${browser.version()}, 600 × 400 canvas)`);
  for (const [label, panels] of [
    ["the canvas alone", false],
    ["with the layer thumbnails, actual-size view and property panel", true],
  ]) {
    await page.evaluate(([l, p]) => window.editor.load(l, { selectedId: "l0", zoom: 4, pan: { x: 0, y: 0 }, panels: p }), [
      layers,
      panels,
    ]);
    await page.waitForFunction(() => window.editor.state().layers.length === 24);
    const box = await page.getByLabel("Crosshair canvas").boundingBox();
    const cx = box.x + Math.floor(box.width / 2);
    const cy = box.y + Math.floor(box.height / 2);
    // The cross's length knob sits 10 units (40 pixels) right of the centre.
    await page.mouse.move(cx + 40, cy);
    await page.mouse.down();
    for (let pass = 0; pass < 3; pass++) {
      for (let step = 1; step <= 60; step++) await page.mouse.move(cx + 40 + step, cy + (step % 7));
      for (let step = 60; step >= 1; step--) await page.mouse.move(cx + 40 + step, cy + (step % 7));
    }
    await page.mouse.up();
    const latencies = await page.evaluate(() => window.editor.log.drawLatencies);
    console.log(
      `  handle drag, 24 layers with outlines and blur, ${label}: pointer event to canvas drawn (${latencies.length} draws): ${summary(latencies)}`,
    );
  }

  const thumbs = await browser.newPage({ viewport: { width: 1100, height: 860 } });
  await thumbs.goto(`${origin}/e2e/thumbs.html`);
  await thumbs.waitForFunction(() => window.thumbs !== undefined);
  const first = await thumbs.evaluate(async () => {
    const start = performance.now();
    window.thumbs.show(1000);
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    // A thumbnail's box shows a canvas once it has been drawn.
    const drawnBefore = window.thumbs.timing.observerMs;
    let mounted;
    const onScreenDrawn = () => {
      const boxes = [...document.querySelectorAll(".thumb")];
      if (boxes.length === 1000) mounted ??= performance.now() - start;
      return (
        boxes.length === 1000 &&
        boxes.filter((b) => b.getBoundingClientRect().top < innerHeight).every((b) => b.querySelector("canvas"))
      );
    };
    while (!onScreenDrawn()) await frame();
    return {
      ms: performance.now() - start,
      mounted,
      drawing: window.thumbs.timing.observerMs - drawnBefore,
      cards: document.querySelectorAll(".thumb").length,
    };
  });
  console.log(`  ${first.cards} thumbnails (${await thumbs.evaluate(() => window.thumbs.presets)} built-ins repeated): first screenful drawn in ${first.ms.toFixed(1)} ms (cards mounted by React after ${first.mounted.toFixed(1)} ms; drawing the thumbnails ${first.drawing.toFixed(1)} ms)`);
  const scrolling = await thumbs.evaluate(async () => {
    const scroller = document.getElementById("scroller");
    const intervals = [];
    const work = [];
    let last = await new Promise((resolve) => requestAnimationFrame(resolve));
    for (let i = 0; i < 120; i++) {
      const before = window.thumbs.timing.observerMs;
      scroller.scrollTop += 140;
      const now = await new Promise((resolve) => requestAnimationFrame(resolve));
      intervals.push(now - last);
      work.push(window.thumbs.timing.observerMs - before);
      last = now;
    }
    return { intervals, work };
  });
  console.log(`  scrolling 140 px a frame, frame intervals: ${summary(scrolling.intervals)}`);
  console.log(`  scrolling 140 px a frame, thumbnail drawing per frame: ${summary(scrolling.work)}`);
});
