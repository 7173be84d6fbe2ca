import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MAX_IMAGE_CHARS, type Crosshair, type CrosshairLayer } from "./crosshair";
import {
  normaliseAnimation,
  normaliseCrosshair,
  normaliseLayer,
  normaliseRayOverrides,
} from "./normalise";

const NOW = Date.UTC(2024, 4, 1, 12, 0, 0);
const PNG = "data:image/png;base64,iVBORw0KGgo=";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
});

/** Normalises a single-layer value and returns the layer, which must survive. */
function layerOf(value: Record<string, unknown>): CrosshairLayer {
  const layer = normaliseLayer(value);
  expect(layer).toBeDefined();
  return layer!;
}

describe("normaliseCrosshair", () => {
  it("fills every default around one empty layer", () => {
    const crosshair = normaliseCrosshair({ layers: [{}] });
    expect(crosshair).toStrictEqual({
      id: expect.stringMatching(/^[0-9a-f]{16}$/),
      name: "Crosshair",
      category: "Custom",
      favorite: false,
      author: "Unknown",
      source: "local",
      created: NOW,
      modified: NOW,
      layers: [
        {
          id: expect.stringMatching(/^[0-9a-f]{16}$/),
          name: "Layer",
          kind: "cross",
          visible: true,
          rays: 4,
          length: 6,
          thickness: 2,
          gap: 4,
          rotation: 0,
          sides: 4,
          segmentGap: 0,
          direction: "in",
          round: false,
          tStyle: false,
          filled: false,
          fill: { color: "#38f28b", opacity: 1, blur: 0 },
          outline: { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 },
          x: 0,
          y: 0,
          scale: 1,
          rainbow: 0,
          opacity: 1,
          locked: false,
        },
      ],
      adjust: { scale: 1, opacity: 1, tint: "#ffffff", offsetX: 0, offsetY: 0, halfPixel: false },
    });
    expect(Object.keys(crosshair!)).toEqual([
      "id",
      "name",
      "category",
      "favorite",
      "author",
      "source",
      "created",
      "modified",
      "layers",
      "adjust",
    ]);
  });

  it.each<[string, unknown]>([
    ["nothing", undefined],
    ["null", null],
    ["a number", 42],
    ["a string", "crosshair"],
    ["a list", [{}]],
    ["no layers", {}],
    ["layers not a list", { layers: { 0: {} } }],
    ["an empty layer list", { layers: [] }],
    ["a picture layer without a picture", { layers: [{ kind: "image" }] }],
    ["a picture layer with a bad picture", { layers: [{ kind: "image", image: "data:x" }] }],
    [
      "a picture layer with too long a picture",
      {
        layers: [
          { kind: "image", image: PNG + "A".repeat(MAX_IMAGE_CHARS - PNG.length + 1) },
        ],
      },
    ],
  ])("gives nothing for %s", (_, value) => {
    expect(normaliseCrosshair(value)).toBeUndefined();
  });

  it("looks at the first 24 layers only, even when all of them are dropped", () => {
    const bad = Array.from({ length: 24 }, () => ({ kind: "image" }));
    const good = Array.from({ length: 6 }, () => ({ kind: "dot" }));
    expect(normaliseCrosshair({ layers: [...bad, ...good] })).toBeUndefined();
  });

  it("keeps 24 of 30 layers in order and drops the unusable among them", () => {
    const layers = Array.from({ length: 30 }, (_, i) =>
      i === 3 ? { kind: "image", name: "dropped" } : { name: `L${i}` },
    );
    const names = normaliseCrosshair({ layers })!.layers.map((layer) => layer.name);
    expect(names).toEqual(
      Array.from({ length: 24 }, (_, i) => `L${i}`).filter((name) => name !== "L3"),
    );
  });

  it.each<[string, unknown, boolean]>([
    ["letters, digits and hyphens", "Abc-123-xyZ", true],
    ["a built-in id", "builtin-007", true],
    ["40 characters", "a".repeat(40), true],
    ["41 characters", "a".repeat(41), false],
    ["an underscore", "abc_def", false],
    ["a space", "abc def", false],
    ["empty", "", false],
    ["a number", 1234, false],
  ])("crosshair id with %s kept: %s", (_, id, kept) => {
    const result = normaliseCrosshair({ id, layers: [{}] })!;
    if (kept) expect(result.id).toBe(id);
    else expect(result.id).toMatch(/^[0-9a-f]{16}$/);
  });

  it.each<[string, Record<string, unknown>, Partial<Crosshair>]>([
    [
      "name cut to 60 then trimmed",
      { name: " ".repeat(20) + "n".repeat(50) },
      { name: "n".repeat(40) },
    ],
    ["name of spaces", { name: "   " }, { name: "Crosshair" }],
    ["category cut to 30", { category: " Tactical ".repeat(5) }, { category: "Tactical  Tactical  Tactical" }],
    ["author of spaces kept", { author: "   " }, { author: "   " }],
    ["author cut to 40, not trimmed", { author: " a".repeat(30) }, { author: " a".repeat(20) }],
    ["a known source", { source: "code" }, { source: "code" }],
    ["an unknown source", { source: "web" }, { source: "local" }],
    ["favorite as a string", { favorite: "true" }, { favorite: false }],
    ["times kept unrounded", { created: 12.5, modified: "100" }, { created: 12.5, modified: 100 }],
    ["times clamped", { created: -5, modified: 1e20 }, { created: 0, modified: 8.64e15 }],
    ["a bad time defaults to now", { created: "soon" }, { created: NOW, modified: NOW }],
  ])("%s", (_, members, expected) => {
    expect(normaliseCrosshair({ layers: [{}], ...members })).toMatchObject(expected);
  });

  it("lets the source override win", () => {
    expect(normaliseCrosshair({ source: "builtin", layers: [{}] }, "ai")!.source).toBe("ai");
  });

  it.each<[Record<string, unknown>, Record<string, unknown>]>([
    [{ offsetX: -2.5, offsetY: 5000 }, { offsetX: -2, offsetY: 2000 }],
    [{ offsetX: 2.5, offsetY: "-7.5" }, { offsetX: 3, offsetY: -7 }],
    [{ scale: 0.1, opacity: 2 }, { scale: 0.25, opacity: 1 }],
    [{ scale: 9, opacity: -1 }, { scale: 4, opacity: 0 }],
    [{ tint: "#ABCDEF", halfPixel: true }, { tint: "#abcdef", halfPixel: true }],
    [{ tint: "#abc", halfPixel: 1 }, { tint: "#ffffff", halfPixel: false }],
  ])("adjust %j", (adjust, expected) => {
    expect(normaliseCrosshair({ layers: [{}], adjust })!.adjust).toMatchObject(expected);
  });

  it("drops members it does not know, at every level", () => {
    const crosshair = normaliseCrosshair({
      extra: 1,
      layers: [{ extra: 1, fill: { extra: 1 }, outline: { extra: 1 } }],
      adjust: { extra: 1 },
    })!;
    const text = JSON.stringify(crosshair);
    expect(text).not.toContain("extra");
  });
});

describe("normaliseLayer", () => {
  it.each<[string, unknown, number]>([
    ["the string 4.5", "4.5", 5],
    ["0", 0, 1],
    ["an empty string", "", 1],
    ["letters", "four", 4],
    ["true", true, 4],
    ["99", 99, 24],
  ])("rays given as %s gives %d", (_, rays, expected) => {
    expect(layerOf({ rays }).rays).toBe(expected);
  });

  it.each<[string, number | string | boolean, number]>([
    ["length", 300, 250],
    ["thickness", 100, 64],
    ["gap", -1, 0],
    ["rotation", -400, -360],
    ["sides", 2.5, 3],
    ["sides", 12.6, 12],
    ["segmentGap", 200, 180],
    ["x", -300, -250],
    ["y", "17.25", 17.25],
    ["scale", 0, 0.05],
    ["rainbow", 31, 30],
    ["opacity", "0.5", 0.5],
  ])("%s %j gives %d", (key, value, expected) => {
    expect(layerOf({ [key]: value })[key as keyof CrosshairLayer]).toBe(expected);
  });

  it.each<[string, unknown, boolean]>([
    ["a string", "false", true],
    ["false", false, false],
    ["0", 0, true],
  ])("visible given as %s is %s", (_, visible, expected) => {
    expect(layerOf({ visible }).visible).toBe(expected);
  });

  it("reads fill and outline records and their colours", () => {
    const layer = layerOf({
      fill: { color: "#FF00AA", opacity: 3, blur: 25 },
      outline: { enabled: true, color: "#123", thickness: 20, blur: -1 },
    });
    expect(layer.fill).toEqual({ color: "#ff00aa", opacity: 1, blur: 20 });
    expect(layer.outline).toEqual({
      enabled: true,
      color: "#000000",
      opacity: 1,
      thickness: 16,
      blur: 0,
    });
    expect(layerOf({ fill: [1], outline: "thin" }).outline.enabled).toBe(false);
  });

  it("renews the id and keeps the kind, direction and name rules", () => {
    const layer = layerOf({ id: "abc", kind: "arrows", direction: "out", name: "\tA\nB" });
    expect(layer.id).not.toBe("abc");
    expect(layer).toMatchObject({ kind: "arrows", direction: "out", name: "AB" });
    expect(layerOf({ kind: "star", direction: "up", name: "" })).toMatchObject({
      kind: "cross",
      direction: "in",
      name: "Layer",
    });
  });

  it("carries a picture on any kind and drops a bad one", () => {
    expect(layerOf({ kind: "dot", image: PNG }).image).toBe(PNG);
    expect(layerOf({ kind: "image", image: PNG }).image).toBe(PNG);
    expect("image" in layerOf({ kind: "dot", image: "nope" })).toBe(false);
    expect(normaliseLayer({ kind: "image", image: "nope" })).toBeUndefined();
  });

  it("leaves optional members out rather than empty", () => {
    const layer = layerOf({ rayOverrides: {}, anim: null, image: null });
    expect(Object.keys(layer)).not.toContain("rayOverrides");
    expect(Object.keys(layer)).not.toContain("anim");
    expect(Object.keys(layer)).not.toContain("image");
  });

  it("puts the optional members after the others in a fixed order", () => {
    const layer = layerOf({
      anim: {},
      image: PNG,
      rayOverrides: { 0: { hidden: true } },
    });
    expect(Object.keys(layer).slice(-4)).toEqual(["locked", "rayOverrides", "image", "anim"]);
  });
});

describe("normaliseRayOverrides", () => {
  it.each<[string, unknown, unknown]>([
    ["nothing", undefined, undefined],
    ["a number", 3, undefined],
    ["an empty entry", { 3: {} }, undefined],
    ["a ray beyond 23", { 30: { hidden: true } }, undefined],
    ["a negative ray", { "-1": { hidden: true } }, undefined],
    ["a fractional ray", { "1.5": { hidden: true } }, undefined],
    ["a null extra", { 2: { extra: null } }, { 2: { extra: 0 } }],
    ["a clamped extra", { 2: { extra: "-900" } }, { 2: { extra: -250 } }],
    ["hidden only when true", { 1: { hidden: "yes" }, 2: { hidden: true } }, { 2: { hidden: true } }],
    ["a colour lower-cased", { 0: { color: "#AABBCC" } }, { 0: { color: "#aabbcc" } }],
    ["a bad colour dropped", { 0: { color: "red", extra: 1 } }, { 0: { extra: 1 } }],
    ["keys by string conversion", { " 4 ": { hidden: true }, "0x5": { hidden: true } }, { 4: { hidden: true }, 5: { hidden: true } }],
    ["a list's positions", [{ hidden: true }, null, { extra: 2 }], { 0: { hidden: true }, 2: { extra: 2 } }],
    ["the later key naming a ray wins", { 7: { extra: 1 }, "07": { extra: 2 } }, { 7: { extra: 2 } }],
    ["an empty later entry replaces nothing", { 7: { extra: 1 }, "07": {} }, { 7: { extra: 1 } }],
  ])("%s", (_, value, expected) => {
    expect(normaliseRayOverrides(value)).toStrictEqual(expected);
  });

  it("looks at the first 24 keys only", () => {
    const value: Record<string, unknown> = {};
    for (let i = 0; i < 24; i++) value[`junk${i}`] = { hidden: true };
    value["5"] = { hidden: true };
    // Integer keys enumerate first, so ray 5 is among the first 24.
    expect(normaliseRayOverrides(value)).toStrictEqual({ 5: { hidden: true } });
    const late = Object.fromEntries([
      ...Array.from({ length: 24 }, (_, i) => [`junk${i}`, {}]),
      ["x", { hidden: true }],
    ]);
    expect(normaliseRayOverrides({ ...late, " 3": { hidden: true } })).toBeUndefined();
  });

  it("writes the rays in ascending order", () => {
    const result = normaliseRayOverrides({ " 9": { hidden: true }, 2: { hidden: true } });
    expect(Object.keys(result!)).toEqual(["2", "9"]);
  });
});

describe("normaliseAnimation", () => {
  it.each<[string, unknown]>([
    ["nothing", undefined],
    ["null", null],
    ["a string", "fire"],
    ["true", true],
  ])("gives nothing for %s", (_, value) => {
    expect(normaliseAnimation(value)).toBeUndefined();
  });

  it("reads a list as an animation with the defaults and no tracks", () => {
    expect(normaliseAnimation([{ param: "gap" }])).toStrictEqual({
      trigger: "fire",
      activation: "hold",
      onRelease: "reverse",
      loop: false,
      duration: 300,
      tracks: [],
    });
  });

  it("reads its members by their rules", () => {
    expect(
      normaliseAnimation({
        loop: true,
        duration: 5,
        onRelease: "finish",
        activation: "press",
        trigger: "autoplay",
      }),
    ).toStrictEqual({
      trigger: "autoplay",
      activation: "press",
      onRelease: "finish",
      loop: true,
      duration: 16,
      tracks: [],
    });
    expect(normaliseAnimation({ duration: 20000, loop: "yes" })).toMatchObject({
      duration: 10000,
      loop: false,
    });
  });

  it("keeps the first track of each parameter; an unknown one reads as gap", () => {
    const anim = normaliseAnimation({
      tracks: [
        { param: "wobble", keys: [{ v: 1 }] },
        { param: "gap", keys: [{ v: 2 }] },
        { param: "x", keys: "none" },
        "junk",
      ],
    })!;
    expect(anim.tracks).toStrictEqual([
      { param: "gap", keys: [{ t: 0, v: 1 }] },
      { param: "x", keys: [] },
    ]);
  });

  it("looks at the first 8 tracks only", () => {
    const tracks = [
      ...Array.from({ length: 8 }, () => ({ param: "gap" })),
      { param: "length" },
    ];
    expect(normaliseAnimation({ tracks })!.tracks.map((t) => t.param)).toEqual(["gap"]);
  });

  it("sorts keys by time, stably, after clamping to the duration", () => {
    const anim = normaliseAnimation({
      duration: 300,
      tracks: [
        {
          param: "gap",
          keys: [
            { t: 500, v: 1 },
            { t: 100, v: 2 },
            { t: "100", v: 3, ease: "step" },
          ],
        },
      ],
    })!;
    expect(anim.tracks[0]!.keys).toStrictEqual([
      { t: 100, v: 2 },
      { t: 100, v: 3, ease: "step" },
      { t: 300, v: 1 },
    ]);
  });

  it.each<[string, unknown, number]>([
    ["length", 400, 250],
    ["thickness", 70, 64],
    ["rotation", -5000, -3600],
    ["rotation", 720, 720],
    ["x", -251, -250],
    ["scale", 0.01, 0.05],
    ["scale", undefined, 0],
    ["scale", "big", 0],
    ["opacity", 1.5, 1],
  ])("a %s key of %j holds %d", (param, v, expected) => {
    const anim = normaliseAnimation({ tracks: [{ param, keys: [{ t: 0, v }] }] })!;
    expect(anim.tracks[0]!.keys[0]!.v).toBe(expected);
  });

  it.each<[unknown, Record<string, unknown>]>([
    ["smooth", { t: 0, v: 0 }],
    ["linear", { t: 0, v: 0, ease: "linear" }],
    ["in", { t: 0, v: 0, ease: "in" }],
    ["out", { t: 0, v: 0, ease: "out" }],
    ["bounce", { t: 0, v: 0 }],
  ])("a key with ease %j", (ease, expected) => {
    const anim = normaliseAnimation({ tracks: [{ keys: [{ ease }] }] })!;
    expect(anim.tracks[0]!.keys[0]).toStrictEqual(expected);
  });

  it("keeps 32 keys per track", () => {
    const keys = Array.from({ length: 40 }, (_, i) => ({ t: 39 - i, v: i }));
    const kept = normaliseAnimation({ duration: 1000, tracks: [{ keys }] })!.tracks[0]!.keys;
    expect(kept).toHaveLength(32);
    expect(kept[0]).toStrictEqual({ t: 8, v: 31 });
  });
});
