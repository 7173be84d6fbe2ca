import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "./browser";
import { findLayoutFaults, type LayoutRules } from "./layoutCheck";

/*
 * The layout check on small pages made to show one fault each, beside the same page
 * mended: each flag fires on the fault and stays quiet on its mended twin.
 */

const STYLE = `
  :root { --font-text: "Segoe UI", sans-serif; --font-mono: "Cascadia Mono", monospace; --panel: #16171b; --raised: #202127; }
  * { box-sizing: border-box; }
  body { margin: 0; font: 13px var(--font-text); }
  button { font: inherit; }
  :focus-visible { outline: 2px solid red; outline-offset: 2px; }
  .quiet:focus-visible { outline: none; }
  .inset:focus-visible { outline-offset: -4px; }
  .at { position: absolute; }
  .ellipsis { overflow: hidden; white-space: nowrap; text-overflow: ellipsis; }
`;

const BASE: LayoutRules = { sidewaysScrollers: [], floatingPanels: ".floating, .spot", overPanels: ".floating" };

interface Case {
  readonly name: string;
  readonly html: string;
  readonly rules?: Partial<LayoutRules>;
  /** A piece of the problems the flag under test says. */
  readonly flag: string;
  readonly fires: boolean;
  /** Drawn on the page's canvas before the check, in its pixels: [x, y, width, height]. */
  readonly ink?: readonly [number, number, number, number];
}

const button = (style: string, text = "Save") => `<button class="at" style="${style}">${text}</button>`;
const BUTTON = "left: 20px; top: 20px; width: 100px; height: 30px";

/** A crosshair picture with its label in the upper left corner. */
const THUMBNAIL = `<div class="thumb at" style="left: 0; top: 0; width: 60px; height: 60px"><canvas width="60" height="60" style="width: 60px; height: 60px"></canvas><span class="at" style="left: 4px; top: 2px; font-size: 9px">IDLE</span></div>`;

/** A select in a panel 120 px wide that scrolls. */
const select = (buttonStyle: string, label: string) =>
  `<div style="width: 120px; overflow: auto"><button aria-haspopup="menu" style="display: flex; ${buttonStyle}">${label}<svg style="flex: none" width="14" height="14"></svg></button></div>`;
const ELLIPSIS_LABEL = `<span class="ellipsis" style="min-width: 0">Tournament nights with friends</span>`;

const MENUS = { selector: "[role=menu]", narrowest: 190, widest: 360 };
const menu = (width: number, item: string) =>
  `<div role="menu" style="width: ${width}px"><button style="display: block; width: 100%"><div class="ellipsis">${item}</div></button></div>`;

/** A window's frame that clips, with a button in its upper right corner as high as its bar. */
const frame = (ring: string) =>
  `<div style="position: fixed; inset: 0; overflow: hidden; border: 1px solid #333"><div style="display: flex; justify-content: flex-end; height: 36px"><button class="${ring}" style="width: 46px">X</button></div></div>`;

/**
 * A step's element at 100..250 x 20..120 with a button in its upper left corner, its
 * spotlight 8 px around it, and a card of 100 x 40 px at (left, top).
 */
const tour = (left: number, top: number, arrowLeft?: number) =>
  `<div class="step at" style="left: 100px; top: 20px; width: 150px; height: 100px">${button("left: 10px; top: 10px; width: 60px; height: 28px")}</div>` +
  `<div class="tour-spot at" style="left: 92px; top: 12px; width: 166px; height: 116px"></div>` +
  `<div class="tour-card at" style="left: ${left}px; top: ${top}px; width: 100px; height: 40px; background: #222">` +
  (arrowLeft === undefined ? "" : `<span class="arrow at" style="left: ${arrowLeft}px; top: 13px; width: 14px; height: 14px; transform: rotate(45deg)"></span>`) +
  `</div>`;
const TOUR = { card: ".tour-card", spotlight: ".tour-spot", gap: 14, arrow: ".arrow", step: ".step" };
const tourCase = (name: string, html: string, flag: string, fires: boolean): Case => ({ name, html, rules: { tour: TOUR }, flag, fires });

const DRAG_CURSORS = [{ elements: ".slider", cursors: ["ew-resize"] }];

const rows = (...heights: number[]) => `<ul style="margin: 0">${heights.map((height) => `<li class="row" style="height: ${height}px">cs2.exe</li>`).join("")}</ul>`;

const CASES: readonly Case[] = [
  {
    name: "a notice over a button takes its click",
    html: `${button(BUTTON)}<div class="at" style="left: 0; top: 0; width: 300px; height: 80px; background: #333">Notice</div>`,
    flag: "a click at its middle goes to",
    fires: true,
  },
  {
    name: "a notice beside a button covers nothing",
    html: `${button(BUTTON)}<div class="at" style="left: 0; top: 100px; width: 300px; height: 80px; background: #333">Notice</div>`,
    flag: "at its middle",
    fires: false,
  },
  {
    name: "a notice that lets clicks through still covers the button",
    html: `${button(BUTTON)}<div class="at" style="left: 0; top: 0; width: 300px; height: 80px; background: #333; pointer-events: none">Notice</div>`,
    flag: "covered at its middle by",
    fires: true,
  },
  {
    name: "a panel opened over the page covers it on purpose",
    html: `${button(BUTTON)}<div class="at floating" style="left: 0; top: 0; width: 300px; height: 80px; background: #333">Menu</div>`,
    flag: "at its middle",
    fires: false,
  },
  {
    name: "a panel over what must stay clear covers it",
    html: `<div class="target">${button(BUTTON)}</div><div class="at floating" style="left: 0; top: 0; width: 300px; height: 80px; background: #333">Card</div>`,
    rules: { uncovered: ".target" },
    flag: "a click at its middle goes to",
    fires: true,
  },
  {
    name: "a tooltip window over a button takes its click",
    html: button(BUTTON),
    rules: { overlays: [{ label: 'the tooltip "Sort"', left: 10, top: 30, right: 80, bottom: 70 }] },
    flag: 'covered at its middle by the tooltip "Sort"',
    fires: true,
  },
  {
    name: "a row that scrolls sideways cuts the rings of buttons as high as itself",
    html: `<div style="display: flex; gap: 6px; height: 30px; overflow-x: auto"><button style="flex: none; height: 30px">All</button><button style="flex: none; height: 30px">Dot</button></div>`,
    flag: "cuts the focus rings of its controls at its top, bottom, left edge",
    fires: true,
  },
  {
    name: "a row with room for the rings cuts none",
    html: `<div style="display: flex; gap: 6px; padding: 4px; overflow-x: auto"><button style="flex: none; height: 30px">All</button></div>`,
    flag: "cuts the focus rings",
    fires: false,
  },
  {
    name: "a control without a ring has none to cut",
    html: `<div style="display: flex; height: 30px; overflow-x: auto"><button class="quiet" style="flex: none; height: 30px">All</button></div>`,
    flag: "cuts the focus rings",
    fires: false,
  },
  {
    name: "a frame that clips cuts the rings of the buttons in its corner",
    html: frame(""),
    flag: "cuts the focus rings of its controls at its top, right edge",
    fires: true,
  },
  {
    name: "a ring drawn inside the button stays whole in the frame's corner",
    html: frame("inset"),
    flag: "cuts the focus rings",
    fires: false,
  },
  {
    name: "a box that clips cuts no ring of a control placed in a box around it",
    html: `<div style="position: relative; padding: 10px"><div style="height: 30px; overflow: hidden"><button class="at" style="left: 0; top: 0; height: 30px">All</button></div></div>`,
    flag: "cuts the focus rings",
    fires: false,
  },
  {
    name: "a list that can scroll on shows the ring at its edge, whatever the box around it clips",
    html: `<div style="height: 50px; overflow: auto"><div style="height: 50px; overflow: auto; padding: 4px 4px 0"><button style="display: block; width: 100%; height: 46px">A</button><button style="display: block; width: 100%; height: 46px; margin-top: 4px">B</button></div></div>`,
    flag: "cuts the focus rings",
    fires: false,
  },
  {
    name: "a menu narrower than its longest item",
    html: menu(200, "Chevrons, arrows and circles with a gap"),
    rules: { menus: MENUS },
    flag: 'narrower than its item "Chevrons, arrows and circles with a gap"',
    fires: true,
  },
  {
    name: "a menu at its widest may cut an item",
    html: menu(360, "Chevrons and arrows ".repeat(5)),
    rules: { menus: MENUS },
    flag: "narrower than its item",
    fires: false,
  },
  {
    name: "a menu narrower than a menu may be, though its items fit",
    html: menu(120, "Name"),
    rules: { menus: MENUS },
    flag: "narrower than a menu's 190px",
    fires: true,
  },
  {
    name: "a menu as narrow as a menu may be, its items whole",
    html: menu(190, "Name"),
    rules: { menus: MENUS },
    flag: "narrower than",
    fires: false,
  },
  {
    name: "a select cut by its panel shows neither an ellipsis nor its chevron",
    html: select("white-space: nowrap", "<span>Tournament nights with friends</span>"),
    rules: { selects: "button[aria-haspopup]" },
    flag: "is cut without an ellipsis",
    fires: true,
  },
  {
    name: "a select's long label ends in an ellipsis before its chevron",
    html: select("width: 120px", ELLIPSIS_LABEL),
    rules: { selects: "button[aria-haspopup]" },
    flag: "its label",
    fires: false,
  },
  {
    name: "a select whose chevron is past its panel's edge",
    html: select("width: 140px", ELLIPSIS_LABEL),
    rules: { selects: "button[aria-haspopup]" },
    flag: "its chevron is out of sight",
    fires: true,
  },
  {
    name: "a button family in the wrong weight",
    html: `<button class="button" style="font-weight: 400">Edit</button>`,
    rules: { typeScale: [{ controls: ".button", size: "13px", weight: "500", family: "--font-text" }] },
    flag: "drawn in the weight 400 instead of 500",
    fires: true,
  },
  {
    name: "a hex code in the text font",
    html: `<button class="hex">FFFFFF</button>`,
    rules: { typeScale: [{ controls: ".hex", family: "--font-mono" }] },
    flag: "instead of --font-mono",
    fires: true,
  },
  {
    name: "a button family in its own type",
    html: `<button class="button" style="font-weight: 500">Edit</button><button class="hex" style="font-family: var(--font-mono)">FFFFFF</button>`,
    rules: {
      typeScale: [
        { controls: ".button", size: "13px", weight: "500", family: "--font-text" },
        { controls: ".hex", family: "--font-mono" },
      ],
    },
    flag: "drawn in the",
    fires: false,
  },
  {
    name: "a label over a crosshair's ray",
    html: THUMBNAIL,
    rules: { crosshairInk: ".thumb canvas" },
    ink: [8, 0, 2, 24],
    flag: '"IDLE" lies over the crosshair',
    fires: true,
  },
  {
    name: "a label in a corner the crosshair leaves empty",
    html: THUMBNAIL,
    rules: { crosshairInk: ".thumb canvas" },
    ink: [29, 20, 2, 20],
    flag: "lies over the crosshair",
    fires: false,
  },
  {
    name: "a title that the webview shows in a tooltip window of its own",
    html: `<button title="Move the crosshair here">Sniper</button>`,
    flag: 'carries the title "Move the crosshair here"',
    fires: true,
  },
  {
    name: "a tooltip of the page's own",
    html: `<button data-tooltip="Move the crosshair here">Sniper</button>`,
    flag: "carries the title",
    fires: false,
  },
  tourCase("a tour card over its spotlight", tour(220, 40), "covers 38 x 40px of its spotlight", true),
  tourCase("a tour card nearer its spotlight than the design keeps it", tour(268, 40), "stands 10px from its spotlight, closer than 14px", true),
  tourCase("a tour card beside its spotlight, clear of it, its arrow on the edge facing it", tour(272, 40, -7), "spotlight", false),
  tourCase("a tour card's arrow off its edge, where the card was wider", tour(170, 150, 130), "stands at 137, 20 in its card, off its edge facing the spotlight", true),
  tourCase("a tour card inside its spotlight over a control of its step", tour(110, 30), 'button.at "Save", which its step points at', true),
  tourCase("a tour card inside its spotlight, clear of its step's controls", tour(110, 76), "lies over", false),
  {
    name: "a card on another token than the design's",
    html: `<div class="tour-card" style="background: var(--raised)">Layers</div>`,
    rules: { colours: [{ elements: ".tour-card", background: "--panel" }] },
    flag: "its background is rgb(32, 33, 39), not --panel",
    fires: true,
  },
  {
    name: "a card on the design's token",
    html: `<div class="tour-card" style="background: var(--panel)">Layers</div>`,
    rules: { colours: [{ elements: ".tour-card", background: "--panel" }] },
    flag: "its background",
    fires: false,
  },
  {
    name: "a card that shows a pointing hand",
    html: `<div class="card" style="cursor: pointer"><span>My cross</span></div><div class="card" style="cursor: pointer">Dot</div>`,
    rules: { cursors: DRAG_CURSORS },
    flag: 'shows the pointer cursor, not the default, as 1 more like it do',
    fires: true,
  },
  {
    name: "the default cursor, and a slider's own",
    html: `<div class="card">My cross</div><div class="slider" style="cursor: ew-resize"><span>12</span></div>`,
    rules: { cursors: DRAG_CURSORS },
    flag: "cursor",
    fires: false,
  },
  {
    name: "rows higher than the design's",
    html: rows(52, 52, 48),
    rules: { rows: [{ rows: ".row", height: 48 }] },
    flag: "is a row 52px high, not 48px, as 1 more rows are",
    fires: true,
  },
  {
    name: "rows lower than the design's least",
    html: rows(60, 60),
    rules: { rows: [{ rows: ".row", least: 64 }] },
    flag: "is a row 60px high, not at least 64px",
    fires: true,
  },
  {
    name: "rows at the design's heights",
    html: rows(48, 48),
    rules: { rows: [{ rows: ".row", height: 48 }, { rows: ".row", least: 40 }] },
    flag: "is a row",
    fires: false,
  },
  {
    name: "a spotlight past the window's foot",
    html: `<div class="spot" style="position: fixed; left: 10px; right: 10px; bottom: -7px; height: 100px"></div>`,
    flag: "runs past the window's edge: 7px past its bottom",
    fires: true,
  },
];

describe("the layout check", () => {
  let browser: Browser;
  let page: Page;
  beforeAll(async () => {
    browser = await launchChromium();
    page = await browser.newPage({ viewport: { width: 400, height: 300 } });
  });
  afterAll(() => browser?.close());

  it.each(CASES)("$name", async ({ html, rules, flag, fires, ink }) => {
    await page.setContent(`<style>${STYLE}</style>${html}`);
    if (ink) {
      await page.evaluate(([x, y, width, height]) => {
        const context = document.querySelector("canvas")!.getContext("2d")!;
        context.fillStyle = "#38f28b";
        context.fillRect(x, y, width, height);
      }, ink);
    }
    const problems = (await findLayoutFaults(page, { ...BASE, ...rules })).map((found) => found.problem);
    expect(problems.some((problem) => problem.includes(flag)), problems.join("\n")).toBe(fires);
  });
});
