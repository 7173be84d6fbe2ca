// @vitest-environment jsdom
import { afterAll, describe, expect, it, vi } from "vitest";

class FakeIntersections {
  static all: FakeIntersections[] = [];
  readonly watched = new Set<Element>();
  constructor(
    readonly report: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit = {},
  ) {
    FakeIntersections.all.push(this);
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {}
  static watching(element: Element): FakeIntersections[] {
    return FakeIntersections.all.filter((observer) => observer.watched.has(element));
  }
}
vi.stubGlobal("IntersectionObserver", FakeIntersections);
afterAll(() => vi.unstubAllGlobals());

const { AHEAD_ROOT_ATTRIBUTE, watchVisibility } = await import("./visibility");

function inside(parent: Element): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  parent.append(canvas);
  return canvas;
}

describe("watchVisibility", () => {
  it("watches elements of a box that draws ahead with a margin around that box, others in the window", () => {
    const grid = document.createElement("div");
    grid.setAttribute(AHEAD_ROOT_ATTRIBUTE, "");
    const card = document.createElement("div");
    grid.append(card);
    document.body.append(grid);
    const ahead = inside(card);
    const elsewhere = inside(document.body);

    const stops = [watchVisibility(ahead, () => {}), watchVisibility(elsewhere, () => {})];
    const [aheadObserver] = FakeIntersections.watching(ahead);
    const [windowObserver] = FakeIntersections.watching(elsewhere);
    expect(aheadObserver?.options).toMatchObject({ root: grid, rootMargin: "100% 0px" });
    expect(windowObserver?.options.root ?? null).toBeNull();

    // The elements of one box share its observer.
    const second = inside(card);
    stops.push(watchVisibility(second, () => {}));
    expect(FakeIntersections.watching(second)).toEqual([aheadObserver]);

    // A report reaches the element's own listener; the unsubscribe stops the watching.
    const seen = vi.fn();
    const third = inside(card);
    const stop = watchVisibility(third, seen);
    aheadObserver!.report(
      [{ target: third, isIntersecting: true, boundingClientRect: { width: 120, height: 90 } } as unknown as IntersectionObserverEntry],
      aheadObserver as never,
    );
    expect(seen).toHaveBeenCalledWith(true, { width: 120, height: 90 });
    stop();
    expect(FakeIntersections.watching(third)).toEqual([]);
    for (const each of stops) each();
  });
});
