import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  arrowPosition,
  AUTO_ADVANCE_MS,
  mainButtonLabel,
  placeCard,
  rectMoved,
  scrollForRoomBelow,
  spotlightRect,
  TOUR_STEPS,
  TourMachine,
  tourKeyAction,
} from "./tourSteps";

const W = 1280;
const H = 800;
const CARD_W = 296;
const CARD_H = 200;

describe("card placement", () => {
  it.each([
    ["no target", null, { left: 492, top: 300, side: "center" }],
    ["room on the right", { left: 100, top: 300, width: 200, height: 100 }, { left: 322, top: 250, side: "right" }],
    ["near the right edge", { left: 1000, top: 300, width: 260, height: 100 }, { left: 682, top: 250, side: "left" }],
    ["clamped to the top margin", { left: 100, top: 0, width: 200, height: 40 }, { left: 322, top: 12, side: "right" }],
    ["across the width, room below", { left: 0, top: 50, width: W, height: 200 }, { left: 492, top: 272, side: "bottom" }],
    ["across the width, room above", { left: 0, top: 500, width: W, height: 300 }, { left: 492, top: 278, side: "top" }],
    ["filling the window", { left: 0, top: 0, width: W, height: H }, { left: 964, top: 580, side: "inside" }],
  ] as const)("%s", (_name, target, placement) => {
    expect(placeCard(target, CARD_W, CARD_H, W, H)).toEqual(placement);
  });

  // A stage between a column on each side, with no room beside, below or above it for the
  // card at its width; the card keeps its gap from the target and its margin from the edge.
  const stage = { left: 300, top: 90, width: 700, height: 650 };
  const narrowStage = { left: 200, top: 90, width: 900, height: 650 };
  it.each([
    ["no room, narrowed over the left neighbour", stage, "left", { left: 12, top: 315, side: "left", width: 266 }],
    ["no room, narrowed over the right neighbour", stage, "right", { left: 1022, top: 315, side: "right", width: 246 }],
    ["no room for the narrowest card, over the left neighbour", narrowStage, "left", { left: 12, top: 315, side: "left" }],
    ["no room for the narrowest card, over the right neighbour", narrowStage, "right", { left: 972, top: 315, side: "right" }],
    ["no room and no neighbour named", stage, undefined, { left: 684, top: 520, side: "inside" }],
    ["room on the right before any neighbour", { left: 100, top: 300, width: 200, height: 100 }, "left", { left: 322, top: 250, side: "right" }],
  ] as const)("%s", (_name, target, neighbourSide, placement) => {
    expect(placeCard(target, CARD_W, CARD_H, W, H, neighbourSide)).toEqual(placement);
  });

  it("places the arrow on the edge facing the target and keeps it off the corners", () => {
    const target = { left: 100, top: 300, width: 200, height: 100 };
    const right = placeCard(target, CARD_W, CARD_H, W, H);
    expect(arrowPosition(target, right, CARD_W, CARD_H)).toEqual({ x: -7, y: 100 });
    const high = { left: 100, top: 0, width: 200, height: 10 };
    expect(arrowPosition(high, placeCard(high, CARD_W, CARD_H, W, H), CARD_W, CARD_H)).toEqual({ x: -7, y: 14 });
    const wide = { left: 0, top: 50, width: W, height: 200 };
    expect(arrowPosition(wide, placeCard(wide, CARD_W, CARD_H, W, H), CARD_W, CARD_H)).toEqual({ x: 148, y: -7 });
    const all = { left: 0, top: 0, width: W, height: H };
    expect(arrowPosition(all, placeCard(all, CARD_W, CARD_H, W, H), CARD_W, CARD_H)).toBeNull();
  });

  it.each([
    ["in the open", { left: 100, top: 100, width: 200, height: 50 }, { left: 92, top: 92, width: 216, height: 66 }],
    ["down to the window's bottom", { left: 300, top: 120, width: 600, height: H - 121 }, { left: 292, top: 112, width: 616, height: H - 112 }],
    ["along the right edge", { left: 980, top: 40, width: 300, height: 760 }, { left: 972, top: 32, width: 308, height: 768 }],
    ["the whole window", { left: 0, top: 0, width: W, height: H }, { left: 0, top: 0, width: W, height: H }],
  ] as const)("the spotlight of a target %s stays in the window", (_name, target, spotlight) => {
    expect(spotlightRect(target, W, H)).toEqual(spotlight);
  });

  it.each([
    // Rows from 208 to 515 in a 680 px window: 99 px up leaves the card of 230 px its gap of 22 and margin of 12 below.
    ["short of room below", { left: 150, top: 208, width: 760, height: 307 }, 230, 680, 99],
    ["room below already", { left: 150, top: 208, width: 760, height: 307 }, 230, 860, 0],
    ["its top held by the box", { left: 150, top: 60, width: 760, height: 560 }, 230, 680, 11],
    ["taller than the window", { left: 0, top: 37, width: 900, height: 900 }, 230, 680, 0],
  ] as const)("a target %s scrolls up by what the card lacks", (_name, target, h, windowHeight, distance) => {
    expect(scrollForRoomBelow(target, h, windowHeight, 37)).toBe(distance);
  });

  it.each([
    [null, { left: 1, top: 1, width: 1, height: 1 }, true],
    [{ left: 10, top: 10, width: 50, height: 50 }, { left: 10.6, top: 9.5, width: 50.9, height: 50 }, false],
    [{ left: 10, top: 10, width: 50, height: 50 }, { left: 10, top: 10, width: 51, height: 50 }, true],
  ])("a measurement of %j then %j is new: %s", (stored, measured, moved) => {
    expect(rectMoved(stored, measured)).toBe(moved);
  });
});

describe("step texts and keys", () => {
  it("has thirteen steps with one waiting step", () => {
    expect(TOUR_STEPS).toHaveLength(13);
    expect(TOUR_STEPS.flatMap((step, index) => (step.waitFor ? [index] : []))).toEqual([1]);
  });

  it.each([
    [0, "Show me"],
    [1, "Skip this step"],
    [5, "Next"],
    [12, "Start playing"],
  ])("step %i's main button reads %j", (index, label) => {
    expect(mainButtonLabel(index)).toBe(label);
  });

  it.each([
    [0, "Escape", "close"],
    [1, "Escape", "close"],
    [0, "ArrowRight", "next"],
    [1, "ArrowRight", null],
    [1, "ArrowLeft", "back"],
    [3, "Enter", null],
  ] as const)("on step %i, %s does %s", (index, key, action) => {
    expect(tourKeyAction(TOUR_STEPS[index]!, key)).toBe(action);
  });
});

describe("tour machine", () => {
  let active: string | null;
  let steps: number[];
  let closes: number;
  const start = () =>
    new TourMachine({ onStep: (index) => steps.push(index), onClose: () => closes++, activeId: () => active });

  beforeEach(() => {
    vi.useFakeTimers();
    active = "a";
    steps = [];
    closes = 0;
  });
  afterEach(() => vi.useRealTimers());

  it("walks forward, back, and closes past the last step; below 0 does nothing", () => {
    const tour = start();
    tour.back();
    expect(tour.current).toBe(0);
    tour.go(12);
    tour.back();
    tour.next();
    tour.next();
    expect(steps).toEqual([0, 12, 11, 12]);
    expect(closes).toBe(1);
    tour.next();
    expect(closes).toBe(1);
  });

  it("advances a waiting step once, 450 ms after the active crosshair changes", () => {
    const tour = start();
    tour.next();
    tour.libraryChanged();
    vi.advanceTimersByTime(AUTO_ADVANCE_MS);
    expect(tour.current).toBe(1);
    active = "b";
    tour.libraryChanged();
    active = "c";
    tour.libraryChanged();
    vi.advanceTimersByTime(AUTO_ADVANCE_MS - 1);
    expect(tour.current).toBe(1);
    vi.advanceTimersByTime(1);
    expect(tour.current).toBe(2);
    vi.advanceTimersByTime(AUTO_ADVANCE_MS * 4);
    expect(steps).toEqual([0, 1, 2]);
  });

  it.each([
    ["Skip this step", (tour: TourMachine) => tour.next(), [0, 1, 2]],
    ["Back", (tour: TourMachine) => tour.back(), [0, 1, 0]],
    ["a jump", (tour: TourMachine) => tour.go(5), [0, 1, 5]],
  ])("cancels the pending advance when the step changes by %s", (_name, move, expected) => {
    const tour = start();
    tour.next();
    active = "b";
    tour.libraryChanged();
    move(tour);
    vi.advanceTimersByTime(AUTO_ADVANCE_MS * 2);
    expect(steps).toEqual(expected);
  });

  it("cancels the pending advance when it closes", () => {
    const tour = start();
    tour.next();
    active = "b";
    tour.libraryChanged();
    tour.key("Escape");
    vi.advanceTimersByTime(AUTO_ADVANCE_MS);
    expect({ steps, closes }).toEqual({ steps: [0, 1], closes: 1 });
  });

  it("remembers the active crosshair anew each time the waiting step starts", () => {
    const tour = start();
    tour.next();
    tour.back();
    active = "b";
    tour.next();
    tour.libraryChanged();
    vi.advanceTimersByTime(AUTO_ADVANCE_MS);
    expect(tour.current).toBe(1);
    expect(tour.key("ArrowRight")).toBe(false);
    expect(tour.current).toBe(1);
  });

  it("ignores library changes on steps that do not wait", () => {
    const tour = start();
    active = "b";
    tour.libraryChanged();
    vi.advanceTimersByTime(AUTO_ADVANCE_MS);
    expect(tour.current).toBe(0);
  });
});
