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

  it("holds the tray switch off and still while the host says no tray icon shows, and keeps the setting", async () => {
    const page = await open({ answers: { "host.tray.shown": false } });
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    const toggle = page.getByRole("switch", { name: "Keep running in the tray" });
    const row = page.locator(".settings-row", { has: toggle });
    const shown = async () => [await toggle.getAttribute("aria-checked"), await toggle.isDisabled()];
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("tarvex.settings.v1") ?? "{}").closeToTray);
    const tray = (shown: boolean) =>
      page.evaluate(
        (shown) =>
          (window as unknown as { fakeHost: { deliver(event: string, payload: unknown): void } }).fakeHost.deliver(
            "host://tray-shown",
            { shown },
          ),
        shown,
      );

    await expect.poll(shown).toEqual(["false", true]);
    expect(await row.textContent()).toContain("This desktop shows no tray icon, so closing the window quits Tarvex.");
    await toggle.click({ force: true });
    expect(await shown()).toEqual(["false", true]);

    await tray(true);
    await expect.poll(shown).toEqual(["true", false]);
    expect(await row.textContent()).toContain("Quit from the tray icon.");
    await toggle.click();
    await expect.poll(stored).toBe(false);

    await tray(false);
    await expect.poll(shown).toEqual(["false", true]);
    await tray(true);
    await expect.poll(shown).toEqual(["false", false]);
    expect(await stored()).toBe(false);
    await page.close();
  });

  it("gives the notice of an unreadable library a room of its own, clear of every control of the page", async () => {
    const page = await open({ files: { "library.json": '{"crosshairs":[' } });
    // The controls whose middle is not theirs to click: something else lies over it there.
    const covered = (controls: string) =>
      page.locator(controls).evaluateAll((elements) =>
        elements
          .filter((element) => {
            const box = element.getBoundingClientRect();
            const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
            return box.width > 0 && !(top && (element === top || element.contains(top)));
          })
          .map((element) => element.getAttribute("aria-label") ?? element.textContent),
      );
    const notice = page.getByRole("alert");
    for (const [width, height] of [
      [1000, 680],
      [1240, 860],
    ] as const) {
      await page.setViewportSize({ width, height });
      await page.getByRole("button", { name: "Library", exact: true }).click();
      await notice.waitFor();
      expect(await covered(".library-head button, .library-head input, .chips-row > button")).toEqual([]);
      await page.getByRole("button", { name: "Editor", exact: true }).click();
      await page.locator(".editor-bar").waitFor();
      expect(await covered(".editor-bar button:not(:disabled), .editor-bar input")).toEqual([]);
      await page.screenshot({ path: `${artifacts}frame-library-notice-${width}x${height}.png` });
    }
    await notice.getByRole("button", { name: "Close this message" }).click();
    expect(await notice.count()).toBe(0);
    await page.close();
  });
});
