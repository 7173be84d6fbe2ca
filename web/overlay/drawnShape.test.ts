import { describe, expect, it } from "vitest";
import {
  drawnShape,
  EMPTY_SHAPE,
  makeShapeOpaque,
  MAX_SHAPE_RECTANGLES,
  sameShape,
  shapeIntersection,
  shapeRectangles,
  ShapeFollower,
  type DrawnPixels,
  type DrawnShape,
} from "./drawnShape";

/**
 * A box of pixels drawn as text, one character a pixel: "." transparent, "#" opaque,
 * "+" at the threshold of an opaque drawing (128), "-" just below it (127), digits d at
 * alpha 25 × d.
 */
function box(...rows: string[]): DrawnPixels {
  const width = rows[0]?.length ?? 0;
  const data = new Uint8ClampedArray(width * rows.length * 4);
  const alpha: Record<string, number> = { ".": 0, "#": 255, "+": 128, "-": 127 };
  rows.forEach((row, y) => {
    [...row].forEach((pixel, x) => {
      const at = (y * width + x) * 4;
      data[at] = 200;
      data[at + 3] = alpha[pixel] ?? Number(pixel) * 25;
    });
  });
  return { data, width, height: rows.length };
}

const shapeOf = (rows: Record<number, number[]>): DrawnShape => ({
  rows: new Map(Object.entries(rows).map(([row, runs]) => [Number(row), runs])),
});

describe("drawnShape", () => {
  const cases: { name: string; pixels: DrawnPixels; at: [number, number]; rectangles: number[] }[] = [
    { name: "nothing drawn", pixels: box("...", "...", "..."), at: [0, 0], rectangles: [] },
    { name: "one pixel, where the box is", pixels: box("...", ".#.", "..."), at: [100, 40], rectangles: [101, 41, 1, 1] },
    {
      name: "thin lines: a cross of one-pixel arms",
      pixels: box("..#..", "..#..", "#####", "..#..", "..#.."),
      at: [0, 0],
      rectangles: [2, 0, 1, 2, 0, 2, 5, 1, 2, 3, 1, 2],
    },
    {
      name: "an edge at the threshold shows, one below it does not",
      pixels: box("-+##+-"),
      at: [10, 0],
      rectangles: [11, 0, 4, 1],
    },
    {
      name: "a faint drawing shows from half of its strongest pixel",
      pixels: box("1244421"),
      at: [0, 0],
      rectangles: [1, 0, 5, 1],
    },
    {
      name: "heads-up text: several runs on a row, rows that differ",
      pixels: box("#.#.###", "###..#.", "#.#..#."),
      at: [3, 7],
      rectangles: [3, 7, 1, 1, 5, 7, 1, 1, 7, 7, 3, 1, 3, 8, 3, 1, 8, 8, 1, 2, 3, 9, 1, 1, 5, 9, 1, 1],
    },
  ];
  it.each(cases)("$name", ({ pixels, at, rectangles }) => {
    const shape = drawnShape(pixels, ...at);
    expect(shapeRectangles(shape)).toEqual(rectangles);
  });

  it("draws the pixels it takes in opaque, in their own colour, and leaves the rest", () => {
    const pixels = box("-+##+-");
    const shape = drawnShape(pixels, 10, 5);
    expect(makeShapeOpaque(pixels, shape, 10, 5)).toBe(true);
    expect([...pixels.data].filter((_, i) => i % 4 === 3)).toEqual([127, 255, 255, 255, 255, 127]);
    expect(pixels.data[4]).toBe(200);
    expect(makeShapeOpaque(pixels, shape, 10, 5)).toBe(false);
  });

  it("shows a drawing of too many pieces row by row, from its first pixel to its last", () => {
    const width = 2 * MAX_SHAPE_RECTANGLES + 2;
    const dotted = box(Array.from({ length: width }, (_, x) => (x % 2 === 0 ? "#" : ".")).join(""), "#".repeat(width));
    expect(shapeRectangles(drawnShape(dotted, 0, 0))).toEqual([0, 0, width - 1, 1, 0, 1, width, 1]);
  });
});

describe("shapeIntersection", () => {
  it("keeps what both shapes show, row by row", () => {
    const a = shapeOf({ 0: [0, 4, 6, 9], 1: [2, 3], 3: [0, 9] });
    const b = shapeOf({ 0: [3, 7], 1: [3, 5], 2: [0, 9], 3: [4, 5, 8, 12] });
    expect(sameShape(shapeIntersection(a, b), shapeOf({ 0: [3, 4, 6, 7], 3: [4, 5, 8, 9] }))).toBe(true);
    expect(sameShape(shapeIntersection(a, EMPTY_SHAPE), EMPTY_SHAPE)).toBe(true);
  });
});

describe("ShapeFollower", () => {
  function follower() {
    const sent: number[][] = [];
    const frames: (() => void)[] = [];
    const follow = new ShapeFollower({
      send: (rectangles) => sent.push(rectangles),
      afterNextFrame: (callback) => frames.push(callback),
    });
    const nextFrame = () => frames.splice(0).forEach((callback) => callback());
    return { follow, sent, nextFrame };
  }
  const small = shapeOf({ 5: [5, 6] });
  const large = shapeOf({ 4: [4, 7], 5: [4, 7], 6: [4, 7] });
  const aside = shapeOf({ 9: [9, 10] });

  it("asks nothing and sends nothing while the window is whole", () => {
    const { follow, sent } = follower();
    let asked = 0;
    follow.drew(() => {
      asked++;
      return small;
    });
    expect(asked).toBe(0);
    expect(sent).toEqual([]);
  });

  it("shows a new drawing's pixels only once the drawing is on the screen, and only what changed", () => {
    const { follow, sent, nextFrame } = follower();
    follow.setCut(true);
    follow.drew(() => small);
    expect(sent).toEqual([[5, 5, 1, 1]]);
    // Grows: the small drawing stays on the screen until the next display frame.
    follow.drew(() => large);
    expect(sent).toHaveLength(1);
    nextFrame();
    expect(sent.at(-1)).toEqual([4, 4, 3, 3]);
    // Moves elsewhere: nothing shows until the new drawing is there.
    follow.drew(() => aside);
    expect(sent.at(-1)).toEqual([]);
    nextFrame();
    expect(sent.at(-1)).toEqual([9, 9, 1, 1]);
    // The same pixels drawn again (a rainbow's next colour): nothing to send.
    follow.drew(() => aside);
    nextFrame();
    expect(sent).toHaveLength(4);
  });

  it("while every frame changes, shows what the drawing on the screen and the newest both show", () => {
    const { follow, sent, nextFrame } = follower();
    follow.setCut(true);
    follow.drew(() => large);
    follow.drew(() => small);
    expect(sent.at(-1)).toEqual([5, 5, 1, 1]);
    follow.drew(() => large);
    nextFrame();
    // The small drawing may still be on the screen.
    expect(sent.at(-1)).toEqual([5, 5, 1, 1]);
    nextFrame();
    expect(sent.at(-1)).toEqual([4, 4, 3, 3]);
  });

  it("forgets the drawings once whole again, and starts from nothing when cut anew", () => {
    const { follow, sent, nextFrame } = follower();
    follow.setCut(true);
    follow.drew(() => small);
    follow.drew(() => large);
    follow.setCut(false);
    nextFrame();
    expect(sent).toEqual([[5, 5, 1, 1]]);
    follow.setCut(true);
    follow.drew(() => large);
    expect(sent.at(-1)).toEqual([4, 4, 3, 3]);
  });
});
