import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import AxeBuilder from "@axe-core/playwright";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newLayer } from "../model/crosshair";
import { useServedBundle } from "./browser";

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);

/** The crosshair the journey starts from: one dot. */
const SEED = {
  id: "seed",
  name: "Seed",
  category: "Custom",
  favorite: false,
  author: "You",
  source: "local",
  created: 1000,
  modified: 2000,
  adjust: { scale: 1, opacity: 1, tint: "#ffffff", offsetX: 0, offsetY: 0, halfPixel: false },
  layers: [
    newLayer("dot", {
      id: "dot",
      name: "Dot",
      thickness: 4,
      round: true,
      fill: { color: "#ff3355", opacity: 1, blur: 0 },
    }),
  ],
};

const served = useServedBundle();
let page: Page;

const rows = () => page.locator(".layer-row .layer-name").allTextContents();
const keys = () => page.locator(".timeline-key").evaluateAll((all) => all.map((key) => key.getAttribute("aria-label")));

/** The stored crosshair without its layer ids, which every load renews. */
async function stored(): Promise<unknown> {
  return page.evaluate(() => {
    const library = JSON.parse(localStorage.getItem("tarvex.library.v1") ?? "null") as {
      crosshairs: { id: string; layers: { id: string }[] }[];
    } | null;
    const crosshair = library?.crosshairs.find((entry) => entry.id === "seed");
    return crosshair && { ...crosshair, layers: crosshair.layers.map(({ id: _id, ...layer }) => layer) };
  });
}

async function shot(name: string): Promise<void> {
  await page.screenshot({ path: `${artifacts}editor-${name}.png`, animations: "disabled" });
}

async function dragBy(target: Locator, dx: number, dy: number): Promise<void> {
  const box = (await target.boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let step = 1; step <= 6; step++) await page.mouse.move(x + (dx * step) / 6, y + (dy * step) / 6);
  await page.mouse.up();
}

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  const context = await served.browser.newContext({ viewport: { width: 1240, height: 860 } });
  page = await context.newPage();
  page.setDefaultTimeout(10_000);
  await page.addInitScript((seed) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    localStorage.setItem("tarvex.settings.v1", JSON.stringify({ tutorialDone: true }));
    localStorage.setItem(
      "tarvex.library.v1",
      JSON.stringify({ version: 1, activeId: "seed", categories: [], seenBuiltins: [], crosshairs: [seed] }),
    );
  }, SEED);
  await page.goto(`${served.url}/index.html`);
  await page.getByRole("navigation", { name: "Pages" }).getByRole("button", { name: "Editor" }).click();
  await page.locator(".editor-page").waitFor();
});

afterAll(async () => {
  await page?.close();
});

describe("the editor in Chromium", () => {
  it("builds a two-layer animated crosshair by mouse and keyboard, then undoes back to the start", async () => {
    const original = { ...SEED, layers: SEED.layers.map(({ id: _id, ...layer }) => layer) };
    expect(await rows()).toEqual(["Dot"]);
    const undo = page.getByRole("button", { name: "Undo (Ctrl+Z)" });
    expect(await undo.isDisabled()).toBe(true);

    // A cross above the dot, from the New layer menu.
    await page.getByRole("button", { name: "New layer" }).click();
    await page.getByRole("menuitem", { name: "Cross" }).click();
    expect(await rows()).toEqual(["Cross", "Dot"]);

    // Renamed by double-click and typing.
    await page.locator(".layer-row", { hasText: "Cross" }).locator(".layer-name").dblclick();
    await page.keyboard.type("Top");
    await page.keyboard.press("Enter");
    expect(await rows()).toEqual(["Top", "Dot"]);

    // The Recoil preset, then a key added on the gap track and dragged later.
    await page.getByRole("tab", { name: "Animation" }).click();
    await page.getByRole("button", { name: /^Recoil/ }).click();
    expect(await keys()).toEqual(["Gap key at 0 ms", "Gap key at 140 ms"]);
    const track = page.locator(".timeline-track[data-param=gap]");
    const box = (await track.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    expect(await keys()).toEqual(["Gap key at 0 ms", "Gap key at 70 ms", "Gap key at 140 ms"]);
    await dragBy(page.getByRole("button", { name: "Gap key at 70 ms" }), box.width / 4, 0);
    const moved = (await keys())[1]!;
    expect(Number(/at (\d+) ms/.exec(moved)![1])).toBeGreaterThan(95);
    // The key's popover: a slower curve into it.
    await page.getByRole("dialog", { name: "Keyframe" }).waitFor();
    await page.getByRole("button", { name: /^Getting here/ }).click();
    await page.getByRole("menuitemradio", { name: "Slow down" }).click();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Keyframe" }).waitFor({ state: "detached" });

    // Test holds the fire key while the button is down.
    const test = page.getByRole("button", { name: "Test" });
    await test.hover();
    await page.mouse.down();
    await page.waitForFunction(() => document.querySelector(".timeline-test")?.getAttribute("aria-pressed") === "true");
    await page.mouse.up();
    await shot("animation-1240");

    // The dot pulses: chosen from the preset menu by keyboard.
    await page.locator(".layer-row", { hasText: "Dot" }).click();
    await page.getByRole("button", { name: /^Pulse/ }).focus();
    await page.keyboard.press("Enter");
    await page.locator(".layer-row", { hasText: "Dot" }).locator(".layer-mark").waitFor();

    // Keyboard shortcuts on the Constructor tab: duplicate, delete, copy and paste, undo.
    await page.getByRole("tab", { name: "Constructor" }).click();
    await page.locator(".layer-row", { hasText: "Dot" }).click();
    await page.keyboard.press("Control+d");
    expect(await rows()).toEqual(["Top", "Dot copy", "Dot"]);
    await page.keyboard.press("Delete");
    expect(await rows()).toEqual(["Top", "Dot"]);
    await page.keyboard.press("Control+c");
    await page.locator(".layer-row", { hasText: "Top" }).click();
    // Changes closer than 600 ms to the one before them share its undo step: the paste is
    // a step of its own only after that pause.
    await page.waitForTimeout(700);
    await page.getByRole("button", { name: /^Paste layer/ }).click();
    expect(await rows()).toEqual(["Dot", "Top", "Dot"]);
    await page.keyboard.press("Control+z");
    expect(await rows()).toEqual(["Top", "Dot"]);

    // Dragging the dot's row above the cross.
    const top = (await page.locator(".layer-row", { hasText: "Top" }).boundingBox())!;
    await dragBy(page.locator(".layer-row", { hasText: "Dot" }).locator(".layer-name"), 0, -(top.height + 6));
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll(".layer-name")).map((e) => e.textContent).join() === "Dot,Top",
    );
    await shot("constructor-1240");
    for (const width of [1000, 900, 800]) {
      await page.setViewportSize({ width, height: 700 });
      await shot(`constructor-${width}`);
    }
    await page.getByRole("tab", { name: "Animation" }).click();
    await shot("animation-800");
    await page.setViewportSize({ width: 1240, height: 860 });

    // Undo everything: back to the one dot, stored as it was, modified time included.
    for (let presses = 0; presses < 60 && !(await undo.isDisabled()); presses++) await undo.click();
    expect(await undo.isDisabled()).toBe(true);
    expect(await rows()).toEqual(["Dot"]);
    await expect.poll(stored, { timeout: 5000 }).toEqual(original);
  });

  // Roles and names; the colours are the design's tokens, checked with the controls kit.
  it("names every control on either tab", async () => {
    for (const tab of ["Constructor", "Animation"]) {
      await page.getByRole("tab", { name: tab }).click();
      const result = await new AxeBuilder({ page }).include(".editor-page").disableRules(["color-contrast"]).analyze();
      expect(result.violations.map((violation) => `${violation.id}: ${violation.nodes[0]?.target}`)).toEqual([]);
    }
  });
});
