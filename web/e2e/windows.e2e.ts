import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { newLayer } from "../model/crosshair";
import { useServedBundle } from "./browser";

/**
 * A stand-in for the desktop host's page interface: it records the events the page
 * sends and lets the test deliver events to the page's listeners.
 */
function installFakeHost() {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const sent: { label: string; event: string; payload: unknown }[] = [];
  const testing = window as unknown as Record<string, unknown>;
  testing.__sent = sent;
  testing.__deliver = (event: string, payload: unknown) => {
    for (const handler of listeners.get(event) ?? []) handler(payload);
    return listeners.get(event)?.size ?? 0;
  };
  window.__TARVEX__ = {
    invoke: async () => null,
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
    async emitTo(label, event, payload) {
      sent.push({ label, event, payload });
    },
    version: async () => "1.2.3",
  };
}

/** Delivers an event to the page's listeners; resolves with how many there were. */
function deliver(page: Page, event: string, payload: unknown): Promise<number> {
  return page.evaluate(
    ([e, p]) => (window as unknown as { __deliver: (e: unknown, p: unknown) => number }).__deliver(e, p),
    [event, payload] as const,
  );
}

/** The largest alpha within a 5 × 5 square around the canvas centre. */
function centreAlpha(page: Page): Promise<number> {
  return page.evaluate(() => {
    const canvas = document.querySelector("canvas");
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx || canvas.width < 5) return 0;
    const x = Math.floor(canvas.width / 2) - 2;
    const y = Math.floor(canvas.height / 2) - 2;
    const data = ctx.getImageData(x, y, 5, 5).data;
    let alpha = 0;
    for (let i = 3; i < data.length; i += 4) alpha = Math.max(alpha, data[i]!);
    return alpha;
  });
}

describe("windows of the page bundle", () => {
  const served = useServedBundle();

  it("says it is ready and draws a crosshair it is sent", async () => {
    const page = await served.browser.newPage({ viewport: { width: 512, height: 512 } });
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.addInitScript(installFakeHost);
    await page.goto(`${served.url}/index.html?overlay=1`);

    await expect
      .poll(() => page.evaluate(() => (window as unknown as { __sent: unknown[] }).__sent))
      .toEqual([{ label: "main", event: "tarvex://overlay-ready", payload: null }]);
    expect(await page.evaluate(() => document.body.className)).toBe("overlay-window");
    expect(await centreAlpha(page)).toBe(0);

    const crosshair = { name: "Dot", layers: [newLayer("dot", { thickness: 6 })] };
    const payload = { crosshair, aimMode: "none", aimCrosshair: null, hud: [] };
    // Listeners register asynchronously; deliver once the page has subscribed.
    await expect.poll(() => deliver(page, "tarvex://active", payload)).toBeGreaterThan(0);
    await expect.poll(() => centreAlpha(page)).toBe(255);

    await deliver(page, "tarvex://move-mode", true);
    const edge = () =>
      page.evaluate(() => [...document.querySelector("canvas")!.getContext("2d")!.getImageData(1, 100, 1, 1).data]);
    await expect.poll(edge).toEqual([255, 59, 74, expect.any(Number)]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("marks the main window and applies the default theme", async () => {
    const page = await served.browser.newPage();
    await page.goto(`${served.url}/index.html`);
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    expect(await page.evaluate(() => document.documentElement.dataset.accent)).toBe("laser");
    expect(await page.evaluate(() => document.body.className)).toBe("main-window");
    await page.close();
  });

  it("runs as the overlay when the query names both the overlay and the arcade", async () => {
    const page = await served.browser.newPage();
    await page.goto(`${served.url}/index.html?arcade=1&overlay=1`);
    await expect.poll(() => page.evaluate(() => document.body.className)).toBe("overlay-window");
    await expect.poll(() => page.locator("canvas").count()).toBe(1);
    await page.close();
  });
});
