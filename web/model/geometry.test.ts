import { describe, expect, it, vi } from "vitest";
import { newLayer, type CrosshairLayer, type LayerKind } from "./crosshair";
import { crosshairExtent, layerExtent, layerPrimitives, rotate, trig, type LayerPrimitive } from "./geometry";
import { pictureNaturalSize } from "./pictures";

vi.mock("./pictures", () => ({ pictureNaturalSize: vi.fn(() => undefined) }));

const PICTURE = "data:image/png;base64,iVBORw0KGgo=";

/** Primitives with every number rounded, so that cos/sin noise does not matter. */
function shapes(kind: LayerKind, overrides: Partial<CrosshairLayer> = {}): unknown[] {
  const round = (value: unknown): unknown => {
    if (typeof value === "number") return Math.round(value * 1e6) / 1e6 + 0;
    if (Array.isArray(value)) return value.map(round);
    if (value && typeof value === "object") {
      return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, round(v)]));
    }
    return value;
  };
  return layerPrimitives(newLayer(kind, overrides)).map(round);
}

const rect = (x0: number, y0: number, x1: number, y1: number, angle: number, color?: string) => ({
  t: "rect",
  x0,
  y0,
  x1,
  y1,
  angle,
  ...(color ? { color } : {}),
});

describe("trig", () => {
  it("is exact on every multiple of 90 degrees, also negative and with tiny noise", () => {
    expect(trig(270)).toEqual([0, -1]);
    expect(trig(-90)).toEqual([0, -1]);
    expect(trig(450)).toEqual([0, 1]);
    expect(trig(180 + 1e-9)).toEqual([-1, 0]);
    expect(trig(360 - 1e-9)).toEqual([1, 0]);
    expect(trig(30)[0]).toBeCloseTo(Math.sqrt(3) / 2, 15);
    expect(rotate(2, 1, 90)).toEqual([-1, 2]);
  });
});

describe("layerPrimitives", () => {
  it.each<[string, LayerKind, Partial<CrosshairLayer>, unknown[]]>([
    [
      "a cross gives one bar per ray",
      "cross",
      { rays: 4, length: 6, thickness: 2, gap: 4 },
      [rect(4, -1, 10, 1, 0), rect(4, -1, 10, 1, 90), rect(4, -1, 10, 1, 180), rect(4, -1, 10, 1, 270)],
    ],
    ["a cross of length 0 draws nothing despite an extra", "cross", { length: 0, rayOverrides: { "0": { extra: 5 } } }, []],
    ["a cross of thickness 0 draws nothing", "cross", { thickness: 0 }, []],
    [
      "a ray whose extra cancels its length is skipped; colours and extras per ray",
      "cross",
      { rays: 3, rayOverrides: { "0": { extra: -6 }, "1": { extra: 2, color: "#ff0000" } } },
      [rect(4, -1, 12, 1, 120, "#ff0000"), rect(4, -1, 10, 1, 240)],
    ],
    [
      "a hidden ray goes and the others keep their angles",
      "cross",
      { rayOverrides: { "1": { hidden: true } } },
      [rect(4, -1, 10, 1, 0), rect(4, -1, 10, 1, 180), rect(4, -1, 10, 1, 270)],
    ],
    [
      "a T-shaped cross leaves out the upward ray",
      "cross",
      { tStyle: true },
      [rect(4, -1, 10, 1, 0), rect(4, -1, 10, 1, 90), rect(4, -1, 10, 1, 180)],
    ],
    [
      "a T-shaped cross turned 45 degrees keeps all rays",
      "cross",
      { tStyle: true, rays: 2, rotation: 45 },
      [rect(4, -1, 10, 1, 45), rect(4, -1, 10, 1, 225)],
    ],
    ["rays are rounded and at least 1", "cross", { rays: 0.2 }, [rect(4, -1, 10, 1, 0)]],
    ["a round dot is a disc", "dot", { round: true, thickness: 6 }, [{ t: "disc", x: 0, y: 0, r: 3 }]],
    ["a square dot turns with the layer", "dot", { thickness: 4, rotation: 30, rayOverrides: { "0": { hidden: true } } }, [rect(-2, -2, 2, 2, 30)]],
    ["a dot of thickness 0 draws nothing", "dot", { thickness: 0 }, []],
    [
      "dots sit at the gap; an extra below -length never brings them closer than gap - length",
      "dots",
      { rays: 2, gap: 8, length: 6, thickness: 2, rayOverrides: { "1": { extra: -100, color: "#00ff00" } } },
      [rect(7, -1, 9, 1, 0), rect(-3, -1, -1, 1, 0, "#00ff00")],
    ],
    [
      "round dots are discs; an extra moves a dot outward",
      "dots",
      { rays: 2, round: true, rotation: 90, rayOverrides: { "0": { extra: 3 } } },
      [{ t: "disc", x: 0, y: 11, r: 1 }, { t: "disc", x: 0, y: -8, r: 1 }],
    ],
    [
      "a circle with one ray and no segment gap is a full ring",
      "circle",
      { gap: 10, thickness: 1, rotation: 45, round: true },
      [{ t: "ring", r: 10, w: 1, a0: 0, a1: 360, round: false }],
    ],
    [
      "a segment gap of 40 on one ray leaves a 320-degree arc centred on the rotation",
      "circle",
      { segmentGap: 40, rotation: 90 },
      [{ t: "ring", r: 10, w: 1, a0: -70, a1: 250, round: false }],
    ],
    [
      "the segment gap never exceeds 360 / rays - 1",
      "circle",
      { rays: 4, segmentGap: 180, round: true },
      [0, 90, 180, 270].map((c) => ({ t: "ring", r: 10, w: 1, a0: c - 0.5, a1: c + 0.5, round: true })),
    ],
    [
      "circle segments ignore ray overrides",
      "circle",
      { rays: 2, rayOverrides: { "0": { hidden: true } } },
      [
        { t: "ring", r: 10, w: 1, a0: -90, a1: 90, round: false },
        { t: "ring", r: 10, w: 1, a0: 90, a1: 270, round: false },
      ],
    ],
    ["a circle without radius draws nothing", "circle", { gap: 0 }, []],
    [
      "arrows point in",
      "arrows",
      { rays: 1, length: 8, thickness: 6, gap: 10, rayOverrides: { "0": { color: "#0000ff" } } },
      [{ t: "poly", pts: [[10, 0], [18, -3], [18, 3]], color: "#0000ff" }],
    ],
    [
      "arrows point out, turned with their ray",
      "arrows",
      { rays: 1, direction: "out", rotation: 90 },
      [{ t: "poly", pts: [[0, 18], [3, 10], [-3, 10]] }],
    ],
    [
      "chevrons in have their apex at the gap",
      "chevrons",
      { rays: 1, length: 10, thickness: 2, gap: 10, round: true },
      [
        {
          t: "stroke",
          pts: [[10 + 10 * Math.cos((50 * Math.PI) / 180), -10 * Math.sin((50 * Math.PI) / 180)], [10, 0], [10 + 10 * Math.cos((50 * Math.PI) / 180), 10 * Math.sin((50 * Math.PI) / 180)]].map((p) => p.map((v) => Math.round(v * 1e6) / 1e6)),
          closed: false,
          width: 2,
          round: true,
        },
      ],
    ],
    [
      "chevrons out point away",
      "chevrons",
      { rays: 1, length: 10, gap: 10, direction: "out" },
      [
        {
          t: "stroke",
          pts: [[10, -7.660444], [16.427876, 0], [10, 7.660444]],
          closed: false,
          width: 2,
          round: false,
        },
      ],
    ],
    [
      "brackets are right angles with their corner at the gap",
      "brackets",
      { rays: 1, rotation: 0, length: Math.SQRT2 * 3, gap: 12 },
      [{ t: "stroke", pts: [[9, -3], [12, 0], [9, 3]], closed: false, width: 2, round: false }],
    ],
    [
      "a polygon's first vertex points up",
      "polygon",
      { sides: 4, gap: 8, thickness: 1 },
      [{ t: "stroke", pts: [[0, -8], [8, 0], [0, 8], [-8, 0]], closed: true, width: 1, round: false }],
    ],
    [
      "a filled polygon ignores its thickness",
      "polygon",
      { sides: 3.4, gap: 2, thickness: 0, filled: true },
      [{ t: "poly", pts: [[0, -2], [1.732051, 1], [-1.732051, 1]] }],
    ],
    ["an unfilled polygon of thickness 0 draws nothing", "polygon", { thickness: 0 }, []],
    ["a polygon of gap 0 draws nothing", "polygon", { gap: 0, filled: true }, []],
    ["a picture layer draws its picture", "image", { image: PICTURE }, [{ t: "image", src: PICTURE }]],
    ["a picture layer without a picture draws nothing", "image", {}, []],
  ])("%s", (_, kind, overrides, expected) => {
    expect(shapes(kind, overrides)).toEqual(expected);
  });

  it("keeps exact axis coordinates for dots on the vertical rays", () => {
    const [, down, , up] = layerPrimitives(newLayer("dots", { thickness: 1 })) as Extract<LayerPrimitive, { t: "rect" }>[];
    expect([down!.x0, down!.x1]).toEqual([-0.5, 0.5]);
    expect([up!.x0, up!.x1]).toEqual([-0.5, 0.5]);
  });
});

describe("layerExtent", () => {
  it.each<[string, LayerKind, Partial<CrosshairLayer>, number]>([
    ["cross: to the bar's far corner", "cross", { length: 6, gap: 4, thickness: 2, outline: { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 } }, Math.hypot(10, 1)],
    ["with the longest visible extra", "cross", { outline: { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 }, rayOverrides: { "0": { extra: 3 }, "1": { extra: 9, hidden: true }, "2": { extra: -4 } } }, Math.hypot(13, 1)],
    ["an outline with blur", "cross", { outline: { enabled: true, color: "#000000", opacity: 1, thickness: 2, blur: 1.5 } }, Math.hypot(10, 1) + 2 + 3],
    ["fill blur, layer scale and offset", "dot", { thickness: 4, scale: 2, x: 3, y: 4, fill: { color: "#ffffff", opacity: 1, blur: 1 } }, 2 * Math.SQRT2 * 2 + 1 + 2 + 5],
    ["dots", "dots", { gap: 8, thickness: 2 }, 10 + 1],
    ["circle", "circle", { gap: 10, thickness: 2 }, 11 + 1],
    ["chevrons", "chevrons", { gap: 10, length: 6, thickness: 2 }, 18 + 1],
    ["brackets", "brackets", { gap: 12, length: 6, thickness: 2, rayOverrides: { "0": { extra: 2 } } }, 22 + 1],
    ["polygon", "polygon", { gap: 8, thickness: 1 }, 9 + 1],
    ["arrows", "arrows", { gap: 10, length: 8, thickness: 6 }, Math.hypot(18, 3) + 1],
    ["a picture not loaded yet reaches 32", "image", { image: PICTURE }, 32],
  ])("%s", (_, kind, overrides, expected) => {
    expect(layerExtent(newLayer(kind, overrides))).toBeCloseTo(expected, 9);
  });

  it("measures a loaded picture by half its diagonal", () => {
    vi.mocked(pictureNaturalSize).mockReturnValueOnce({ w: 30, h: 40 });
    expect(layerExtent(newLayer("image", { image: PICTURE, scale: 0.5 }))).toBe(12.5);
  });
});

describe("crosshairExtent", () => {
  it("takes the largest visible layer times the crosshair scale", () => {
    const small = newLayer("dots", { gap: 8, thickness: 2, outline: { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 } });
    const hidden = newLayer("dots", { gap: 100, visible: false });
    expect(crosshairExtent([small, hidden])).toBe(10);
    expect(crosshairExtent([small, hidden], { scale: 2, opacity: 1, tint: "#ffffff", offsetX: 0, offsetY: 0, halfPixel: false })).toBe(20);
    expect(crosshairExtent([hidden])).toBe(0);
    expect(crosshairExtent([])).toBe(0);
  });
});
