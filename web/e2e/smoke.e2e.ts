import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import type { PreviewServer } from "vite";
import { launchChromium, servePreview } from "./browser";

describe("built page in a plain browser", () => {
  let server: PreviewServer;
  let url: string;
  let browser: Browser;

  beforeAll(async () => {
    ({ server, url } = await servePreview());
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  it("loads without the host and degrades the bridge", async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${url}/index.html`);
    await expect.poll(() => page.textContent("[data-testid=version]")).toBe("Version dev");
    expect(await page.evaluate(() => "__TARVEX__" in window)).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });
});
