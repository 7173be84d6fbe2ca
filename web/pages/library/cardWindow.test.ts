// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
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

/** Lets two frames go by: the hook puts the rows around the view in a frame after the first. */
const twoFrames = () =>
  act(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));

describe("useCardWindow", () => {
  it("opens with the cards in view and adds the rows around them a frame later, the window last measured first", async () => {
    const grid = { current: laidOutGrid() };
    const firstRenders: CardWindow[] = [];
    const open = async (compact: boolean) => {
      let first = true;
      const { result, unmount } = renderHook(() => {
        const shown = useCardWindow(grid, 100_000, compact);
        if (first) firstRenders.push(shown);
        first = false;
        return shown;
      });
      const opened = result.current;
      await twoFrames();
      const settled = result.current;
      unmount();
      return [opened, settled];
    };
    // Rows 0-3 in view; then three more below them.
    const inView = { start: 0, end: 16, before: 0, after: 24_996 * 112 - 12 };
    const screenful = { start: 0, end: 28, before: 0, after: 24_993 * 112 - 12 };
    expect(await open(false)).toEqual([inView, screenful]);
    expect(await open(false)).toEqual([inView, screenful]);
    expect(await open(true)).toEqual([inView, screenful]);
    expect(firstRenders.map((shown) => shown.end)).toEqual([UNMEASURED_CARDS, 16, UNMEASURED_CARDS]);
  });

  it("renders again for a scroll only when other rows come into view", async () => {
    const grid = { current: laidOutGrid() };
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useCardWindow(grid, 100_000, "a shape of its own");
    });
    await twoFrames();
    // [scrolled to, rendered again, the cards in the page after]
    const steps: [number, boolean, number][] = [
      [10, true, 32], // the view reaches into row 4: rows 0-4 and three below
      [100, false, 32], // still rows 0-4
      [120, true, 36], // rows 1-5
      [130, false, 36],
    ];
    for (const [top, rendered, end] of steps) {
      const before = renders;
      Object.defineProperty(grid.current, "scrollTop", { value: top, configurable: true });
      grid.current.dispatchEvent(new Event("scroll"));
      await twoFrames();
      expect([top, renders > before, result.current.end]).toEqual([top, rendered, end]);
    }
  });
});
