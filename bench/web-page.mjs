// What the browser benchmarks share: the page sources served by Vite over 127.0.0.1,
// Debian's Chromium, and the summary line of a list of times.
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(`${webRoot}package.json`);
const { chromium } = require("playwright-core");
const { createServer } = await import(pathToFileURL(require.resolve("vite")).href);

/**
 * Serves web/ and opens Chromium; `run` gets the browser and the page origin. Both are
 * closed afterwards, whatever happens.
 */
export async function withServedPages(optimizeDeps, run) {
  const server = await createServer({
    root: webRoot,
    logLevel: "silent",
    server: { host: "127.0.0.1", port: 0, hmr: false, watch: null },
    optimizeDeps,
  });
  await server.listen();
  const { port } = server.httpServer.address();
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  try {
    await run(browser, `http://127.0.0.1:${port}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

/** Median, 95th percentile and maximum of times in ms. */
export function summary(times, digits = 3) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const ms = (t) => `${t.toFixed(digits)} ms`;
  return `median ${ms(at(0.5))}, p95 ${ms(at(0.95))}, max ${ms(sorted.at(-1))}`;
}
