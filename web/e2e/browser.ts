import { afterAll, afterEach, beforeAll } from "vitest";
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from "playwright-core";
import { preview, type PreviewServer } from "vite";
import { fileURLToPath } from "node:url";

const webRoot = fileURLToPath(new URL("..", import.meta.url));

/** Serves the built bundle (web/dist) over http://127.0.0.1 on a free port. */
export async function servePreview(): Promise<{ server: PreviewServer; url: string }> {
  const server = await preview({
    root: webRoot,
    logLevel: "silent",
    preview: { host: "127.0.0.1", port: 0, strictPort: false },
  });
  const address = server.httpServer.address();
  if (!address || typeof address === "string") throw new Error("preview server has no port");
  return { server, url: `http://127.0.0.1:${address.port}` };
}

/** Debian's Chromium, headless, with the flags this closed network needs. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** The bundle served and Chromium started for one test file. */
export interface ServedBundle {
  readonly url: string;
  readonly browser: Browser;
  /** A page in a fresh context of its own; the context is closed after the test. */
  newPage(options?: BrowserContextOptions): Promise<Page>;
}

/**
 * Serves the bundle and starts Chromium once for the calling test file; the fields
 * are filled before its first test runs.
 */
export function useServedBundle(): ServedBundle {
  const contexts = new Set<BrowserContext>();
  let server: PreviewServer | undefined;
  const served = {
    url: "",
    browser: undefined as unknown as Browser,
    async newPage(options?: BrowserContextOptions): Promise<Page> {
      const context = await served.browser.newContext(options);
      contexts.add(context);
      return context.newPage();
    },
  };
  beforeAll(async () => {
    ({ server, url: served.url } = await servePreview());
    served.browser = await launchChromium();
  });
  // Each context is closed and awaited before the next test and before the browser
  // goes: a close still under way when the browser shuts rejects with nobody to catch it.
  afterEach(async () => {
    const closing = [...contexts].map((context) => context.close());
    contexts.clear();
    await Promise.all(closing);
  });
  afterAll(async () => {
    await served.browser?.close();
    await server?.close();
  });
  return served;
}
