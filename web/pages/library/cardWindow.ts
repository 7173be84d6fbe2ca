import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";

/*
 * The library grid puts only the rows in and near view into the page: a library of a
 * hundred thousand crosshairs costs as much to show, and to change, as a screenful.
 * Rows out of view are stood in for by two spacers of the height they would take.
 */

/** The grid as laid out: what decides which rows are in view. */
export interface GridLayout {
  readonly columns: number;
  /** A row's height plus the gap under it, in CSS pixels. */
  readonly rowPitch: number;
  /** The gap between rows; the spacers leave it out, the grid puts one after each. */
  readonly rowGap: number;
  readonly viewport: number;
  readonly scrollTop: number;
}

export interface CardWindow {
  /** The cards put in the page: indexes start (included) to end (excluded). */
  readonly start: number;
  readonly end: number;
  /** The heights of the spacers before and after them; 0 for none. */
  readonly before: number;
  readonly after: number;
}

/** Cards shown before the grid could be measured: more than a screenful of the largest window. */
export const UNMEASURED_CARDS = 240;
/** Rows kept in the page above and below the view, so a short scroll shows drawn cards. */
const OVERSCAN_ROWS = 3;

function spacer(rows: number, layout: GridLayout): number {
  return rows > 0 ? Math.max(0, rows * layout.rowPitch - layout.rowGap) : 0;
}

/**
 * The cards of `count` to put in the page for this layout (all of the first ones while
 * unmeasured), with `overscan` rows more on each side of the view.
 */
export function cardWindow(count: number, layout: GridLayout | null, overscan = OVERSCAN_ROWS): CardWindow {
  if (!layout || layout.columns < 1 || layout.rowPitch <= 0) {
    return { start: 0, end: Math.min(count, UNMEASURED_CARDS), before: 0, after: 0 };
  }
  const rows = Math.ceil(count / layout.columns);
  // A scroll position past the end (the list has just shrunk) shows the last rows.
  const rowsInView = viewRows(layout);
  const lastFirstRow = Math.max(0, rows - rowsInView.count - overscan);
  const firstRow = Math.min(lastFirstRow, Math.max(0, rowsInView.first - overscan));
  const lastRow = Math.min(rows, Math.max(firstRow, rowsInView.end + overscan));
  return {
    start: firstRow * layout.columns,
    end: Math.min(count, lastRow * layout.columns),
    before: spacer(firstRow, layout),
    after: spacer(rows - lastRow, layout),
  };
}

/** The rows the view meets: the first, the one after the last, and how many a view holds. */
function viewRows(layout: GridLayout): { readonly first: number; readonly end: number; readonly count: number } {
  return {
    first: Math.floor(layout.scrollTop / layout.rowPitch),
    end: Math.ceil((layout.scrollTop + layout.viewport) / layout.rowPitch),
    count: Math.ceil(layout.viewport / layout.rowPitch),
  };
}

/**
 * Whether two layouts put the same cards in the page for every count: the window depends
 * on the view's rows, not on where in a row the view starts, so a scroll within a row
 * renders nothing.
 */
function sameWindows(a: GridLayout | null, b: GridLayout | null): boolean {
  if (a === b) return true;
  if (a === null || b === null) return false;
  if (a.columns !== b.columns || a.rowPitch !== b.rowPitch || a.rowGap !== b.rowGap) return false;
  const rowsA = viewRows(a);
  const rowsB = viewRows(b);
  return rowsA.first === rowsB.first && rowsA.end === rowsB.end && rowsA.count === rowsB.count;
}

/** The grid's layout as the page has it now; null while it has no card or no size to measure. */
function measure(grid: HTMLElement): GridLayout | null {
  const card = grid.querySelector<HTMLElement>(".card");
  if (!card || card.offsetHeight <= 0 || grid.clientHeight <= 0) return null;
  const style = getComputedStyle(grid);
  const columns = style.gridTemplateColumns.split(" ").filter((track) => track.endsWith("px")).length;
  const rowGap = Number.parseFloat(style.rowGap) || 0;
  return {
    columns,
    rowPitch: card.offsetHeight + rowGap,
    rowGap,
    viewport: grid.clientHeight,
    scrollTop: grid.scrollTop,
  };
}

// The grid as it was last measured, for the next time the page opens: the grid comes back
// at the top with the same window most of the time, and starting from the last layout puts
// a screenful of cards into the page instead of the unmeasured many. The measure before
// the first paint still corrects it when the window or the cards have changed since.
let lastMeasured: { readonly shape: unknown; readonly layout: GridLayout } | undefined;

function rememberedLayout(shape: unknown): GridLayout | null {
  return lastMeasured && Object.is(lastMeasured.shape, shape) ? { ...lastMeasured.layout, scrollTop: 0 } : null;
}

/**
 * Which of `count` cards the grid element shows, followed through scrolling and resizing.
 * `shape` names whatever changes the cards' size (compact cards), so that they are
 * measured again. The page opens with the cards in view alone, the sooner painted; the
 * rows around them follow in the frame after.
 */
export function useCardWindow(grid: RefObject<HTMLElement>, count: number, shape: unknown): CardWindow {
  const [layout, setLayout] = useState<GridLayout | null>(() => rememberedLayout(shape));
  const [overscan, setOverscan] = useState(0);
  // The layout the window was last rendered from, to keep a scroll within a row from
  // rendering the grid at all.
  const rendered = useRef(layout);
  const frame = useRef(0);
  const shapeNow = useRef(shape);
  shapeNow.current = shape;

  const remeasure = useCallback(() => {
    const element = grid.current;
    if (!element) return;
    const next = measure(element);
    if (next) lastMeasured = { shape: shapeNow.current, layout: next };
    if (sameWindows(rendered.current, next)) return;
    rendered.current = next;
    setLayout(next);
  }, [grid]);

  // Once the first cards are in, and again whenever the cards change size.
  useLayoutEffect(remeasure, [remeasure, shape, count > 0]);

  useEffect(() => {
    const element = grid.current;
    if (!element) return;
    const onScroll = () => {
      if (frame.current !== 0) return;
      // The cards of the new window are put in the page within this frame, before it is
      // laid out and painted: drawn as they are laid out, they show drawn as they scroll
      // into view, not a frame later.
      frame.current = requestAnimationFrame(() => {
        frame.current = 0;
        flushSync(remeasure);
      });
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    const resizes = typeof ResizeObserver === "function" ? new ResizeObserver(() => remeasure()) : undefined;
    resizes?.observe(element);
    return () => {
      element.removeEventListener("scroll", onScroll);
      resizes?.disconnect();
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [grid, remeasure]);

  // Two frames on: a frame asked for while the page opens comes before its first paint.
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setOverscan(OVERSCAN_ROWS));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);

  return cardWindow(count, layout, overscan);
}
