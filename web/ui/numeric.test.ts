import { describe, expect, it } from "vitest";
import {
  arrowSteps,
  fillFraction,
  formatStepValue,
  parseScrubEntry,
  parseSliderEntry,
  pixelsPerStep,
  scrubbedValue,
  shownValue,
  snapValue,
  valueAtPointer,
} from "./numeric";

describe("numeric controls", () => {
  it.each([
    // value, min, max, step, snapped
    [0.42, 0, 1, 0.05, 0.4],
    [0.7000000001, 0, 1, 0.1, 0.7],
    [7 * 0.1, 0, 1, 0.1, 0.7],
    [12.5, 0, 100, 1, 13],
    [-3, 0, 100, 1, 0],
    [250, 0, 200, 5, 200],
    [0.004, 0, 1, 0.01, 0],
    [-0.2, -1, 1, 0.5, 0],
  ])("snaps %f in [%f, %f] by %f to %f", (value, min, max, step, snapped) => {
    expect(snapValue(value, min, max, step)).toBe(snapped);
  });

  it.each([
    [2.5, 0.5, "2.5"],
    [3, 0.5, "3"],
    [2.5, 1, "3"],
    [0.123, 0.01, "0.12"],
    [0.1, 0.01, "0.1"],
    [-0.001, 0.1, "0"],
    [35, 5, "35"],
  ])("formats %f with step %f as %s", (value, step, text) => {
    expect(formatStepValue(value, step)).toBe(text);
  });

  it("shows a stored value through the display factor", () => {
    expect(shownValue(0.35, 0.05, 100)).toBe("35");
    expect(shownValue(0.355, 0.001, 100)).toBe("35.5");
  });

  it.each([
    [5, 0, 10, 0.5],
    [-5, 0, 10, 0],
    [15, 0, 10, 1],
    [3, 3, 3, 0],
    [4, 3, 3, 1],
  ])("fills %f of [%f, %f] to %f", (value, min, max, fraction) => {
    expect(fillFraction(value, min, max)).toBe(fraction);
  });

  it.each([
    // pointer x, bar left, width, min, max, step, value
    [150, 100, 200, 0, 100, 1, 25],
    [90, 100, 200, 0, 100, 1, 0],
    [400, 100, 200, 0, 100, 1, 100],
    [201, 100, 200, 0, 1, 0.05, 0.5],
    [100, 100, 0, 4, 9, 1, 4],
  ])("reads the pointer at %f over a bar at %f, %f wide", (x, left, width, min, max, step, value) => {
    expect(valueAtPointer(x, left, width, min, max, step)).toBe(value);
  });

  it.each([
    [0, 250, 1, 2],
    [0, 4, 1, 10],
    [0, 18, 1, 10],
    [0, 90, 1, 2],
    [0, 36, 1, 5],
    [0, 1, 0.01, 2],
    [5, 5, 1, 10],
  ])("moves a range [%f, %f] by %f at %f px per step", (min, max, step, pixels) => {
    expect(pixelsPerStep(min, max, step)).toBe(pixels);
  });

  it.each([
    // start, dx, shift, min, max, step, value
    [10, 20, false, 0, 250, 1, 20],
    [10, 21, false, 0, 250, 1, 21],
    [10, -9, false, 0, 250, 1, 6],
    [10, 20, true, 0, 250, 1, 110],
    [2, 25, false, 0, 4, 1, 4],
    [2, 14, false, 0, 4, 1, 3],
    [0.5, 10, false, 0, 1, 0.01, 0.55],
  ])("scrubs from %f by %f px (Shift %s)", (start, dx, shift, min, max, step, value) => {
    expect(scrubbedValue(start, dx, shift, min, max, step)).toBe(value);
  });

  it.each([
    ["42", 100, 0.42],
    ["4,5", 1, 4.5],
    [" 7 ", 1, 7],
    ["", 1, undefined],
    ["  ", 1, undefined],
    ["abc", 1, undefined],
    ["12px", 1, undefined],
    ["Infinity", 1, undefined],
  ])("reads a slider entry %j (display %f)", (text, display, value) => {
    expect(parseSliderEntry(text, display)).toBe(value);
  });

  it.each([
    ["42", 100, 0.42],
    ["12px", 1, 12],
    ["-3,5 °", 1, -3.5],
    ["+8", 1, 8],
    ["px", 1, undefined],
    ["", 1, undefined],
    ["1-2", 1, undefined],
  ])("reads a scrub entry %j (display %f)", (text, display, value) => {
    expect(parseScrubEntry(text, display)).toBe(value);
  });

  it.each([
    ["ArrowRight", false, 1],
    ["ArrowUp", false, 1],
    ["ArrowLeft", false, -1],
    ["ArrowDown", true, -10],
    ["ArrowUp", true, 10],
    ["PageUp", false, 0],
  ])("steps %s (Shift %s) by %i", (key, shift, steps) => {
    expect(arrowSteps(key, shift)).toBe(steps);
  });
});
