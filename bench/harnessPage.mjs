// Shared by the browser benchmarks: serves web/ through Vite and opens one of its
// harness pages (web/e2e/*.html) in Debian's Chromium.
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(`${webRoot}package.json`);
const { chromium } = require("playwright-core");
const { createServer } = await import(pathToFileURL(require.resolve("vite")).href);

/**
 * Opens `web/e2e/<name>.html` once the page has put `global` on its window; `close`
 * ends the browser and the server.
 */
export async function openHarness(name, global, { include = [], viewport } = {}) {
  const server = await createServer({
    root: webRoot,
    logLevel: "silent",
    server: { host: "127.0.0.1", port: 0, hmr: false, watch: null },
    optimizeDeps: { entries: [`e2e/${name}.html`], include },
  });
  await server.listen();
  const { port } = server.httpServer.address();
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  const close = async () => {
    await browser.close();
    await server.close();
  };
  try {
    const page = await browser.newPage(viewport ? { viewport } : {});
    await page.goto(`http://127.0.0.1:${port}/e2e/${name}.html`);
    await page.waitForFunction((key) => key in window, global);
    return { page, version: browser.version(), close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** Median, 95th percentile and maximum of frame times in ms. */
export function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(3)} ms, p95 ${at(0.95).toFixed(3)} ms, max ${sorted.at(-1).toFixed(3)} ms`;
}
