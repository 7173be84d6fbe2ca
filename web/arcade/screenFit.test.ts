import { describe, expect, it } from "vitest";
import { fitScreen } from "./screenFit";

describe("fitting the screen", () => {
  it.each([
    // width, height, ratio → scale, device pixels, CSS size, left, top
    [720, 720, 1, 4, 688, 688, 16, 16],
    [720, 720, 1.25, 5, 860, 688, 16, 16],
    [718, 718, 1.5, 6, 1032, 688, 15.333333333333334, 15.333333333333334],
    [720, 500, 1, 2, 344, 344, 188, 78],
    [100, 100, 1, 1, 172, 172, -36, -36],
    [720, 720, 0, 4, 688, 688, 16, 16],
    [720, 720, Number.NaN, 4, 688, 688, 16, 16],
  ])("%d × %d at ratio %d: scale %d", (width, height, ratio, scale, pixels, css, left, top) => {
    const fit = fitScreen(172, width, height, ratio);
    expect(fit).toEqual({ scale, canvasPixels: pixels, cssSize: css, left: expect.closeTo(left, 9), top: expect.closeTo(top, 9) });
    // The corner falls on a whole device pixel.
    const r = ratio > 0 ? ratio : 1;
    expect(Math.abs(fit.left * r - Math.round(fit.left * r))).toBeLessThan(1e-9);
  });
});
