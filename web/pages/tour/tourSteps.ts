import type { Page } from "../../app/navigation";

export interface TourStep {
  readonly page?: Page;
  /** The `data-tour` name of the element the step points at. */
  readonly target?: string;
  readonly title: string;
  readonly body: string;
  /** An instruction shown in a highlighted box. */
  readonly action?: string;
  /** The step ends by itself when the active crosshair changes. */
  readonly waitFor?: "active-change";
  /**
   * The side the card takes, over the neighbour there, where it has no room beside, below or
   * above the target at its width: narrowed to the room on that side, or, where not even
   * its narrowest fits, pushed into the window. Inside the target it would hide what the
   * step is about.
   */
  readonly neighbourSide?: "left" | "right";
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    page: "library",
    title: "Welcome to Tarvex",
    body: "Let's get your crosshair on screen. This tour takes about a minute: follow the highlighted spots and click where it says.",
  },
  {
    page: "library",
    target: "grid",
    title: "Pick a crosshair",
    body: "Every card is a ready-made crosshair. The one you click becomes active and shows up in the middle of your screen right away, over any game.",
    action: "Click any crosshair",
    waitFor: "active-change",
  },
  {
    page: "library",
    target: "preview",
    title: "Your active crosshair",
    body: "This is the crosshair on your screen now. The picture button in the corner swaps the background, so you can see how it looks on grass, snow or a screenshot of your own game.",
  },
  {
    page: "library",
    target: "overlay-toggle",
    title: "On and off",
    body: "This switch shows or hides the crosshair. In a game, press F7 to do the same without leaving it.",
  },
  {
    page: "library",
    target: "quick",
    title: "Quick tweaks",
    body: "Make it bigger, see-through, a different color, or move it a few pixels — without opening the editor.",
  },
  {
    page: "library",
    target: "edit",
    title: "Make it yours",
    body: "Edit opens the editor for the active crosshair. New crosshair starts one from scratch.",
    action: "Next opens the editor",
  },
  {
    page: "editor",
    target: "layers",
    title: "Layers",
    body: "A crosshair is a stack of layers: a cross, a dot, a circle, arrows… Click a layer to select it, drag to reorder, and use New layer to add one.",
  },
  {
    page: "editor",
    target: "canvas",
    title: "Drag to shape it",
    body: "Drag the white handles on a ray to change its length and gap. Drag anywhere else to move the layer. The mouse wheel zooms; the small box at the top right shows the real, in-game size.",
    // The stage holds its tools in its corners, the crosshair in its middle and the small
    // box at its top right, and the whole of it is for dragging; the layer list, the step
    // before's, may be covered, while the properties on the right show the values a drag
    // changes.
    neighbourSide: "left",
  },
  {
    page: "editor",
    target: "props",
    title: "Colors and details",
    body: "Everything about the selected layer: shape, size, fill color, outline, glow, rainbow colors and position.",
  },
  {
    page: "editor",
    target: "anim-tab",
    title: "Animations",
    body: "Make a layer react when you shoot or aim down sights: spread the cross, shrink a ring, fade in a dot. Press Test to try it here.",
  },
  {
    page: "hotkeys",
    target: "hotkeys-universal",
    title: "Hotkeys",
    body: "F7 shows or hides the crosshair. Hold Page Up and press the arrow keys to nudge it pixel by pixel. Click any key box to change it.",
  },
  {
    page: "settings",
    target: "apps-row",
    title: "Choose your games",
    body: "Show the crosshair only in the games you pick, hide it in others, or give each game its own crosshair.",
  },
  {
    page: "library",
    title: "You're set",
    body: "Start your game in borderless or windowed mode and the crosshair sits on top. Nothing is injected into the game. You can replay this tour from Settings any time.",
  },
];

/** How far the spotlight reaches beyond its target. */
export const SPOTLIGHT_PAD = 8;
/** The card's distance from the target (from the spotlight's edge it is 14 px). */
export const CARD_GAP = 22;
export const EDGE_MARGIN = 12;
export const TARGET_POLL_MS = 150;
export const AUTO_ADVANCE_MS = 450;
export const CARD_WIDTH = 296;
export const CENTRED_CARD_WIDTH = 380;
/** The narrowest the card gets beside a target that leaves too little room for it. */
export const NARROWEST_CARD_WIDTH = 220;

export interface Rect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export type CardSide = "center" | "right" | "left" | "bottom" | "top" | "inside";

export interface CardPlacement {
  readonly left: number;
  readonly top: number;
  readonly side: CardSide;
  /** Narrower than its own width, to keep clear of the target where the room is short. */
  readonly width?: number;
}

/** A new measurement replaces the stored one only when it moved or changed size by 1 px or more. */
export function rectMoved(stored: Rect | null, measured: Rect): boolean {
  if (!stored) return true;
  return (
    Math.abs(stored.left - measured.left) >= 1 ||
    Math.abs(stored.top - measured.top) >= 1 ||
    Math.abs(stored.width - measured.width) >= 1 ||
    Math.abs(stored.height - measured.height) >= 1
  );
}

/**
 * Where the card of size w × h goes in a W × H window beside the target, or centred without
 * one; where no side has room, beside the target on `neighbourSide` when given, narrowed to
 * the room there (h is then the height at the width it is drawn at) or, where that is
 * narrower than the narrowest card, over that neighbour; else inside the target's lower
 * right corner.
 */
export function placeCard(
  target: Rect | null,
  w: number,
  h: number,
  W: number,
  H: number,
  neighbourSide?: "left" | "right",
): CardPlacement {
  if (!target) return { left: (W - w) / 2, top: (H - h) / 2, side: "center" };
  const right = target.left + target.width;
  const bottom = target.top + target.height;
  const clampX = (v: number) => Math.min(W - w - EDGE_MARGIN, Math.max(EDGE_MARGIN, v));
  const clampY = (v: number) => Math.min(H - h - EDGE_MARGIN, Math.max(EDGE_MARGIN, v));
  const besideTop = clampY(target.top + target.height / 2 - h / 2);
  const aboveOrBelowLeft = clampX(target.left + target.width / 2 - w / 2);
  if (W - right >= w + CARD_GAP) return { left: right + CARD_GAP, top: besideTop, side: "right" };
  if (target.left >= w + CARD_GAP) return { left: target.left - w - CARD_GAP, top: besideTop, side: "left" };
  if (H - bottom >= h + CARD_GAP) return { left: aboveOrBelowLeft, top: bottom + CARD_GAP, side: "bottom" };
  if (target.top >= h + CARD_GAP) return { left: aboveOrBelowLeft, top: target.top - h - CARD_GAP, side: "top" };
  if (neighbourSide) {
    const room = Math.floor((neighbourSide === "right" ? W - right : target.left) - CARD_GAP - EDGE_MARGIN);
    if (room >= NARROWEST_CARD_WIDTH) {
      const width = Math.min(w, room);
      const left = neighbourSide === "right" ? right + CARD_GAP : target.left - CARD_GAP - width;
      return { left, top: besideTop, side: neighbourSide, width };
    }
  }
  if (neighbourSide === "right") return { left: clampX(right + CARD_GAP), top: besideTop, side: "right" };
  if (neighbourSide === "left") return { left: clampX(target.left - w - CARD_GAP), top: besideTop, side: "left" };
  return { left: clampX(right - w - 20), top: clampY(bottom - h - 20), side: "inside" };
}

/**
 * The spotlight: the target grown by 8 px on every side, but never past the window, so a
 * target that reaches the window's edge (the card grid, the layer list) keeps its ring on
 * the screen.
 */
export function spotlightRect(target: Rect, W: number, H: number): Rect {
  const left = Math.max(0, target.left - SPOTLIGHT_PAD);
  const top = Math.max(0, target.top - SPOTLIGHT_PAD);
  const right = Math.min(W, target.left + target.width + SPOTLIGHT_PAD);
  const bottom = Math.min(H, target.top + target.height + SPOTLIGHT_PAD);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

/**
 * How far to scroll a target up in its scrolling box, whose top edge is at `scrollerTop`,
 * so that a card of height h fits below it with its edge margin: 0 when it fits already,
 * and never so far that the target's top would leave the box.
 */
export function scrollForRoomBelow(target: Rect, h: number, H: number, scrollerTop: number): number {
  const short = h + CARD_GAP + EDGE_MARGIN - (H - (target.top + target.height));
  const reach = target.top - (scrollerTop + EDGE_MARGIN);
  return Math.max(0, Math.min(short, reach));
}

/** The arrow on the card's edge facing the target, in the card's own coordinates; none for "center" and "inside". */
export function arrowPosition(
  target: Rect,
  card: CardPlacement,
  w: number,
  h: number,
): { readonly x: number; readonly y: number } | null {
  const y = Math.min(h - 20, Math.max(14, target.top + target.height / 2 - card.top));
  const x = Math.min(w - 20, Math.max(14, target.left + target.width / 2 - card.left));
  switch (card.side) {
    case "right":
      return { x: -7, y };
    case "left":
      return { x: w - 7, y };
    case "bottom":
      return { x, y: -7 };
    case "top":
      return { x, y: h - 7 };
    default:
      return null;
  }
}

export type TourKeyAction = "close" | "next" | "back" | null;

/** What a key press does on a step. */
export function tourKeyAction(step: TourStep, key: string): TourKeyAction {
  if (key === "Escape") return "close";
  if (key === "ArrowRight") return step.waitFor ? null : "next";
  if (key === "ArrowLeft") return "back";
  return null;
}

/** The card's main button. */
export function mainButtonLabel(index: number): string {
  if (index === TOUR_STEPS.length - 1) return "Start playing";
  if (index === 0) return "Show me";
  if (TOUR_STEPS[index]?.waitFor) return "Skip this step";
  return "Next";
}

export interface TimerFunctions {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface TourMachineOptions {
  /** The step that became current. */
  readonly onStep: (index: number) => void;
  readonly onClose: () => void;
  readonly activeId: () => string | null;
  readonly timers?: TimerFunctions;
}

/**
 * The tour's steps and its one automatic advance. A waiting step schedules its advance
 * once, when the active crosshair first changes; any other move to another step cancels
 * it, so a late timer never skips the step after.
 */
export class TourMachine {
  private index = 0;
  private closed = false;
  private remembered: string | null = null;
  private advance: { readonly handle: unknown } | null = null;
  private readonly timers: TimerFunctions;

  constructor(private readonly options: TourMachineOptions) {
    this.timers = options.timers ?? {
      setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
      clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
    };
    this.enter(0);
  }

  get current(): number {
    return this.index;
  }

  get step(): TourStep {
    return TOUR_STEPS[this.index]!;
  }

  /** Below 0 nothing happens; at or past the end the tour closes. */
  go(index: number): void {
    if (this.closed || index < 0) return;
    if (index >= TOUR_STEPS.length) {
      this.close();
      return;
    }
    this.enter(index);
  }

  next(): void {
    this.go(this.index + 1);
  }

  back(): void {
    this.go(this.index - 1);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.cancelAdvance();
    this.options.onClose();
  }

  /** Called after every change of the library. */
  libraryChanged(): void {
    if (this.closed || this.step.waitFor !== "active-change" || this.advance) return;
    if (this.options.activeId() === this.remembered) return;
    const from = this.index;
    this.advance = {
      handle: this.timers.setTimeout(() => {
        this.advance = null;
        if (this.index === from) this.go(from + 1);
      }, AUTO_ADVANCE_MS),
    };
  }

  key(key: string): boolean {
    const action = tourKeyAction(this.step, key);
    if (action === "close") this.close();
    else if (action === "next") this.next();
    else if (action === "back") this.back();
    return action !== null;
  }

  /** Stops the pending advance without closing, when the tour goes away by other means. */
  dispose(): void {
    this.cancelAdvance();
    this.closed = true;
  }

  private enter(index: number): void {
    this.cancelAdvance();
    this.index = index;
    this.remembered = this.options.activeId();
    this.options.onStep(index);
  }

  private cancelAdvance(): void {
    if (!this.advance) return;
    this.timers.clearTimeout(this.advance.handle);
    this.advance = null;
  }
}
