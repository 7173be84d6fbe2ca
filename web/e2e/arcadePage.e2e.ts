import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import AxeBuilder from "@axe-core/playwright";
import type { Browser, Page } from "playwright-core";
import type { ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Settings } from "../app/settings";
import { launchChromium } from "./browser";
import { serveSources } from "./sourceServer";

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);

let server: ViteDevServer;
let browser: Browser;
let page: Page;

const RECORDS = {
  snake: [
    { score: 1250, date: "2026-03-08T12:00:00.000Z" },
    { score: 420, date: "2026-03-07T12:00:00.000Z" },
    { score: 385, date: "2026-02-21T12:00:00.000Z" },
    { score: 90, date: "2026-02-02T12:00:00.000Z" },
    { score: 12, date: "2026-01-30T12:00:00.000Z" },
  ],
};

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  ({ server } = await serveSources());
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1000, height: 760 }, locale: "en-US" });
  page = await context.newPage();
  page.setDefaultTimeout(10_000);
  await page.addInitScript((records) => {
    localStorage.setItem("tarvex.arcade.records.v1", records);
  }, JSON.stringify(RECORDS));
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("no port");
  await page.goto(`http://127.0.0.1:${address.port}/e2e/arcadePage.html`);
  await page.waitForSelector(".page-title");
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe("the main window's arcade page in Chromium", () => {
  it("shows the records with a gold first rank in both themes, and has its roles and names", async () => {
    const rows = page.locator(".arcade-record");
    expect(await rows.allTextContents()).toEqual([
      "Mar 8, 202601250",
      "2Mar 7, 202600420",
      "3Feb 21, 202600385",
      "4Feb 2, 202600090",
      "5Jan 30, 202600012",
    ]);
    const gold = await page.locator(".arcade-rank.first").evaluate((e) => getComputedStyle(e).color);
    expect(gold).toBe("rgb(255, 200, 61)");
    for (const theme of ["dark", "light"] as const) {
      await page.evaluate(
        (t) => (window as unknown as { arcadePage: { updateSettings(p: Partial<Settings>): void } }).arcadePage.updateSettings({ theme: t }),
        theme,
      );
      await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
      await page.screenshot({ path: `${artifacts}arcade-page-${theme}.png`, animations: "disabled" });
    }
    const { violations } = await new AxeBuilder({ page }).disableRules(["color-contrast"]).analyze();
    expect(violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`)).toEqual([]);
  });

  it("switches games with the chips", async () => {
    await page.getByRole("button", { name: "Meteor Rain" }).click();
    await page.getByText("No records yet. Open the arcade and play a round.").waitFor();
    await page.screenshot({ path: `${artifacts}arcade-page-empty.png`, animations: "disabled" });
  });
});
