import { describe, expect, it } from "vitest";
import { bufferCentre, fittedZoom, frameStep, LruCache } from "./previewMath";

describe("fittedZoom", () => {
  // The box's smaller side is what counts; 42 % of it is the reach a crosshair may have.
  it.each([
    // extent, width, height, dpr, maxZoom, device zoom
    [10, 100, 100, 1, 3, 3], // fits 4 times over: held at the largest
    [10, 100, 60, 1, 6, 2], // 25.2 / 10 → 2 whole CSS pixels per unit
    [20, 100, 100, 1, 3, 2],
    [42, 100, 100, 1, 3, 1],
    [84, 100, 100, 1, 3, 0.5], // beyond 42 %: below 1
    [1000, 100, 100, 1, 3, 0.25], // never below a quarter
    [10, 150, 150, 1.5, 3, 4.5], // 150 % display: 3 CSS pixels per unit
    [1000, 150, 150, 1.5, 3, 0.375],
    [0, 100, 100, 1, 3, 3], // nothing visible
  ])("extent %d in %d × %d at dpr %d, max %d → %d", (extent, w, h, dpr, max, zoom) => {
    expect(fittedZoom(extent, w, h, dpr, max)).toBeCloseTo(zoom, 9);
  });
});

describe("bufferCentre", () => {
  it.each([
    [100, 60, 50, 30],
    [101, 61, 50, 30],
    [1, 1, 0, 0],
  ])("%d × %d → (%d, %d)", (w, h, cx, cy) => {
    expect(bufferCentre(w, h)).toEqual({ cx, cy });
  });
});

describe("frameStep", () => {
  it.each([
    [1000, undefined, 16], // the first frame of a run
    [1000, 984, 16],
    [1000, 950, 50],
    [1000, 500, 100], // a stalled page steps at most 100 ms
    [1000, 1010, 0], // a clock that went back does not step backwards
  ])("now %d, last %s → %d ms", (now, last, step) => {
    expect(frameStep(now, last)).toBe(step);
  });
});

describe("LruCache", () => {
  it("drops the least recently used entry beyond its capacity", () => {
    const cache = new LruCache<string, number>(2);
    cache.set("a", 1);
    cache.set("b", 2);
    expect(cache.get("a")).toBe(1); // a is now the most recent
    cache.set("c", 3);
    expect([cache.get("a"), cache.get("b"), cache.get("c")]).toEqual([1, undefined, 3]);
    cache.set("a", 4); // replacing keeps the size
    expect(cache.size).toBe(2);
    expect(cache.get("a")).toBe(4);
  });

  it("tells of each value that leaves it, pushed out or replaced, and of no other", () => {
    const dropped: number[] = [];
    const cache = new LruCache<string, number>(2, (value) => dropped.push(value));
    cache.set("a", 1);
    cache.set("b", 2);
    cache.set("b", 2); // the same value again stays
    cache.set("b", 3);
    cache.set("c", 4);
    expect(dropped).toEqual([2, 1]);
    expect([cache.get("b"), cache.get("c")]).toEqual([3, 4]);
  });
});
