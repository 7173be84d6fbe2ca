import type { Page } from "playwright-core";
import { describe, it } from "vitest";
import { savePng } from "./artifacts";
import { useServedBundle } from "./browser";
import { installFakeHost } from "./fakeHost";
import { SIZES, THEMES, sweepLayout, type LayoutEngine } from "./layoutSweep";

/* The layout check over every surface of the main window (layoutSweep.ts), in Chromium. */

// The four looks run side by side, each in a browser context of its own; the time limit
// leaves room for a machine busy with builds.
describe.concurrent("the main window's layout in Chromium", () => {
  const served = useServedBundle();

  for (const [width, height] of SIZES) {
    for (const theme of THEMES) {
      const look = `${theme}-${width}x${height}`;
      it(`fits every page, dialog, popover and menu at ${width} x ${height} in the ${theme} theme`, async ({ expect }) => {
        const context = await served.browser.newContext({ viewport: { width, height } });
        try {
          const page = await context.newPage();
          page.setDefaultTimeout(20_000);
          // Every fault in the message: the comparison alone shows a few.
          const faults = await sweepLayout(await chromium(page, served.url), look, theme);
          expect(faults, faults.join("\n")).toEqual([]);
        } finally {
          await context.close();
        }
      }, 600_000);
    }
  }
});

/** Chromium as the sweep drives it: the page on the stand-in host, served from the bundle. */
async function chromium(page: Page, url: string): Promise<LayoutEngine> {
  // Playwright's own screenshot waits for frames and encodes slowly; this one is a fraction of it.
  const cdp = await page.context().newCDPSession(page);
  return {
    page,
    async load(host) {
      await installFakeHost(page, host);
      await page.goto(`${url}/index.html`);
      await page.getByRole("navigation", { name: "Pages" }).waitFor();
    },
    async screenshot(name) {
      const shot = (await cdp.send("Page.captureScreenshot", { format: "png", optimizeForSpeed: true })) as { data: string };
      savePng("ui", name, `data:image/png;base64,${shot.data}`);
    },
    // Headless, it draws no tooltip of its own.
    overlays: async () => [],
  };
}
