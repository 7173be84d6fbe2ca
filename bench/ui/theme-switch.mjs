// Cost of switching the theme or the accent over the controls gallery in Chromium: every
// colour comes from tokens on the document root, so one switch should restyle the page
// in a single style recalculation.
// Run: node bench/ui/theme-switch.mjs   (after `npm ci` in web/)
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../../web/", import.meta.url));
const require = createRequire(`${webRoot}package.json`);
const { chromium } = require("playwright-core");
const { createServer } = await import(pathToFileURL(require.resolve("vite")).href);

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

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${sorted.at(-1).toFixed(2)} ms`;
}

const server = await createServer({
  root: webRoot,
  logLevel: "silent",
  server: { host: "127.0.0.1", port: 0, hmr: false, watch: null },
  optimizeDeps: { entries: ["e2e/gallery.html"] },
});
await server.listen();
const { port } = server.httpServer.address();
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1100, height: 860 } });
  await page.goto(`http://127.0.0.1:${port}/e2e/gallery.html`);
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
    console.log(`  ${label}: ${summary(times)}`);
    console.log(
      `    style recalculations per switch ${(recalcs / SWITCHES).toFixed(2)}, ${(recalcMs / SWITCHES).toFixed(2)} ms of recalculation per switch`,
    );
  }
} finally {
  await browser.close();
  await server.close();
}
