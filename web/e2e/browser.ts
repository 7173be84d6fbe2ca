import { afterAll, beforeAll } from "vitest";
import { chromium, type Browser } from "playwright-core";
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

/**
 * Serves the bundle and starts Chromium once for the calling test file; the fields
 * are filled before its first test runs.
 */
export function useServedBundle(): { readonly url: string; readonly browser: Browser } {
  const served = { url: "", browser: undefined as unknown as Browser };
  let server: PreviewServer | undefined;
  beforeAll(async () => {
    ({ server, url: served.url } = await servePreview());
    served.browser = await launchChromium();
  });
  afterAll(async () => {
    await served.browser?.close();
    await server?.close();
  });
  return served;
}
