/*
 * One intersection observer (one per scrolling box that draws ahead) and one resize
 * observer for every element that waits to come into view (a library shows a thousand
 * thumbnails; two observers each would cost two thousand). A box that is on screen but still has no width (a tab being laid out) is
 * reported again once it is resized. Reports carry the element's CSS size as the
 * observers measured it, so that a listener never has to ask for a fresh layout (with a
 * thousand cards, each such question costs a layout of the whole grid).
 */
export interface BoxSize {
  readonly width: number;
  readonly height: number;
}

type Seen = (visible: boolean, size: BoxSize | undefined) => void;

interface Watch {
  readonly seen: Seen;
  visible: boolean;
}

/**
 * A scrolling box whose elements count as in view a screenful before they scroll in (the
 * library's grid): their drawing is done by the time they show, not in the frame that
 * shows them.
 */
export const AHEAD_ROOT_ATTRIBUTE = "data-draws-ahead";
const AHEAD_MARGIN = "100% 0px";

const waiting = new Map<Element, Watch>();
let intersections: IntersectionObserver | undefined;
const aheadIntersections = new WeakMap<Element, IntersectionObserver>();
let resizes: ResizeObserver | undefined;

function reportIntersections(entries: IntersectionObserverEntry[]): void {
  for (const entry of entries) {
    const watch = waiting.get(entry.target);
    if (!watch) continue;
    watch.visible = entry.isIntersecting;
    const { width, height } = entry.boundingClientRect;
    watch.seen(watch.visible, { width, height });
  }
}

/** The observer for elements in that scrolling box, or in the window when there is none. */
function intersectionsFor(root: Element | null): IntersectionObserver {
  if (!root) return (intersections ??= new IntersectionObserver(reportIntersections));
  let observer = aheadIntersections.get(root);
  if (!observer) {
    observer = new IntersectionObserver(reportIntersections, { root, rootMargin: AHEAD_MARGIN });
    aheadIntersections.set(root, observer);
  }
  return observer;
}

function observers(element: Element): { io: IntersectionObserver; ro: ResizeObserver | undefined } | undefined {
  if (typeof IntersectionObserver !== "function") return undefined;
  const io = intersectionsFor(element.closest(`[${AHEAD_ROOT_ATTRIBUTE}]`));
  if (resizes === undefined && typeof ResizeObserver === "function") {
    resizes = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const watch = waiting.get(entry.target);
        if (watch?.visible) watch.seen(true, { width: entry.contentRect.width, height: entry.contentRect.height });
      }
    });
  }
  return { io, ro: resizes };
}

/**
 * Calls `seen` whenever the element's visibility is reported, and again with true when a
 * visible element is resized; where the page cannot observe, it counts as visible at once
 * (with no size). Returns the unsubscribe.
 */
export function watchVisibility(element: Element, seen: Seen): () => void {
  const shared = observers(element);
  if (!shared) {
    seen(true, undefined);
    return () => {};
  }
  waiting.set(element, { seen, visible: false });
  shared.io.observe(element);
  shared.ro?.observe(element);
  return () => {
    if (waiting.get(element)?.seen !== seen) return;
    waiting.delete(element);
    shared.io.unobserve(element);
    shared.ro?.unobserve(element);
  };
}
