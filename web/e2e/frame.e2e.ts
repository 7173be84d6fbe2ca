import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { useServedBundle } from "./browser";
import { installFakeHost, type FakeHostOptions } from "./fakeHost";
import { NAV_PAGES } from "../app/navigation";

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);

const RAIL = [
  ...NAV_PAGES.map((entry) => [entry.label, entry.page] as const),
  ["Feedback", "feedback"],
  ["Settings", "settings"],
] as const;

const SIZES = [
  [1240, 860],
  [900, 700],
] as const;

describe("main window frame in Chromium", () => {
  const served = useServedBundle();
  beforeAll(() => mkdirSync(artifacts, { recursive: true }));

  async function open(options: FakeHostOptions = {}, size: readonly [number, number] = SIZES[0]): Promise<Page> {
    const page = await served.newPage({ viewport: { width: size[0], height: size[1] } });
    page.setDefaultTimeout(15_000);
    await installFakeHost(page, options);
    await page.goto(`${served.url}/index.html`);
    await page.getByRole("navigation", { name: "Pages" }).waitFor();
    return page;
  }

  const shownPage = (page: Page) => page.locator(".app-content").getAttribute("data-page");
  const litButtons = (page: Page) =>
    page.locator(".nav-rail [aria-current=page]").evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));

  it("opens every page from the rail, Settings lit on Apps and games too", async () => {
    const page = await open();
    for (const [label, id] of RAIL) {
      await page.getByRole("button", { name: label, exact: true }).click();
      expect(await shownPage(page)).toBe(id);
      expect(await litButtons(page)).toEqual([label]);
    }
    await page.getByRole("button", { name: "Configure" }).click();
    expect(await shownPage(page)).toBe("filter");
    expect(await litButtons(page)).toEqual(["Settings"]);
    await page.getByRole("button", { name: "Back to settings" }).click();
    expect(await shownPage(page)).toBe("settings");
    const axe = await new AxeBuilder({ page })
      .include(".app-frame")
      // The design's hint colours are its own; contrast is checked by the controls' tests.
      .disableRules(["color-contrast"])
      .analyze();
    expect(axe.violations.map((v) => v.id)).toEqual([]);
    await page.close();
  });

  it("draws the frame and the settings pages in both themes at two widths", async () => {
    const page = await open({
      settings: { filter: ["game.exe"], appCrosshairs: [{ exe: "game.exe", crosshairId: "builtin-001" }] },
    });
    const rail = (label: string) => page.getByRole("button", { name: label, exact: true }).click();
    for (const theme of ["Dark", "Light"]) {
      await rail("Settings");
      await page.getByRole("button", { name: /^Theme:/ }).click();
      await page.getByRole("menuitemradio", { name: theme }).click();
      for (const [width, height] of SIZES) {
        await page.setViewportSize({ width, height });
        const suffix = `${theme.toLowerCase()}-${width}x${height}`;
        await rail("Library");
        await page.screenshot({ path: `${artifacts}frame-library-${suffix}.png` });
        await rail("Settings");
        await page.getByText("Tarvex 1.2.3").waitFor();
        await page.screenshot({ path: `${artifacts}frame-settings-${suffix}.png` });
        await page.locator(".settings-page").evaluate((element) => element.scrollTo(0, element.scrollHeight));
        await page.screenshot({ path: `${artifacts}frame-settings-end-${suffix}.png` });
        await page.getByRole("button", { name: "Configure" }).click();
        await page.getByText("game.exe", { exact: true }).first().waitFor();
        await page.getByRole("button", { name: "Add a running app" }).first().click();
        await page.getByText("Counter-Strike 2").waitFor();
        await page.screenshot({ path: `${artifacts}frame-apps-${suffix}.png` });
        await page.keyboard.press("Escape");
        await page.getByRole("button", { name: /^Crosshair for game.exe/ }).click();
        await page.getByRole("listbox", { name: "Crosshairs" }).waitFor();
        await page.screenshot({ path: `${artifacts}frame-apps-picker-${suffix}.png` });
        await page.keyboard.press("Escape");
        // Nothing scrolls sideways at either width.
        expect(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth)).toBe(0);
      }
    }
    await page.close();
  }, 120_000);
});
