/*
 * One intersection observer and one resize observer for every element that waits to come
 * into view (a library shows a thousand thumbnails; two observers each would cost two
 * thousand). A box that is on screen but still has no width (a tab being laid out) is
 * reported again once it is resized. An element can also count as seen from the start,
 * reported as soon as it is laid out: a list that puts only the items near its view into
 * the page has them drawn before they scroll into view. Reports carry the element's CSS
 * size as the observers measured it, so that a listener never has to ask for a fresh layout (with a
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

const waiting = new Map<Element, Watch>();
let intersections: IntersectionObserver | undefined;
let resizes: ResizeObserver | undefined;

function observers(): { io: IntersectionObserver; ro: ResizeObserver | undefined } | undefined {
  if (typeof IntersectionObserver !== "function") return undefined;
  intersections ??= new IntersectionObserver((entries) => {
    for (const entry of entries) {
      const watch = waiting.get(entry.target);
      if (!watch) continue;
      watch.visible = entry.isIntersecting;
      const { width, height } = entry.boundingClientRect;
      watch.seen(watch.visible, { width, height });
    }
  });
  if (resizes === undefined && typeof ResizeObserver === "function") {
    resizes = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const watch = waiting.get(entry.target);
        if (watch?.visible) watch.seen(true, { width: entry.contentRect.width, height: entry.contentRect.height });
      }
    });
  }
  return { io: intersections, ro: resizes };
}

/**
 * Calls `seen` whenever the element's visibility is reported, and again with true when a
 * visible element is resized; where the page cannot observe, it counts as visible at once
 * (with no size). With `atOnce` the element counts as visible from the start, and is
 * reported with its size once laid out. Returns the unsubscribe.
 */
export function watchVisibility(element: Element, seen: Seen, atOnce = false): () => void {
  const shared = observers();
  if (!shared || (atOnce && !shared.ro)) {
    seen(true, undefined);
    return () => {};
  }
  waiting.set(element, { seen, visible: atOnce });
  if (!atOnce) shared.io.observe(element);
  shared.ro?.observe(element);
  return () => {
    if (waiting.get(element)?.seen !== seen) return;
    waiting.delete(element);
    shared.io.unobserve(element);
    shared.ro?.unobserve(element);
  };
}
