import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { useServedBundle } from "./browser";
import { installFakeHost, type FakeHostOptions } from "./fakeHost";
import { SERVICE_ANSWERS } from "./serviceAnswers";

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);

describe("hotkeys, on-screen extras and feedback pages and the tour in Chromium", () => {
  const served = useServedBundle();
  beforeAll(() => mkdirSync(artifacts, { recursive: true }));

  async function open(options: FakeHostOptions = {}): Promise<Page> {
    const page = await served.newPage({ viewport: { width: 1240, height: 860 } });
    page.setDefaultTimeout(15_000);
    await installFakeHost(page, { ...options, answers: { ...SERVICE_ANSWERS, ...options.answers } });
    await page.goto(`${served.url}/index.html`);
    await page.getByRole("navigation", { name: "Pages" }).waitFor();
    return page;
  }

  const rail = (page: Page, label: string) => page.getByRole("button", { name: label, exact: true }).click();
  const storedHotkeys = (page: Page) =>
    page.evaluate(() => JSON.parse(localStorage.getItem("tarvex.settings.v1") ?? "{}").hotkeys as Record<string, unknown>);
  const pauses = (page: Page) =>
    page.evaluate(() =>
      (window as unknown as { fakeHost: { calls: { command: string; args: { paused: boolean } }[] } }).fakeHost.calls
        .filter((call) => call.command === "hotkeys_pause")
        .map((call) => call.args.paused),
    );

  it("binds a key by pressing it in a hotkey field, with the global hotkeys paused meanwhile", async () => {
    const page = await open();
    await rail(page, "Hotkeys");
    const field = page.getByRole("button", { name: /Show \/ hide crosshair/ });
    await field.click();
    await expect.poll(() => pauses(page)).toEqual([true]);
    await page.keyboard.press("F8");
    await expect.poll(async () => (await storedHotkeys(page))?.toggle).toBe(119);
    expect(await field.textContent()).toContain("F8");
    await expect.poll(() => pauses(page)).toEqual([true, false]);

    const axe = await new AxeBuilder({ page }).include(".app-content").disableRules(["color-contrast"]).analyze();
    expect(axe.violations.map((violation) => violation.id)).toEqual([]);
    await page.close();
  });

  it("walks the whole tour with its buttons and keys", async () => {
    const page = await open({ settings: { tutorialDone: false } });
    const tour = page.getByRole("dialog", { name: "Tarvex tour" });
    const count = () => tour.locator(".tour-count").textContent();
    await tour.waitFor();
    await page.screenshot({ path: `${artifacts}tour-welcome.png` });
    await tour.getByRole("button", { name: "Show me" }).click();
    expect(await count()).toBe("Step 2 of 13");
    await page.keyboard.press("ArrowRight");
    expect(await count()).toBe("Step 2 of 13");
    await tour.getByRole("button", { name: "Skip this step" }).click();
    for (let step = 3; step <= 12; step++) {
      expect(await count()).toBe(`Step ${step} of 13`);
      if (step === 11) {
        expect(await page.locator(".app-content").getAttribute("data-page")).toBe("hotkeys");
        await page.locator(".tour-spotlight").waitFor();
        await expect.poll(() => tour.locator(".tour-card").getAttribute("class")).toMatch(/side-(right|left|bottom|top|inside)/);
        await page.waitForTimeout(400); // the card's move is animated; the picture should show where it lands
        await page.screenshot({ path: `${artifacts}tour-hotkeys.png` });
        // The card follows its target when the window changes size.
        const before = await tour.locator(".tour-spotlight").boundingBox();
        await page.setViewportSize({ width: 1000, height: 860 });
        await expect.poll(async () => (await tour.locator(".tour-spotlight").boundingBox())?.x).not.toBe(before?.x);
      }

      await tour.getByRole("button", { name: "Next" }).click();
    }
    expect(await count()).toBe("Step 13 of 13");
    await tour.getByRole("button", { name: "Start playing" }).click();
    await tour.waitFor({ state: "detached" });
    await expect
      .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("tarvex.settings.v1")!).tutorialDone))
      .toBe(true);
    await page.close();
  });

  it("draws the three pages in both themes", async () => {
    const page = await open({
      settings: {
        positions: [{ name: "Left", x: -40, y: 0 }],
        hud: [
          { kind: "text", id: "t", label: "gg wp" },
          { kind: "counter", id: "c", value: 12, side: "above" },
          { kind: "clock", id: "k", side: "right", enabled: false },
        ],
      },
    });
    for (const theme of ["Dark", "Light"]) {
      await rail(page, "Settings");
      await page.getByRole("button", { name: /^Theme:/ }).click();
      await page.getByRole("menuitemradio", { name: theme }).click();
      const suffix = theme.toLowerCase();

      await rail(page, "Hotkeys");
      if (theme === "Dark") {
        await page.getByRole("radio", { name: /Switch to/ }).click();
        await page.getByRole("button", { name: "Add binding" }).click();
        await page.getByRole("button", { name: /Crosshairs of switch 1/ }).click();
        const options = page.getByRole("option");
        for (const index of [0, 2, 3, 4, 5]) await options.nth(index).click();
        await page.screenshot({ path: `${artifacts}hotkeys-picker-${suffix}.png` });
        await page.keyboard.press("Escape");
        expect(await page.getByRole("button", { name: /Crosshairs of switch 1/ }).textContent()).toContain("+1");
      }
      await page.screenshot({ path: `${artifacts}hotkeys-${suffix}.png`, fullPage: true });
      await page.locator(".hotkeys-page").evaluate((element) => element.scrollTo(0, element.scrollHeight));
      await page.screenshot({ path: `${artifacts}hotkeys-end-${suffix}.png` });

      await rail(page, "HUD");
      await page.locator(".hud-preview-canvas").waitFor();
      await page.screenshot({ path: `${artifacts}hud-${suffix}.png` });
      await page.locator(".hud-page").evaluate((element) => element.scrollTo(0, element.scrollHeight));
      await page.screenshot({ path: `${artifacts}hud-end-${suffix}.png` });

      await rail(page, "Feedback");
      await page.getByText("Thanks! Could you try").waitFor();
      await page.screenshot({ path: `${artifacts}feedback-${suffix}.png` });
    }
    // The preview draws: the canvas holds lit pixels around its centre.
    await rail(page, "HUD");
    const lit = await page.locator(".hud-preview-canvas").evaluate((canvas: HTMLCanvasElement) => {
      const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i]! > 0) count++;
      return count;
    });
    expect(lit).toBeGreaterThan(100);
    await page.close();
  });
});
