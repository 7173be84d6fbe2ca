import { expect } from "vitest";
import { TOUR_STEPS } from "../pages/tour/tourSteps";
import type { FakeHostOptions } from "./fakeHost";
import { findLayoutFaults, type LayoutRules, type Overlay } from "./layoutCheck";
import { SERVICE_ANSWERS } from "./serviceAnswers";
import type { UiDriver } from "./uiDriver";

/*
 * Every page of the main window and every dialog, popover and menu it opens, at the
 * smallest and the default window size in both themes, checked with the layout check
 * (layoutCheck.ts), in whichever engine draws it. Each surface is also kept as a
 * screenshot under build/<flavour>/artifacts/ui/.
 */

export const SIZES = [
  [1000, 680],
  [1240, 860],
] as const;
export const THEMES = ["dark", "light"] as const;

const FLOATING = ".popover, .modal";
const TOUR_CARD = ".tour-card";
const TOUR_SPOTLIGHT = ".tour-spotlight";

const RULES: LayoutRules = {
  sidewaysScrollers: [".chips"],
  floatingPanels: `${FLOATING}, ${TOUR_CARD}, ${TOUR_SPOTLIGHT}`,
  oneScrollerPanels: ".popover",
  crosshairPictures: { pictures: "canvas, .thumb", backdrops: ".editor-stage, .details-preview, .hud-preview" },
  // Toasts stand over whatever lies at the window's foot for a few seconds, letting clicks through.
  overPanels: `${FLOATING}, .modal-backdrop, ${TOUR_CARD}, .tour-dim, .toast`,
  // Pressing a key moves the time to it: the play head runs over the key it stands on.
  crossingLines: ".timeline-playhead",
  typeScale: [
    { controls: ".button.small", size: "12px", weight: "500", family: "--font-text" },
    { controls: ".button", size: "13px", weight: "500", family: "--font-text" },
    { controls: ".segment", size: "12.5px", weight: "500", family: "--font-text" },
    { controls: ".pill, .pill-cell", size: "12.5px", family: "--font-text" },
    { controls: ".panel-section.props .panel-section-toggle", size: "12.5px", weight: "600", family: "--font-text" },
    { controls: ".panel-section-toggle", size: "11px", weight: "600", family: "--font-text" },
    { controls: ".color-hex, .color-hex-input", size: "12px", weight: "600", family: "--font-mono" },
    { controls: ".text-button", weight: "500", family: "--font-text" },
    { controls: ".tour-title", size: "16px", weight: "600", family: "--font-display" },
    { controls: ".tour-body", size: "13px", family: "--font-text" },
  ],
  selects: "button[aria-haspopup]",
  menus: { selector: "[role=menu]", narrowest: 190, widest: 360 },
  crosshairInk: ".thumb canvas",
  colours: [
    { elements: TOUR_CARD, background: "--panel", text: "--text", border: "--line-2" },
    { elements: ".tour-arrow", background: "--panel" },
    { elements: ".tour-body", text: "--text-2" },
  ],
  // A text field shows the text cursor, as text fields do everywhere; where a drag changes a
  // value, the cursor tells which way: the slider's, as the design has it, the scrub field's
  // and the timeline's alike; the canvas tells what a press there does.
  cursors: [
    { elements: "input, textarea", cursors: ["text"] },
    { elements: ".slider-bar, .scrub, .timeline-ruler", cursors: ["ew-resize"] },
    { elements: ".timeline-track", cursors: ["copy"] },
    { elements: ".timeline-key", cursors: ["grab"] },
    { elements: ".canvas-editor-canvas", cursors: ["move", "grab", "pointer", "grabbing"] },
  ],
  rows: [
    { rows: ".settings-row", least: 64 },
    { rows: ".layer-row", height: 46 },
    { rows: ".app-row", height: 48 },
    { rows: ".running-app", height: 48 },
  ],
};

const TOUR = { card: TOUR_CARD, spotlight: TOUR_SPOTLIGHT, gap: 14, arrow: ".tour-arrow" };

/** A ring, the picture of a picture layer. */
const PICTURE =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAQklEQVR42mP4//8/AyUYlwQuQJQBhABeA/DZhlUOmwJC/kZRR4zNeF1Cqu0Y6oehAWQHIsXRSJWERJWkTJXMRBIGACLFSOJ04NsVAAAAAElFTkSuQmCC";

/** A category name as long as users give them (30 characters). */
const LONG_CATEGORY = "Tournament nights with friends";

/** A crosshair of the user's own in a category of their own, active, beside the built-ins. */
const LIBRARY = JSON.stringify({
  version: 1,
  activeId: "mine",
  categories: ["Mine"],
  seenBuiltins: [],
  crosshairs: [
    {
      id: "mine",
      name: "My everyday cross",
      category: "Mine",
      favorite: true,
      author: "You",
      source: "local",
      created: 1_700_000_000_000,
      modified: 1_700_000_000_000,
      layers: [
        { kind: "cross", gap: 4, length: 7, thickness: 2, fill: { color: "#38f28b", opacity: 1, blur: 0 } },
        { kind: "dot", thickness: 2, fill: { color: "#38f28b", opacity: 1, blur: 0 } },
      ],
    },
  ],
});

const SETTINGS = {
  positions: [{ id: "p1", name: "Sniper", x: -40, y: 12 }],
  hud: [
    { kind: "text", id: "t", label: "gg wp" },
    { kind: "counter", id: "c", value: 12, side: "above" },
    { kind: "timer", id: "m", side: "left" },
    { kind: "clock", id: "k", side: "right", enabled: false },
  ],
  hotkeys: { aimMode: "switch", aimSwitchTo: "mine", switches: [{ id: "s1", vk: 0x31, mode: "cycle", crosshairs: ["mine"] }] },
};

/** One thing the window shows: how to bring it up from the page as the previous one left it, and to close it. */
interface Surface {
  readonly name: string;
  /** What to check, where the page under it was checked before. */
  readonly within?: string;
  /** What must stay clear of everything over it, even of the panels opened over the page. */
  readonly uncovered?: string;
  open(page: UiDriver): Promise<void>;
  close?(page: UiDriver): Promise<void>;
}

const escape = (page: UiDriver) => page.keyboard.press("Escape");
const button = (page: UiDriver, name: string | RegExp, exact = true) => page.getByRole("button", { name, exact }).first();
const rail = (label: string) => (page: UiDriver) => page.getByRole("navigation", { name: "Pages" }).getByRole("button", { name: label, exact: true }).click();
const waitFor = (page: UiDriver, selector: string) => page.locator(selector).first().waitFor();

/** A menu, popover or dialog opened by a click and closed with Escape. */
function floating(name: string, open: (page: UiDriver) => Promise<void>, shown = "[role=menu], [role=dialog]"): Surface {
  return {
    name,
    within: FLOATING,
    open: async (page) => {
      await open(page);
      await waitFor(page, shown);
    },
    close: async (page) => {
      await escape(page);
      await page.locator(shown).first().waitFor({ state: "detached" });
    },
  };
}

const menuOf = (name: string, label: RegExp) => floating(name, (page) => button(page, label, false).click(), "[role=menu]");

const SURFACES: readonly Surface[] = [
  { name: "library", open: (page) => waitFor(page, ".card canvas") },
  floating("library-sort-menu", (page) => button(page, "Sort").click(), "[role=menu]"),
  floating("library-card-menu", (page) => page.locator(".card").nth(1).click({ button: "right" }), "[role=menu]"),
  floating("library-category-menu", (page) => page.locator(".chip", { hasText: "Mine" }).click({ button: "right" }), "[role=menu]"),
  floating("library-import", (page) => button(page, "Import").click()),
  floating("library-share", (page) => page.locator(".details-actions").getByRole("button", { name: "Share" }).click()),
  {
    name: "library-share-file",
    open: async (page) => {
      await page.locator(".details-actions").getByRole("button", { name: "Share" }).click();
      await button(page, /^Export to file/, false).click();
    },
    within: FLOATING,
    close: escape,
  },
  {
    // The stand-in service answers with no code: the dialog says so and stays open.
    name: "library-share-error",
    open: async (page) => {
      await page.locator(".details-actions").getByRole("button", { name: "Share" }).click();
      await button(page, "Create code").click();
      await waitFor(page, ".share-modal [role=alert]");
    },
    within: FLOATING,
    close: escape,
  },
  floating("library-new-category", (page) => button(page, "New category").click()),
  floating("library-rename-category", async (page) => {
    await page.locator(".chip", { hasText: "Mine" }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Rename…" }).click();
  }),
  floating("library-delete", (page) => page.locator(".details-foot").getByRole("button", { name: "Delete" }).click()),
  menuOf("library-category-select", /^Category:/),
  // Scrolled down the side panel, the list has less room than it is long on either side.
  floating(
    "library-category-select-scrolled",
    async (page) => {
      const select = button(page, /^Category:/, false);
      await select.evaluate((element) => element.scrollIntoView({ block: "center" }));
      await select.click();
    },
    "[role=menu]",
  ),
  {
    // A new category, moved into from the side panel's field as the dialog says.
    name: "library-long-category",
    open: async (page) => {
      await button(page, "New category").click();
      await page.getByRole("textbox", { name: "Category name" }).fill(LONG_CATEGORY);
      await button(page, "Create").click();
      await button(page, /^Category:/, false).click();
      await page.getByRole("menuitemradio", { name: LONG_CATEGORY }).click();
      await button(page, `Category: ${LONG_CATEGORY}`).waitFor();
    },
  },
  floating("library-use-for-game", (page) => button(page, "Use for a game…").click()),
  floating("library-backdrop", (page) => page.locator(".details").getByRole("button", { name: "Preview background" }).click()),
  floating("library-color-mask", (page) => button(page, /^Color mask/, false).click()),
  floating("new-crosshair", (page) => button(page, "New crosshair").click()),
  {
    name: "ai-describe",
    open: async (page) => {
      await page.locator(".library-head .head-secondary").first().click();
      await page.locator(".ai-ideas .pill").nth(2).click();
      await page.locator(".ai-prompt summary").click();
    },
    within: FLOATING,
  },
  {
    name: "ai-reply",
    open: async (page) => {
      await page.locator(".ai-actions .text-button").click();
      await page.getByRole("textbox", { name: "The AI's reply" }).fill(
        JSON.stringify({ format: "tarvex.crosshair", version: 1, crosshair: { name: "From the AI with a long name", layers: [{ kind: "circle", gap: 9 }] } }),
      );
      await waitFor(page, ".ai-found");
    },
    within: FLOATING,
    close: escape,
  },
  { name: "library-search-empty", open: (page) => page.getByRole("searchbox", { name: "Search crosshairs" }).fill("nothing like this") },

  { name: "editor", open: async (page) => (await rail("Editor")(page), waitFor(page, ".editor-page")) },
  floating("editor-new-layer-menu", (page) => button(page, "New layer").click(), "[role=menu]"),
  floating("editor-layer-menu", (page) => page.locator(".layer-row").first().click({ button: "right" }), "[role=menu]"),
  floating("editor-more-menu", (page) => button(page, "More").click(), "[role=menu]"),
  menuOf("editor-shape-select", /^Shape:/),
  floating("editor-fill-color", (page) => button(page, /^Fill color/, false).click()),
  floating("editor-backdrop", (page) => page.locator(".editor-page").getByRole("button", { name: "Preview background" }).click()),
  { name: "editor-split", open: (page) => page.getByRole("group", { name: "View" }).getByRole("button", { name: "Split" }).click() },
  {
    name: "editor-in-game",
    open: (page) => page.getByRole("group", { name: "View" }).getByRole("button", { name: "In game" }).click(),
    close: (page) => page.getByRole("group", { name: "View" }).getByRole("button", { name: "Design" }).click(),
  },
  {
    name: "editor-picture",
    open: async (page) => {
      await button(page, "New layer").click();
      await page.getByRole("menuitem", { name: "Picture" }).click();
      await waitFor(page, ".layer-row.selected .layer-thumb canvas");
      await page.locator(".picture-panel .hint").waitFor();
    },
    // The crosshair goes back to what the other surfaces show.
    close: async (page) => {
      await page.locator(".layer-row.selected").click({ button: "right" });
      await page.getByRole("menuitem", { name: "Delete layer" }).click();
      await page.locator(".picture-panel").waitFor({ state: "detached" });
    },
  },
  {
    name: "editor-animation",
    open: async (page) => {
      await page.getByRole("tab", { name: "Animation" }).click();
      await button(page, /^Recoil/, false).click();
      await waitFor(page, ".timeline-key");
    },
  },
  floating("editor-key-popover", (page) => page.locator(".timeline-key").last().click()),
  menuOf("editor-trigger-select", /^Trigger:/),
  floating("editor-preset-menu", (page) => button(page, "Presets").click(), "[role=menu]"),

  { name: "hud", open: async (page) => (await rail("HUD")(page), waitFor(page, ".hud-preview-canvas")) },
  floating("hud-color", (page) => button(page, /^Color:/, false).click()),

  { name: "hotkeys", open: rail("Hotkeys") },
  floating("hotkeys-aim-picker", (page) => button(page, /^While aiming show/, false).click()),
  floating("hotkeys-switch-picker", (page) => button(page, /^Crosshairs of switch 1/, false).click()),
  menuOf("hotkeys-switch-mode", /^Mode of switch 1:/),
  {
    name: "hotkeys-end",
    open: (page) => page.locator(".hotkeys-page").evaluate((element) => element.scrollTo(0, element.scrollHeight)),
  },

  { name: "arcade", open: rail("Arcade") },
  { name: "feedback", open: async (page) => (await rail("Feedback")(page), page.getByText("Thanks! Could you try").waitFor()) },

  { name: "settings", open: rail("Settings") },
  menuOf("settings-theme", /^Theme:/),
  menuOf("settings-screen", /^Screen:/),
  floating("settings-overlay-info", (page) => button(page, "How the overlay works").click()),
  floating("settings-restore", (page) => button(page, "Restore").click()),
  {
    name: "settings-end",
    open: (page) => page.locator(".settings-page").evaluate((element) => element.scrollTo(0, element.scrollHeight)),
  },

  {
    name: "settings-toast",
    open: async (page) => {
      await page.getByRole("textbox", { name: "Position name" }).fill("Close range");
      await button(page, "Save current").click();
      await waitFor(page, ".toast");
    },
    within: ".toast-host",
    close: (page) => page.locator(".toast").first().waitFor({ state: "detached", timeout: 10_000 }),
  },

  { name: "apps", open: (page) => button(page, "Configure").click() },
  menuOf("apps-list-mode", /^List mode:/),
  floating("apps-running", (page) => button(page, "Add a running app").click()),
  {
    name: "apps-allowed",
    open: async (page) => {
      await button(page, /^List mode:/, false).click();
      await page.getByRole("menuitemradio", { name: /Allowed list/ }).click();
    },
  },
  {
    name: "apps-filled",
    open: async (page) => {
      // A running program in the list, and one with a crosshair of its own.
      for (const list of [0, 1]) {
        await page.getByRole("button", { name: "Add a running app" }).nth(list).click();
        await page.getByRole("dialog", { name: "Add an app" }).getByRole("button", { name: /cs2\.exe/ }).click();
      }
      await page.locator(".app-row").nth(1).waitFor();
    },
  },
  floating("apps-crosshair-picker", (page) => button(page, /^Crosshair for cs2\.exe/, false).click()),

  // The tour from the settings page, step by step, over the pages it shows.
  ...TOUR_STEPS.map(
    (step, index): Surface => ({
      name: `tour-${index + 1}`,
      within: `${TOUR_CARD}, ${TOUR_SPOTLIGHT}`,
      // The element a step points at stays clear of its card; but the grid fills its page,
      // so its step's card sits inside it, over a few of the cards it asks to pick from.
      uncovered: step.target && step.target !== "grid" ? `[data-tour="${step.target}"]` : undefined,
      open: async (page) => {
        if (index === 0) {
          await rail("Settings")(page);
          await button(page, "Show").click();
        } else {
          await page.locator(".tour-buttons button").last().click();
        }
        await page.locator(`${TOUR_CARD}:not(.side-unplaced)`, { hasText: step.title }).waitFor();
        // The card glides to its place.
        await page.waitForTimeout(400);
        // A target in a scrolling box is scrolled far enough in for its spotlight to show whole.
        if (step.target) {
          const cut = await page.evaluate((target) => {
            const element = document.querySelector(`[data-tour="${target}"]`);
            const spotlight = document.querySelector(".tour-spotlight")?.getBoundingClientRect();
            let box = element?.parentElement ?? null;
            while (box && !(/(auto|scroll)/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight)) {
              box = box.parentElement;
            }
            if (!box || !spotlight) return null;
            const view = box.getBoundingClientRect();
            return spotlight.top < view.top - 0.5 || spotlight.bottom > view.bottom + 0.5 ? `${target} in .${box.className}` : null;
          }, step.target);
          expect(cut, `tour step ${index + 1}: the spotlight runs past its scrolling box`).toBeNull();
        }
      },
      close: index === TOUR_STEPS.length - 1 ? (page) => page.locator(".tour-buttons button").last().click() : undefined,
    }),
  ),
];

/** What an unreadable library shows: its notice, over the pages it came up on. */
const UNREADABLE_SURFACES: readonly Surface[] = [
  { name: "unreadable-library", open: (page) => waitFor(page, ".library-notice") },
  { name: "unreadable-library-editor", open: async (page) => (await rail("Editor")(page), waitFor(page, ".editor-page")) },
];

/** Waits, a few seconds at most, for the crosshair thumbnails in sight to be drawn: they draw once they come into view. */
async function picturesDrawn(): Promise<void> {
  const end = performance.now() + 3_000;
  // In sight through the window and every box that clips it.
  const inSight = (element: Element) => {
    let { left, top, right, bottom } = element.getBoundingClientRect();
    [right, bottom] = [Math.min(right, innerWidth), Math.min(bottom, innerHeight)];
    for (let box = element.parentElement; box && right > left && bottom > top; box = box.parentElement) {
      if (getComputedStyle(box).overflow === "visible") continue;
      const clip = box.getBoundingClientRect();
      [left, top, right, bottom] = [Math.max(left, clip.left), Math.max(top, clip.top), Math.min(right, clip.right), Math.min(bottom, clip.bottom)];
    }
    return right > Math.max(left, 0) && bottom > Math.max(top, 0);
  };
  const waiting = () =>
    [...document.querySelectorAll(".thumb")].some((thumb) => !thumb.querySelector("canvas") && thumb.checkVisibility() && inSight(thumb));
  while (waiting() && performance.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
}

/** Ends every fade and slide under way; endless animations (a spinner) go on. */
function settleAnimations(): void {
  for (const animation of document.getAnimations()) {
    if (animation.effect?.getComputedTiming().endTime !== Infinity) animation.finish();
  }
}

/** The engine that draws the page, and what the sweep needs of it beyond driving the page. */
export interface LayoutEngine {
  readonly page: UiDriver;
  /** Loads the main window's page over the stand-in host; the navigation rail is up when it returns. */
  load(host: FakeHostOptions): Promise<void>;
  /** Keeps what the window shows now as the artifact `name` (its file may be written after this returns). */
  screenshot(name: string): Promise<void>;
  /** What the engine draws over the page apart from it, once what the resting pointer calls up has come. */
  overlays(): Promise<Overlay[]>;
}

/**
 * Opens each surface in turn on a fresh main window, with a library as the user keeps it and
 * again with one that cannot be read; the faults, each once, with the surface it first showed on.
 */
export async function sweepLayout(engine: LayoutEngine, look: string, theme: string): Promise<string[]> {
  const settings = { ...SETTINGS, theme };
  const answers = { ...SERVICE_ANSWERS, pick_image: PICTURE };
  const findings: string[] = [];
  const seen = new Set<string>();
  for (const [library, surfaces] of [
    [LIBRARY, SURFACES],
    ["{ the library as a crash left it", UNREADABLE_SURFACES],
  ] as const) {
    await engine.load({ settings, answers, files: { "library.json": library } });
    for (const surface of surfaces) {
      await surface.open(engine.page);
      // What stays on the screen once the openings' fades have ended.
      await engine.page.evaluate(settleAnimations);
      await engine.page.evaluate(picturesDrawn);
      const overlays = await engine.overlays();
      await engine.screenshot(`layout-${surface.name}-${look}`);
      const rules = { ...RULES, within: surface.within, uncovered: surface.uncovered, overlays, tour: { ...TOUR, step: surface.uncovered } };
      for (const fault of await findLayoutFaults(engine.page, rules)) {
        const key = `${fault.element}|${fault.problem}`;
        if (seen.has(key)) continue;
        seen.add(key);
        findings.push(`${surface.name} (${look}): ${fault.element}: ${fault.problem}`);
      }
      await surface.close?.(engine.page);
    }
  }
  return findings;
}
