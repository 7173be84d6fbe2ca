import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { useServedBundle } from "./browser";

const artifacts =
  process.env.TARVEX_UI_ARTIFACTS ?? fileURLToPath(new URL("../../build/app/artifacts/ui/", import.meta.url));
mkdirSync(artifacts, { recursive: true });

const SCALE = 4;
const COLORS = {
  accent: "#ff4f6d",
  line2: "#24383b",
  white: "#f7fbfa",
  gold: "#ffcb5c",
  bg: "#0d1517",
};

/** The arcade window's page with a stand-in host that records commands, and a seeded Math.random. */
async function openArcade(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const invoked: string[] = [];
    (window as unknown as { __invoked: string[] }).__invoked = invoked;
    window.__TARVEX__ = {
      invoke: async (command) => {
        invoked.push(command);
        return null;
      },
      listen: async () => () => {},
      emitTo: async () => {},
      version: async () => "1.2.3",
    };
    let seed = 2024;
    Math.random = () => {
      seed = (seed + 0x6d2b79f5) | 0;
      let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  });
  await page.clock.install();
  await page.goto(`${served.url}/index.html?arcade=1`);
  await page.waitForSelector(".tarvex-arcade__screen");
  await page.clock.runFor(100);
}

/** The colours of screen pixels, read from the visible canvas at its scale. */
function screenColors(page: Page, x: number, y: number, w = 1, h = 1): Promise<string[]> {
  return page.evaluate(
    ({ x, y, w, h, scale }) => {
      const canvas = document.querySelector<HTMLCanvasElement>(".tarvex-arcade__screen")!;
      const data = canvas.getContext("2d")!.getImageData(x * scale, y * scale, w * scale, h * scale).data;
      const seen = new Set<string>();
      for (let i = 0; i < data.length; i += 4) {
        seen.add(`#${[data[i]!, data[i + 1]!, data[i + 2]!].map((c) => c.toString(16).padStart(2, "0")).join("")}`);
      }
      return [...seen];
    },
    { x, y, w, h, scale: SCALE },
  );
}

const shoot = (page: Page, name: string) => page.screenshot({ path: `${artifacts}arcade-${name}.png` });
const invoked = (page: Page) => page.evaluate(() => (window as unknown as { __invoked: string[] }).__invoked);

/** Holds a key for `ms` of page time. */
async function hold(page: Page, key: string, ms: number): Promise<void> {
  await page.keyboard.down(key);
  await page.clock.runFor(ms);
  await page.keyboard.up(key);
}

/** From the menu, the next game, played for `ms` of page time before the test acts. */
async function playNextGame(page: Page, ms: number): Promise<void> {
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Enter");
  await page.clock.runFor(ms);
}

const served = useServedBundle();

describe("the arcade window in Chromium", () => {
  let page: Page;
  const errors: string[] = [];

  beforeAll(async () => {
    page = await served.browser.newPage({ viewport: { width: 720, height: 720 } });
    page.on("pageerror", (error) => errors.push(error.message));
    await openArcade(page);
  });
  afterAll(async () => {
    expect(errors).toEqual([]);
    await page.close();
  });

  it("fits the screen four times over in a 720 px window and opens at the menu", async () => {
    const size = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>(".tarvex-arcade__screen")!;
      const box = canvas.getBoundingClientRect();
      return [canvas.width, box.width, box.left, box.top];
    });
    expect(size).toEqual([688, 688, 16, 16]);
    expect(await page.getByRole("application", { name: "Arcade" }).count()).toBe(1);
    await page.clock.runFor(1500);
    // The accent squares beside the title.
    expect(await screenColors(page, 43, 12, 3, 3)).toEqual([COLORS.accent]);
    await shoot(page, "menu");
  });

  it("plays Snake until it runs into the top wall, then retries with Enter", async () => {
    await page.keyboard.press("Enter");
    await page.clock.runFor(500);
    expect(await screenColors(page, 3, 16)).toEqual([COLORS.line2]);
    await page.keyboard.press("ArrowRight");
    await page.clock.runFor(700);
    await page.keyboard.press("ArrowUp");
    await page.clock.runFor(900);
    await shoot(page, "snake");
    await page.clock.runFor(4000);
    // The game-over panel's accent band.
    expect(await screenColors(page, 31, 57, 100, 2)).toEqual([COLORS.accent]);
    await shoot(page, "snake-over");
    await page.keyboard.press("Enter");
    await page.clock.runFor(300);
    expect(await screenColors(page, 31, 57, 100, 2)).not.toContain(COLORS.accent);
    await page.keyboard.press("Escape");
  });

  it("flies in Glide with taps and holds of Space", async () => {
    await playNextGame(page, 300);
    for (let i = 0; i < 4; i++) {
      await hold(page, "Space", 250);
      await page.clock.runFor(350);
    }
    // The glider flies at x = 34 of the field.
    expect(await screenColors(page, 38, 17, 10, 140)).toContain(COLORS.white);
    await shoot(page, "glide");
    await page.keyboard.press("Escape");
  });

  it("pauses Bricks when the window loses focus and sets a record when the last ball is lost", async () => {
    await playNextGame(page, 300);
    await page.keyboard.press("Space");
    await hold(page, "ArrowRight", 400);
    await page.clock.runFor(800);
    await shoot(page, "bricks");

    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await page.clock.runFor(300);
    await shoot(page, "bricks-paused");
    expect(await screenColors(page, 4, 67, 164, 1)).toEqual([COLORS.line2]);
    await page.keyboard.press("p");

    // Every lost ball is launched again until none is left.
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press("Space");
      await page.clock.runFor(1000);
      const stored = await page.evaluate(() => localStorage.getItem("tarvex.arcade.records.v1"));
      if (stored) break;
    }
    const records = JSON.parse((await page.evaluate(() => localStorage.getItem("tarvex.arcade.records.v1")))!);
    expect(records.bricks[0].score).toBeGreaterThan(0);
    await page.clock.runFor(1000);
    await shoot(page, "bricks-record");
    await page.keyboard.press("Escape");
  });

  it("fires in Meteor Rain while Space is held and the ship moves", async () => {
    await playNextGame(page, 1500);
    await page.keyboard.down("Space");
    await hold(page, "ArrowLeft", 600);
    await page.clock.runFor(1200);
    expect(await screenColors(page, 4, 17, 164, 110)).toContain(COLORS.gold);
    await shoot(page, "meteors");
    await page.keyboard.up("Space");
    await page.keyboard.press("Escape");
  });

  it("shows the records of each game, and closes from the menu with Escape", async () => {
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.keyboard.press("ArrowLeft");
    await page.clock.runFor(500);
    // Bricks' first record: its rank in gold.
    expect(await screenColors(page, 36, 63, 5, 7)).toContain(COLORS.gold);
    await shoot(page, "records");
    await page.keyboard.press("Escape");
    expect(await invoked(page)).toEqual([]);
    await page.keyboard.press("Escape");
    expect(await invoked(page)).toEqual(["arcade_close"]);
  });
});

describe("the arcade window on a denser display", () => {
  it("keeps 688 CSS px at 1.25 device pixels per CSS pixel, five device pixels per screen pixel", async () => {
    const context = await served.browser.newContext({ viewport: { width: 720, height: 720 }, deviceScaleFactor: 1.25 });
    const page = await context.newPage();
    await openArcade(page);
    const size = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>(".tarvex-arcade__screen")!;
      return [canvas.width, canvas.getBoundingClientRect().width];
    });
    expect(size).toEqual([860, 688]);
    await context.close();
  });
});
