// Cost of switching the theme or the accent over the controls gallery in Chromium: every
// colour comes from tokens on the document root, so one switch should restyle the page
// in a single style recalculation.
// Run: node bench/ui/theme-switch.mjs   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const SWITCHES = 60;
const WARM_UP = 10;
const LOOKS = [
  ["dark", "laser"],
  ["dark", "mint"],
  ["light", "mint"],
  ["light", "amber"],
  ["dark", "violet"],
  ["light", "sky"],
];

/** Runs in the page: sets the attributes and forces the restyle and layout; returns ms. */
function switchDirectly([theme, accent]) {
  const root = document.documentElement;
  const start = performance.now();
  root.dataset.theme = theme;
  root.dataset.accent = accent;
  document.body.getBoundingClientRect();
  return performance.now() - start;
}

/**
 * Runs in the page: changes the stored setting as the main window does (React renders and
 * writes the attributes), then forces the restyle and layout; returns ms.
 */
async function switchThroughSettings([theme, accent]) {
  const root = document.documentElement;
  const start = performance.now();
  window.gallery.updateSettings({ theme, accent });
  while (root.dataset.theme !== theme || root.dataset.accent !== accent) {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  document.body.getBoundingClientRect();
  return performance.now() - start;
}

await withServedPages({ entries: ["e2e/gallery.html"] }, async (browser, origin) => {
  const page = await browser.newPage({ viewport: { width: 1100, height: 860 } });
  await page.goto(`${origin}/e2e/gallery.html`);
  await page.waitForSelector(".page-title");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async (name) =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
  const elements = await page.evaluate(() => document.querySelectorAll("*").length);
  console.log(`theme switch: controls gallery, ${elements} elements (Chromium ${browser.version()})`);

  for (const [label, run] of [
    ["attributes on the root", switchDirectly],
    ["through the settings store (React in development mode)", switchThroughSettings],
  ]) {
    // Each pass starts from the stored look, which the other pass may have bypassed.
    await page.reload();
    await page.waitForSelector(".page-title");
    const times = [];
    let recalcs = 0;
    let recalcMs = 0;
    for (let i = 0; i < WARM_UP + SWITCHES; i += 1) {
      const look = LOOKS[i % LOOKS.length];
      const [count, duration] = [await metric("RecalcStyleCount"), await metric("RecalcStyleDuration")];
      const ms = await page.evaluate(run, look);
      if (i < WARM_UP) continue;
      times.push(ms);
      recalcs += (await metric("RecalcStyleCount")) - count;
      recalcMs += ((await metric("RecalcStyleDuration")) - duration) * 1000;
    }
    console.log(`  ${label}: ${summary(times, 2)}`);
    console.log(
      `    style recalculations per switch ${(recalcs / SWITCHES).toFixed(2)}, ${(recalcMs / SWITCHES).toFixed(2)} ms of recalculation per switch`,
    );
  }
});
