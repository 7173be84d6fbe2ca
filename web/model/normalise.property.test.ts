import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { ANIM_PARAMS, LAYER_KINDS, type Crosshair } from "./crosshair";
import {
  normaliseAnimation,
  normaliseCrosshair,
  normaliseLayer,
  normaliseRayOverrides,
} from "./normalise";

// Values of every JSON type, mixed in wherever a member is expected.
const garbage = fc.jsonValue({ maxDepth: 2 });

const tricky = fc.constantFrom("", " ", "\u0000", "\n", "\ud83c", "\udfaf", "\u{1F3AF}", "é", "-");
const text = fc.oneof(
  fc.string({ unit: "binary", maxLength: 80 }),
  fc.string({ unit: tricky, maxLength: 70 }),
);
const number = fc.oneof(
  fc.double(),
  fc.integer({ min: -5000, max: 5000 }),
  fc.double().map(String),
  fc.constantFrom("", " 7 ", "0x1f", "0b101", "4.5", "-2.5", "Infinity", "1e400", "abc"),
);
const color = fc.oneof(
  fc.stringMatching(/^#[0-9a-fA-F]{6}$/),
  fc.constantFrom("#fff", "red", "#GGGGGG", "#a1b2c3 "),
);
const picture = fc.oneof(
  fc.stringMatching(/^[Dd][Aa][Tt][Aa]:image\/(png|gif|webp|jpeg);base64,[A-Za-z0-9+/=]{1,20}$/),
  fc.constantFrom("data:image/svg;base64,AAAA", "data:image/png;base64,"),
);
const bool = fc.oneof(fc.boolean(), fc.constantFrom("true", 0, 1));

function maybe<T>(value: fc.Arbitrary<T>): fc.Arbitrary<T | fc.JsonValue> {
  return fc.oneof({ weight: 4, arbitrary: value }, { weight: 1, arbitrary: garbage });
}

function partialRecord<T extends Record<string, fc.Arbitrary<unknown>>>(members: T) {
  return fc.record(members, { requiredKeys: [] });
}

const key = maybe(partialRecord({ t: number, v: number, ease: maybe(fc.constantFrom("smooth", "linear", "in", "out", "step")) }));
const track = maybe(
  partialRecord({
    param: maybe(fc.constantFrom(...ANIM_PARAMS)),
    keys: maybe(fc.array(key, { maxLength: 40 })),
  }),
);
const anim = maybe(
  partialRecord({
    trigger: maybe(fc.constantFrom("fire", "aim", "autoplay")),
    activation: maybe(fc.constantFrom("hold", "press")),
    onRelease: maybe(fc.constantFrom("reverse", "reset", "finish")),
    loop: bool,
    duration: number,
    tracks: maybe(fc.array(track, { maxLength: 10 })),
  }),
);
const rayKey = fc.oneof(fc.integer({ min: -2, max: 30 }).map(String), fc.constantFrom(" 3", "03", "0x4", "", "1.0"), fc.string({ maxLength: 3 }));
const override = maybe(partialRecord({ extra: maybe(number), color: maybe(color), hidden: bool }));
const rayOverrides = fc.oneof(
  fc.dictionary(rayKey, override, { maxKeys: 30 }),
  fc.array(override, { maxLength: 30 }),
  garbage,
);
const paint = maybe(partialRecord({ color: maybe(color), opacity: number, blur: number }));
const outline = maybe(
  partialRecord({ enabled: bool, color: maybe(color), opacity: number, thickness: number, blur: number }),
);
const layer = maybe(
  partialRecord({
    id: maybe(text),
    name: maybe(text),
    kind: maybe(fc.constantFrom(...LAYER_KINDS)),
    visible: bool,
    rays: number,
    length: number,
    thickness: number,
    gap: number,
    rotation: number,
    sides: number,
    segmentGap: number,
    direction: maybe(fc.constantFrom("in", "out")),
    round: bool,
    tStyle: bool,
    filled: bool,
    fill: paint,
    outline,
    x: number,
    y: number,
    scale: number,
    rainbow: number,
    opacity: number,
    locked: bool,
    rayOverrides,
    image: maybe(picture),
    anim,
    unknown: garbage,
  }),
);
const crosshair = maybe(
  partialRecord({
    id: maybe(fc.oneof(fc.stringMatching(/^[A-Za-z0-9-]{1,41}$/), text)),
    name: maybe(text),
    category: maybe(text),
    favorite: bool,
    author: maybe(text),
    source: maybe(fc.constantFrom("builtin", "local", "imported", "code", "ai")),
    created: number,
    modified: number,
    layers: maybe(fc.array(layer, { maxLength: 30 })),
    adjust: maybe(
      partialRecord({
        scale: number,
        opacity: number,
        tint: maybe(color),
        offsetX: number,
        offsetY: number,
        halfPixel: bool,
      }),
    ),
    unknown: garbage,
  }),
);

/** Layer ids are renewed by every normalisation; everything else must settle at once. */
function withoutLayerIds(value: Crosshair) {
  return { ...value, layers: value.layers.map(({ id: _id, ...rest }) => rest) };
}

/**
 * A missing scale key value reads as 0, below the scale range, and is only clamped
 * to 0.05 by the next reading: the one value that does not settle in one pass.
 */
function settled(value: Crosshair): Crosshair {
  return {
    ...value,
    layers: value.layers.map((layer) =>
      layer.anim
        ? {
            ...layer,
            anim: {
              ...layer.anim,
              tracks: layer.anim.tracks.map((track) =>
                track.param === "scale"
                  ? { ...track, keys: track.keys.map((k) => (k.v === 0 ? { ...k, v: 0.05 } : k)) }
                  : track,
              ),
            },
          }
        : layer,
    ),
  };
}

const NO_CONTROLS = /^[^\u0000-\u001f]*$/;

function expectValidShape(value: Crosshair): void {
  expect(value.layers.length).toBeGreaterThanOrEqual(1);
  expect(value.layers.length).toBeLessThanOrEqual(24);
  expect(value.name).toMatch(NO_CONTROLS);
  expect(value.name.length).toBeLessThanOrEqual(60);
  expect(value.name).toBe(value.name.trim());
  expect(value.category.length).toBeLessThanOrEqual(30);
  expect(value.author.length).toBeLessThanOrEqual(40);
  for (const layer of value.layers) {
    expect(layer.name).toMatch(NO_CONTROLS);
    expect(layer.name.length).toBeLessThanOrEqual(40);
    expect(Number.isInteger(layer.rays) && layer.rays >= 1 && layer.rays <= 24).toBe(true);
    if (layer.kind === "image") expect(layer.image).toBeDefined();
    for (const track of layer.anim?.tracks ?? []) {
      expect(track.keys.length).toBeLessThanOrEqual(32);
      const times = track.keys.map((k) => k.t);
      expect(times).toEqual([...times].sort((a, b) => a - b));
    }
  }
  // Plain JSON: no undefined members, no NaN, no -0, nothing that a save would change.
  expect(JSON.parse(JSON.stringify(value))).toStrictEqual(value);
}

describe("normalisers on any JSON value", () => {
  it("never throw, and the crosshair they give passes them again unchanged", () => {
    fc.assert(
      fc.property(crosshair, (value) => {
        const first = normaliseCrosshair(value);
        if (first === undefined) return;
        expectValidShape(first);
        const second = normaliseCrosshair(JSON.parse(JSON.stringify(first)));
        expect(second).toBeDefined();
        expect(second!.layers.every((l, i) => l.id !== first.layers[i]!.id)).toBe(true);
        expect(withoutLayerIds(second!)).toStrictEqual(withoutLayerIds(settled(first)));
      }),
      { numRuns: 400 },
    );
  });

  it("never throw on arbitrary JSON at any entry point", () => {
    fc.assert(
      fc.property(fc.jsonValue({ maxDepth: 4 }), (value) => {
        normaliseCrosshair(value);
        normaliseCrosshair({ layers: [value] });
        normaliseLayer(value);
        normaliseAnimation(value);
        normaliseAnimation({ tracks: [value, { keys: [value] }] });
        normaliseRayOverrides(value);
        normaliseRayOverrides({ 0: value });
      }),
      { numRuns: 300 },
    );
  });
});
