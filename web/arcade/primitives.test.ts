import { afterEach, describe, expect, it } from "vitest";
import { PIXEL_FONTS, type FontName } from "./pixelFonts";
import {
  applyArcadeAccent,
  ARCADE_PALETTE,
  blink,
  drawParticles,
  drawSprite,
  drawText,
  frame,
  hashUnit,
  mix,
  pingPong,
  PixelImage,
  seededRandom,
  spawnParticles,
  stepParticles,
  textWidth,
} from "./primitives";
import { PixelSurface } from "./testing/pixelSurface";

const LIT = { "#ffffff": "1" };

describe("pixel fonts", () => {
  // Every glyph the two fonts must have, with its width.
  const widths: Record<FontName, [string, number][]> = {
    big: [
      ..."ABCDEFGHJKLMNOPQRSTUVWXYZ0123456789?▲▼".split("").map((c): [string, number] => [c, 5]),
      ["◄", 4],
      ["►", 4],
      ...["I", " ", "-", "+", "/"].map((c): [string, number] => [c, 3]),
      ...[",", "(", ")"].map((c): [string, number] => [c, 2]),
      ...[".", ":", "!", "'"].map((c): [string, number] => [c, 1]),
    ],
    small: [
      ..."ABCDEFGHIJKLOPQRSTUVXYZ0123456789-+?/◄►".split("").map((c): [string, number] => [c, 3]),
      ...["M", "W", "▲", "▼"].map((c): [string, number] => [c, 5]),
      ["N", 4],
      ...[" ", ",", "(", ")"].map((c): [string, number] => [c, 2]),
      ...[".", ":", "!", "'"].map((c): [string, number] => [c, 1]),
    ],
  };

  it.each(["big", "small"] as const)("%s font has every glyph at its width and height", (name) => {
    const font = PIXEL_FONTS[name];
    expect(font.height).toBe(name === "big" ? 7 : 5);
    for (const [char, width] of widths[name]) {
      const glyph = font.glyphs.get(char);
      expect(glyph, char).toBeDefined();
      expect([char, glyph!.width]).toEqual([char, width]);
      for (const run of glyph!.runs) {
        expect(run.row).toBeLessThan(font.height);
        expect(run.x + run.length).toBeLessThanOrEqual(width);
      }
    }
    expect(font.glyphs.size).toBe(widths[name].length);
  });

  it.each([
    ["big", "A", ["01110", "10001", "10001", "11111", "10001", "10001", "10001"]],
    ["big", "◄", ["0001", "0011", "0111", "1111", "0111", "0011", "0001"]],
    ["small", "A", ["010", "101", "111", "101", "101"]],
    ["small", "M", ["10001", "11011", "10101", "10001", "10001"]],
  ] as const)("draws the %s %s as its rows of lit pixels", (font, char, rows) => {
    const s = new PixelSurface(8, 8);
    drawText(s, char, 1, 1, "#ffffff", { font });
    expect(s.picture(1, 1, rows[0].length, rows.length, LIT)).toEqual(rows.map((row) => row.replaceAll("0", ".")));
  });

  it.each([
    ["lower case", "abc", "ABC"],
    ["unknown characters", "é#€", "???"],
    ["arrows", "←→↑↓", "◄►▲▼"],
    ["dashes and the middle dot", "a–b—c·", "A-B-C."],
  ])("draws %s as their stand-ins", (_, text, drawnAs) => {
    const a = new PixelSurface(80, 10);
    const b = new PixelSurface(80, 10);
    expect(drawText(a, text, 0, 0, "#ffffff")).toBe(drawText(b, drawnAs, 0, 0, "#ffffff"));
    expect(a.pixels).toEqual(b.pixels);
  });
});

describe("text", () => {
  it.each([
    ["", "big", 1, 0],
    ["ARCADE", "big", 2, 70],
    ["ARCADE", "big", 1, 35],
    ["I.", "big", 1, 5],
    ["MW", "small", 1, 11],
    ["ARCADE", "big", 0, 35],
    ["ARCADE", "big", 1.4, 35],
    ["ARCADE", "big", 2.9, 70],
  ] as const)("%j in the %s font at scale %d is %d wide", (text, font, scale, width) => {
    expect(textWidth(text, font, scale)).toBe(width);
  });

  it("scales each lit pixel into a square and each gap with it", () => {
    const s = new PixelSurface(20, 20);
    expect(drawText(s, "..", 0, 0, "#ffffff", { scale: 3 })).toBe(9);
    expect(s.picture(0, 18, 9, 2, LIT)).toEqual(["111...111", "111...111"]);
  });

  it.each([
    ["left", 10, 10],
    ["center", 10, 7],
    ["right", 10, 3],
    ["center", 11, 8],
  ] as const)("aligned %s at x = %d it starts at %d", (align, x, left) => {
    const s = new PixelSurface(20, 8);
    drawText(s, "I-", x, 0, "#ffffff", { align, font: "big" });
    const first = [...Array(20).keys()].find((c) => s.at(c, 0) !== undefined);
    expect(first).toBe(left);
  });
});

describe("frames, sprites and pictures", () => {
  it("paints each edge pixel of a frame exactly once", () => {
    const s = new PixelSurface(10, 10);
    frame(s, 1, 1, 6, 4, "#ffffff");
    expect(s.picture(0, 0, 8, 6, LIT)).toEqual(["........", ".111111.", ".1....1.", ".1....1.", ".111111.", "........"]);
    expect(Math.max(...s.paints)).toBe(1);
  });

  it("fills runs of equal characters and leaves unmapped characters clear", () => {
    const s = new PixelSurface(6, 2);
    drawSprite(s, ["aab.ba", "..aaa?"], 0, 0, { a: "#aaaaaa", b: "#bbbbbb" });
    expect(s.picture(0, 0, 6, 2, { "#aaaaaa": "a", "#bbbbbb": "b" })).toEqual(["aab.ba", "..aaa."]);
  });

  it("draws a picture at rounded coordinates run by run without a canvas", () => {
    const s = new PixelSurface(5, 4);
    const image = new PixelImage(2, 2, ["#ffffff", undefined, "#ffffff", "#ffffff"]);
    image.draw(s, 1.4, 0.6);
    expect(s.picture(0, 0, 4, 4, LIT)).toEqual(["....", ".1..", ".11.", "...."]);
  });
});

describe("helpers", () => {
  it.each([
    [0, 2, true],
    [0.24, 2, true],
    [0.25, 2, false],
    [0.49, 2, false],
    [0.5, 2, true],
    [0.4, 1, true],
    [0.6, 1, false],
  ])("blink(%d, %d) is %s", (t, rate, on) => {
    expect(blink(t, rate)).toBe(on);
  });

  it.each([
    [0, 10, 5, 25, 5],
    [1, 10, 5, 25, 15],
    [3, 10, 5, 25, 15],
    [4, 10, 5, 25, 5],
    [7, 10, 3, 3, 3],
    [7, 10, 3, 1, 3],
  ])("pingPong(%d, %d, %d, %d) is %d", (t, speed, low, high, value) => {
    expect(pingPong(t, speed, low, high)).toBeCloseTo(value, 9);
  });

  const MIXES: [string, string, number, string][] = [
    ["#000000", "#ffffff", 0.5, "#808080"],
    ["#3ad6b4", "#f7fbfa", 0, "#3ad6b4"],
    ["#3ad6b4", "#f7fbfa", 1, "#f7fbfa"],
    ["#ff4f6d", "#0d1517", 0.6, "#6e2c39"],
    ["#102030", "#ffffff", 2, "#ffffff"],
  ];
  it.each(MIXES)("mix(%s, %s, %d) is %s", (a, b, f, result) => {
    expect(mix(a, b, f)).toBe(result);
  });

  it("mixes alike once it has mixed more colours than it keeps", () => {
    for (let i = 0; i < 3000; i++) mix("#3ad6b4", i % 2 ? "#000000" : "#ffffff", i / 3000);
    expect(MIXES.map(([a, b, f]) => mix(a, b, f))).toEqual(MIXES.map((m) => m[3]));
    expect([mix("#3ad6b4", "#ffffff", 0.5), mix("#3ad6b4", "#000000", 0.5)]).toEqual(["#9debda", "#1d6b5a"]);
  });

  it("repeats the seeded sequence for a seed and differs between seeds", () => {
    const take = (seed: number) => Array.from({ length: 50 }, seededRandom(seed));
    expect(take(7)).toEqual(take(7));
    expect(take(7)).not.toEqual(take(8));
    for (const value of take(99)) expect(value >= 0 && value < 1).toBe(true);
  });

  it("spreads the hash unit over [0, 1)", () => {
    const values = Array.from({ length: 4000 }, (_, i) => hashUnit(i));
    expect(values.every((v) => v >= 0 && v < 1)).toBe(true);
    expect(hashUnit(12)).toBe(hashUnit(12));
    const quarters = [0, 1, 2, 3].map((q) => values.filter((v) => Math.floor(v * 4) === q).length);
    for (const count of quarters) expect(count).toBeGreaterThan(850);
  });
});

describe("particles", () => {
  it("bursts with cycling colours, lives of 0.25 to 0.7 s and speeds of 35 % to 100 %", () => {
    const burst = spawnParticles([], 10, 20, 5, ["#aaaaaa", "#bbbbbb"], 40, seededRandom(3));
    expect(burst.map((p) => p.color)).toEqual(["#aaaaaa", "#bbbbbb", "#aaaaaa", "#bbbbbb", "#aaaaaa"]);
    for (const p of burst) {
      expect([p.x, p.y]).toEqual([10, 20]);
      expect(p.life).toBeGreaterThanOrEqual(0.25);
      expect(p.life).toBeLessThan(0.7);
      expect(Math.hypot(p.vx, p.vy)).toBeGreaterThanOrEqual(14 - 1e-9);
      expect(Math.hypot(p.vx, p.vy)).toBeLessThanOrEqual(40 + 1e-9);
    }
  });

  it("falls with gravity, dies at the end of its life and fades over the last 40 %", () => {
    const [p] = [{ x: 0, y: 0, vx: 10, vy: 0, life: 0.5, maxLife: 0.5, color: "#ffffff" }];
    const [moved] = stepParticles([p!], 0.1, 90);
    expect(moved!.vy).toBeCloseTo(9);
    expect(moved!.x).toBeCloseTo(1);
    expect(moved!.y).toBeCloseTo(0.9);
    expect(stepParticles([p!], 0.5, 90)).toEqual([]);

    const s = new PixelSurface(4, 1);
    drawParticles(s, [
      { ...p!, life: 0.21 },
      { ...p!, x: 2, life: 0.2 },
    ]);
    expect([s.at(0, 0), s.at(2, 0)]).toEqual(["#ffffff", "#ffffff@0.55"]);
    expect(s.globalAlpha).toBe(1);
  });
});

describe("the accent", () => {
  // Stands in for the canvas: hex and rgb() pass, the rest is refused.
  const parse = (color: string) => {
    if (/^#[0-9a-f]{6}$/i.test(color)) return color.toLowerCase();
    const rgb = /^rgb\((\d+), (\d+)\)$|^rgb\((\d+), (\d+), (\d+)\)$/.exec(color);
    return rgb ? color : undefined;
  };
  afterEach(() => applyArcadeAccent("#ff4f6d", parse));

  it("starts with the listed dim accent", () => {
    expect(ARCADE_PALETTE.accentDim).toBe("#6b2734");
  });

  it.each([
    ["#3AA8FF", "#3aa8ff"],
    [" rgb(47, 214, 160) ", "#2fd6a0"],
    ["rgb(1, 2)", "#ff4f6d"],
    ["not a colour", "#ff4f6d"],
    ["", "#ff4f6d"],
  ])("%j makes the accent %s and dims it 60 %% toward the background", (css, accent) => {
    const palette = applyArcadeAccent(css, parse);
    expect(palette.accent).toBe(accent);
    expect(palette.accentDim).toBe(mix(accent, palette.bg, 0.6));
    expect(ARCADE_PALETTE).toBe(palette);
  });
});
