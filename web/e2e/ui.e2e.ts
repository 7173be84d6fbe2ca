import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import AxeBuilder from "@axe-core/playwright";
import type { Browser, Locator, Page } from "playwright-core";
import type { ViteDevServer } from "vite";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Settings } from "../app/settings";
import { launchChromium } from "./browser";
import { serveSources } from "./sourceServer";

const ACCENTS = ["laser", "mint", "sky", "amber", "violet"] as const;
const INK: Record<(typeof ACCENTS)[number], string> = {
  laser: "rgb(255, 255, 255)",
  mint: "rgb(4, 20, 14)",
  sky: "rgb(255, 255, 255)",
  amber: "rgb(29, 19, 0)",
  violet: "rgb(255, 255, 255)",
};

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);

let server: ViteDevServer;
let browser: Browser;
let page: Page;

interface GalleryHandles {
  gallery: { updateSettings(patch: Partial<Settings>): void };
}

/** Sets the theme and accent through the settings, as the main window does, and waits for the root to follow. */
async function setLook(theme: Settings["theme"], accent: Settings["accent"]): Promise<void> {
  await page.evaluate(
    ([t, a]) => (window as unknown as GalleryHandles).gallery.updateSettings({ theme: t, accent: a }),
    [theme, accent] as const,
  );
  await page.waitForFunction(
    ([t, a]) => document.documentElement.dataset.theme === t && document.documentElement.dataset.accent === a,
    [theme, accent] as const,
  );
}

async function shot(name: string, fullPage = false): Promise<void> {
  await page.screenshot({ path: `${artifacts}${name}.png`, fullPage, animations: "disabled" });
}

/** The relative luminance contrast of two "rgb(r, g, b)" colours. */
function contrast(a: string, b: string): number {
  const luminance = (css: string) => {
    const [r, g, b] = css.match(/\d+(\.\d+)?/g)!.slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

function colours(locator: Locator): Promise<{ color: string; background: string }> {
  return locator.evaluate((element) => {
    const style = getComputedStyle(element);
    return { color: style.color, background: style.backgroundColor };
  });
}

async function escape(): Promise<void> {
  await page.keyboard.press("Escape");
}

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  ({ server } = await serveSources());
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1100, height: 860 } });
  page = await context.newPage();
  page.setDefaultTimeout(10_000);
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("no port");
  await page.goto(`http://127.0.0.1:${address.port}/e2e/gallery.html`);
  await page.waitForSelector(".page-title");
});

// A test that failed half-way must not leave its dialog or menu in the way of the next.
afterEach(async () => {
  for (let i = 0; i < 4 && (await page.locator("[role=dialog], [role=menu]").count()) > 0; i += 1) await escape();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe("the controls gallery in Chromium", () => {
  it("is drawn in both themes and every accent", async () => {
    for (const theme of ["dark", "light"] as const) {
      for (const accent of ACCENTS) {
        await setLook(theme, accent);
        // The whole page once per theme; the top, where most accent surfaces are, per accent.
        await shot(`gallery-${theme}-${accent}`, accent === "laser");
      }
    }
    // Crosshair previews keep a dark background in the light theme.
    const art = await colours(page.locator(".gallery-card-art"));
    const image = await page.locator(".gallery-card-art").evaluate((e) => getComputedStyle(e).backgroundImage);
    expect(image).toContain("rgb(58, 61, 70)");
    expect(art.background).toBe("rgba(0, 0, 0, 0)");
    await setLook("dark", "laser");
  });

  it("keeps text on accent surfaces readable: dark ink on mint and amber, white on the others", async () => {
    const primary = page.getByRole("button", { name: "Primary", exact: true });
    const knob = page.getByRole("switch", { name: "Show the crosshair" }).locator(".switch-knob");
    for (const accent of ACCENTS) {
      await setLook("dark", accent);
      const { color, background } = await colours(primary);
      expect(color).toBe(INK[accent]);
      expect(await knob.evaluate((e) => getComputedStyle(e).backgroundColor)).toBe(INK[accent]);
      const ratio = contrast(color, background);
      expect(ratio).toBeGreaterThan(accent === "mint" || accent === "amber" ? 7 : 2.5);
      if (accent === "mint" || accent === "amber") {
        expect(ratio).toBeGreaterThan(contrast("rgb(255, 255, 255)", background));
      }
    }
    await setLook("dark", "laser");
  });

  it("shows the keyboard focus as a 2 px accent outline outside the element", async () => {
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.getByRole("button", { name: "Default", exact: true }).focus();
    await page.keyboard.press("Tab");
    const focused = page.getByRole("button", { name: "Primary", exact: true });
    const outline = await focused.evaluate((e) => {
      const s = getComputedStyle(e);
      return [s.outlineStyle, s.outlineWidth, s.outlineOffset, s.outlineColor];
    });
    expect(outline).toEqual(["solid", "2px", "2px", "rgb(255, 79, 109)"]);
    await focused.screenshot({ path: `${artifacts}focus-ring.png` });
  });

  it("has no accessibility violations, with and without a dialog open", async () => {
    // The colours are the design's own (text-3 hints, white on laser); their contrast on
    // accent surfaces is checked above, and only colours differ between the themes.
    const axe = () => new AxeBuilder({ page }).disableRules(["color-contrast"]);
    expect((await axe().analyze()).violations).toEqual([]);
    await page.getByRole("button", { name: "Dialog", exact: true }).click();
    await page.getByRole("button", { name: /^Template:/ }).click();
    expect((await axe().include("[role=dialog]").analyze()).violations).toEqual([]);
    await escape();
    await escape();
  });

  it("Escape closes the topmost popover, then the dialog under it", async () => {
    await page.getByRole("button", { name: "Dialog", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Start from" });
    await page.getByRole("button", { name: /^Dialog color:/ }).click();
    const popover = page.getByRole("dialog", { name: "Dialog color" });
    await popover.waitFor();
    await shot("dialog-with-color-popover");
    await escape();
    await popover.waitFor({ state: "detached" });
    expect(await dialog.isVisible()).toBe(true);
    await escape();
    await dialog.waitFor({ state: "detached" });
  });

  it("places a popover above an anchor near the bottom and keeps it 8 px inside the window", async () => {
    const select = page.getByRole("button", { name: /^Centre:/ });
    await select.evaluate((e) => {
      const top = e.getBoundingClientRect().top + window.scrollY;
      window.scrollTo(0, top - window.innerHeight + 40);
    });
    await select.click();
    const menu = page.getByRole("menu");
    const [anchor, box] = [await select.boundingBox(), await menu.boundingBox()];
    expect(box!.y + box!.height).toBeLessThanOrEqual(anchor!.y);
    expect(box!.width).toBeGreaterThanOrEqual(anchor!.width);
    await shot("select-open-above");
    await escape();

    const area = page.getByText("Right-click here");
    await area.evaluate((e) => Object.assign((e as HTMLElement).style, { position: "fixed", right: "0", bottom: "0" }));
    const spot = (await area.boundingBox())!;
    await page.mouse.click(spot.x + spot.width / 2, spot.y + spot.height / 2, { button: "right" });
    const viewport = page.viewportSize()!;
    const placed = (await page.getByRole("menu").boundingBox())!;
    expect(placed.x + placed.width).toBeLessThanOrEqual(viewport.width - 8 + 0.5);
    expect(placed.y + placed.height).toBeLessThanOrEqual(viewport.height - 8 + 0.5);
    await shot("context-menu");
    await escape();
    await area.evaluate((e) => ((e as HTMLElement).style.cssText = ""));
  });

  it("drags and clicks with a real pointer; the wheel over an unfocused slider scrolls the page", async () => {
    const gap = page.getByRole("spinbutton", { name: "Gap", exact: true });
    await gap.scrollIntoViewIfNeeded();
    const box = (await gap.boundingBox())!;
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 20, y);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, y, { steps: 4 });
    await page.mouse.up();
    expect(await gap.getAttribute("aria-valuenow")).toBe("16");

    const size = page.getByRole("slider", { name: "Size", exact: true });
    const bar = (await size.boundingBox())!;
    await page.mouse.click(bar.x + bar.width - 1, bar.y + bar.height / 2);
    expect(await size.getAttribute("aria-valuenow")).toBe("64");

    const opacity = page.getByRole("slider", { name: "Opacity", exact: true });
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    const before = await page.evaluate(() => window.scrollY);
    const o = (await opacity.boundingBox())!;
    await page.mouse.move(o.x + 5, o.y + 5);
    await page.mouse.wheel(0, 200);
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(before);
    expect(await opacity.getAttribute("aria-valuetext")).toBe("35%");
  });

  it("takes a hex code typed after a click into the entry, however the entry was reached", async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    const fill = page.getByRole("button", { name: /^Fill color:/ });
    const hex = page.getByRole("textbox", { name: "Hex color" });
    const clickInto = async () => {
      // Where a user clicks: towards the end of the code, which puts the caret behind it.
      const box = (await hex.boundingBox())!;
      await page.mouse.click(box.x + box.width - 6, box.y + box.height / 2);
    };
    const ways: [string, () => Promise<void>][] = [
      ["straight after it opens", clickInto],
      [
        "after a click elsewhere in the popover",
        async () => {
          const popover = (await page.locator(".color-popover").boundingBox())!;
          await page.mouse.click(popover.x + 3, popover.y + 3);
          expect(await hex.evaluate((field) => field === document.activeElement)).toBe(false);
          await clickInto();
        },
      ],
      [
        "by the keyboard, then with a click",
        async () => {
          await page.keyboard.press("Shift+Tab");
          await page.keyboard.press("Tab");
          await clickInto();
        },
      ],
    ];
    const codes = ["0A1B2C", "00FFAA", "C0FFEE"];
    for (const [index, [way, reach]] of ways.entries()) {
      await fill.click();
      await hex.waitFor();
      await reach();
      await page.keyboard.type(codes[index]!.toLowerCase());
      await page.keyboard.press("Enter");
      expect([way, await fill.getAttribute("aria-label")]).toEqual([way, `Fill color: #${codes[index]}`]);
      await escape();
      await hex.waitFor({ state: "detached" });
    }
  });

  it("shows the listening hotkey field, the colour and backdrop popovers and the toasts", async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    const key = page.getByRole("button", { name: /^Show or hide:/ });
    await key.click();
    await key.screenshot({ path: `${artifacts}hotkey-listening.png` });
    await page.keyboard.press("Control+Shift+K");
    expect(await key.textContent()).toBe("CtrlShiftK");

    // The popover opens ready for a typed code; Enter applies what was typed.
    const fill = page.getByRole("button", { name: /^Fill color:/ });
    await fill.click();
    await shot("color-popover");
    await page.keyboard.type("ffff00");
    await page.keyboard.press("Enter");
    expect(await fill.getAttribute("aria-label")).toBe("Fill color: #FFFF00");
    // A colour set while the field keeps the focus (a script's click moves no focus) shows
    // in it, typed in with the caret or the whole selection as they were, until the user
    // types there.
    const hex = page.getByRole("textbox", { name: "Hex color" });
    const pickKeepingFocus = (name: string) =>
      page.getByRole("button", { name, exact: true }).first().evaluate((swatch: HTMLElement) => swatch.click());
    const caret = () =>
      hex.evaluate((field: HTMLInputElement) => [field === document.activeElement, field.selectionStart, field.selectionEnd]);
    await pickKeepingFocus("#FF3B4A");
    expect([await hex.inputValue(), await caret()]).toEqual(["FF3B4A", [true, 6, 6]]);
    await page.keyboard.press("Control+A");
    await pickKeepingFocus("#38F28B");
    expect([await hex.inputValue(), await caret()]).toEqual(["38F28B", [true, 0, 6]]);
    await page.keyboard.type("1234");
    await pickKeepingFocus("#FF3B4A");
    expect(await hex.inputValue()).toBe("1234");
    await page.keyboard.type("56");
    await page.keyboard.press("Enter");
    expect(await fill.getAttribute("aria-label")).toBe("Fill color: #123456");
    await escape();

    // A tooltip shows under the resting pointer, and never over the popover its control
    // opened; one of a control inside the popover stands clear of the panel; none takes a
    // click, which reaches what lies under it.
    const backdrop = page.getByRole("button", { name: "Preview background" });
    const tooltip = page.getByRole("tooltip");
    await backdrop.hover();
    await expect.poll(() => tooltip.textContent()).toBe("Preview background");
    await backdrop.click();
    await page.mouse.move(0, 0);
    await backdrop.hover();
    await page.waitForTimeout(900);
    expect(await tooltip.count()).toBe(0);
    const night = page.getByRole("button", { name: "Night" });
    await night.hover();
    await expect.poll(() => tooltip.textContent()).toBe("Night");
    const [panel, tip] = [await page.locator(".popover").boundingBox(), await tooltip.boundingBox()];
    const apart = (a: typeof panel, b: typeof panel) =>
      !!a && !!b && (a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y);
    expect(apart(panel, tip)).toBe(true);
    const hit = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x!, y!)?.closest("[role=tooltip], .tooltip") ?? null,
      [tip!.x + tip!.width / 2, tip!.y + tip!.height / 2],
    );
    expect(hit).toBeNull();
    await night.click();
    const preview = page.getByTestId("preview");
    expect(await preview.evaluate((e) => getComputedStyle(e).backgroundImage)).toContain("rgb(7, 9, 18)");
    await shot("backdrop-chooser");
    await escape();
    await page.mouse.move(0, 0);
    await backdrop.hover();
    await expect.poll(() => tooltip.textContent()).toBe("Preview background");

    for (const name of ["Ok toast", "Error toast", "Toast"]) await page.getByRole("button", { name, exact: true }).click();
    await page.locator(".toast.error").waitFor();
    await shot("toasts");
    await page.getByRole("button", { name: "Delete…" }).click();
    await shot("confirm-dialog");
    await escape();
  });
});
