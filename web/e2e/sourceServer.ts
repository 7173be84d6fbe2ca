import { createServer, type ViteDevServer } from "vite";
import { fileURLToPath } from "node:url";

const webRoot = fileURLToPath(new URL("..", import.meta.url));

/**
 * Serves the page sources through Vite over http://127.0.0.1 on a free port, so that
 * a test page can load single modules of the bundle.
 */
export async function serveSources(): Promise<{ server: ViteDevServer; url: string }> {
  const server = await createServer({
    root: webRoot,
    logLevel: "silent",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, watch: null },
    // Everything the harness needs is bundled up front: no reload in the middle of a test.
    optimizeDeps: { entries: ["e2e/render.html", "e2e/gallery.html", "e2e/editor.html"], include: ["gifuct-js"] },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("source server has no port");
  return { server, url: `http://127.0.0.1:${address.port}` };
}
