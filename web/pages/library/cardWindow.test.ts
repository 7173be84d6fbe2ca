// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { cardWindow, UNMEASURED_CARDS, useCardWindow, type CardWindow, type GridLayout } from "./cardWindow";

// Four columns of rows 100 px high with 12 px between them, a view 448 px high (four rows).
const layout = (scrollTop: number, columns = 4): GridLayout => ({
  columns,
  rowPitch: 112,
  rowGap: 12,
  viewport: 448,
  scrollTop,
});

describe("cardWindow", () => {
  it.each<[string, number, GridLayout | null, ReturnType<typeof cardWindow>]>([
    ["unmeasured: the first cards", 100_000, null, { start: 0, end: UNMEASURED_CARDS, before: 0, after: 0 }],
    ["unmeasured, fewer cards than that", 10, null, { start: 0, end: 10, before: 0, after: 0 }],
    // Rows 0-3 in view and three below: 7 rows of 4; the other 24 993 rows stand in as one spacer.
    ["at the top", 100_000, layout(0), { start: 0, end: 28, before: 0, after: 24_993 * 112 - 12 }],
    // Rows 1000-1003 in view, three more on each side.
    [
      "far down",
      100_000,
      layout(1000 * 112),
      { start: 997 * 4, end: 1007 * 4, before: 997 * 112 - 12, after: (25_000 - 1007) * 112 - 12 },
    ],
    // The last row holds two cards; nothing stands in after it.
    ["at the end", 10, layout(0), { start: 0, end: 10, before: 0, after: 0 }],
    ["scrolled past the end after the list shrank", 10, layout(50_000), { start: 0, end: 10, before: 0, after: 0 }],
    [
      "scrolled past the end of a long list",
      4000,
      layout(900_000),
      { start: (1000 - 7) * 4, end: 4000, before: (1000 - 7) * 112 - 12, after: 0 },
    ],
  ])("%s", (_name, count, measured, expected) => {
    expect(cardWindow(count, measured)).toEqual(expected);
  });

  it("never leaves a card out: the spacers and the cards add up to every row", () => {
    for (const scrollTop of [0, 55, 5000, 111_999, 200_000]) {
      const count = 4001;
      const shown = cardWindow(count, layout(scrollTop, 3));
      const rows = Math.ceil(count / 3);
      const rowsIn = Math.ceil((shown.end - shown.start) / 3);
      const height = (space: number) => (space > 0 ? (space + 12) / 112 : 0);
      expect(shown.start % 3).toBe(0);
      expect(height(shown.before) + rowsIn + height(shown.after)).toBeCloseTo(rows);
    }
  });
});

/** A grid of four 100 px columns and 112 px rows, 448 px high, as a browser would lay it out. */
function laidOutGrid(): HTMLElement {
  const grid = document.createElement("div");
  grid.style.gridTemplateColumns = "100px 100px 100px 100px";
  grid.style.rowGap = "12px";
  const card = document.createElement("div");
  card.className = "card";
  grid.appendChild(card);
  Object.defineProperty(card, "offsetHeight", { value: 100 });
  Object.defineProperty(grid, "clientHeight", { value: 448 });
  return grid;
}

describe("useCardWindow", () => {
  it("opens again with the window it last measured, and unmeasured when the cards changed size", () => {
    const grid = { current: laidOutGrid() };
    const firstRenders: CardWindow[] = [];
    const open = (compact: boolean) => {
      let first = true;
      const { result, unmount } = renderHook(() => {
        const shown = useCardWindow(grid, 100_000, compact);
        if (first) firstRenders.push(shown);
        first = false;
        return shown;
      });
      const measured = result.current;
      unmount();
      return measured;
    };
    const screenful = { start: 0, end: 28, before: 0, after: 24_993 * 112 - 12 };
    expect(open(false)).toEqual(screenful);
    expect(open(false)).toEqual(screenful);
    expect(open(true)).toEqual(screenful);
    expect(firstRenders.map((shown) => shown.end)).toEqual([UNMEASURED_CARDS, 28, UNMEASURED_CARDS]);
  });
});
