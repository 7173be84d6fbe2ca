import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Crosshair } from "./crosshair";
import {
  CROSSHAIR_FORMAT,
  exportCrosshairText,
  importCrosshairText,
  NO_DRAWABLE_LAYERS,
  NOT_A_CROSSHAIR,
  NOT_JSON,
} from "./crosshairFile";
import { normaliseCrosshair } from "./normalise";

const NOW = Date.UTC(2024, 4, 1, 12, 0, 0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
});

function crosshair(value: Record<string, unknown>): Crosshair {
  const result = normaliseCrosshair(value);
  if (!result) throw new Error("fixture has no drawable layer");
  return result;
}

const ANIMATED = crosshair({
  id: "my-cross",
  name: "Snipér «1»",
  category: "Tactical",
  favorite: true,
  author: "You",
  source: "local",
  created: 1000,
  modified: 2000,
  layers: [
    {
      name: "Arms",
      rays: 4,
      rayOverrides: { 0: { extra: 5 }, 3: { color: "#ff0000", hidden: true } },
      anim: {
        trigger: "fire",
        loop: true,
        duration: 400,
        tracks: [
          {
            param: "gap",
            keys: Array.from({ length: 8 }, (_, i) => ({
              t: i * 50,
              v: i * 1.5,
              ...(i % 2 ? { ease: "linear" } : {}),
            })),
          },
        ],
      },
    },
    { kind: "dot", thickness: 0.05 },
  ],
  adjust: { scale: 1.5, tint: "#ABCDEF" },
});

describe("exportCrosshairText", () => {
  it("writes two-space JSON without the members that stay home", () => {
    const simple = crosshair({
      id: "abc",
      favorite: true,
      name: "Dot",
      created: 1714564800000,
      modified: 1714564800000,
      layers: [{ kind: "dot", thickness: 0.05, anim: { tracks: [] } }],
    });
    expect(exportCrosshairText(simple)).toBe(`{
  "format": "tarvex.crosshair",
  "version": 1,
  "crosshair": {
    "name": "Dot",
    "category": "Custom",
    "author": "Unknown",
    "created": 1714564800000,
    "modified": 1714564800000,
    "layers": [
      {
        "name": "Layer",
        "kind": "dot",
        "visible": true,
        "rays": 4,
        "length": 6,
        "thickness": 0.05,
        "gap": 4,
        "rotation": 0,
        "sides": 4,
        "segmentGap": 0,
        "direction": "in",
        "round": false,
        "tStyle": false,
        "filled": false,
        "fill": {
          "color": "#38f28b",
          "opacity": 1,
          "blur": 0
        },
        "outline": {
          "enabled": false,
          "color": "#000000",
          "opacity": 1,
          "thickness": 1,
          "blur": 0
        },
        "x": 0,
        "y": 0,
        "scale": 1,
        "rainbow": 0,
        "opacity": 1,
        "locked": false,
        "anim": {
          "trigger": "fire",
          "activation": "hold",
          "onRelease": "reverse",
          "loop": false,
          "duration": 300,
          "tracks": []
        }
      }
    ],
    "adjust": {
      "scale": 1,
      "opacity": 1,
      "tint": "#ffffff",
      "offsetX": 0,
      "offsetY": 0,
      "halfPixel": false
    }
  }
}`);
  });

  it("writes non-ASCII as it is and leaves out absent members", () => {
    const text = exportCrosshairText(ANIMATED);
    expect(text).toContain('"name": "Snipér «1»"');
    expect(text.match(/"anim"/g)).toHaveLength(1);
    expect(text).not.toMatch(/"id"|"favorite"|"source"|null/);
  });

  it("gives identical texts for crosshairs of the same content", () => {
    const raw = JSON.parse(JSON.stringify(ANIMATED));
    expect(exportCrosshairText(crosshair(raw))).toBe(exportCrosshairText(crosshair(raw)));
  });
});

describe("importCrosshairText", () => {
  it.each<[string, string | undefined, string]>([
    ["an empty text", "", NOT_JSON],
    ["a byte-order mark", '\ufeff{"format":"tarvex.crosshair"}', NOT_JSON],
    ["a trailing comma", '{"format":"tarvex.crosshair",}', NOT_JSON],
    ["a comment", '{"format":"tarvex.crosshair"} // x', NOT_JSON],
    ["single quotes", "{'format':'tarvex.crosshair'}", NOT_JSON],
    ["null", "null", NOT_A_CROSSHAIR],
    ["a missing text", undefined, NOT_A_CROSSHAIR],
    ["a number", "42", NOT_A_CROSSHAIR],
    ["a list", "[]", NOT_A_CROSSHAIR],
    ["a string", '"tarvex.crosshair"', NOT_A_CROSSHAIR],
    ["a tag in another case", '{"format":"Tarvex.Crosshair","crosshair":{"layers":[{}]}}', NOT_A_CROSSHAIR],
    ["a tag of another type", '{"format":["tarvex.crosshair"]}', NOT_A_CROSSHAIR],
    ["a tag given twice, the last wrong", '{"format":"tarvex.crosshair","format":"x"}', NOT_A_CROSSHAIR],
    ["no crosshair", '{"format":"tarvex.crosshair"}', NO_DRAWABLE_LAYERS],
    ["a crosshair that is a list", '{"format":"tarvex.crosshair","crosshair":[{}]}', NO_DRAWABLE_LAYERS],
    [
      "only a picture layer without a valid picture",
      '{"format":"tarvex.crosshair","crosshair":{"layers":[{"kind":"image","image":"data:image/bmp;base64,AA"}]}}',
      NO_DRAWABLE_LAYERS,
    ],
  ])("rejects %s", (_, text, message) => {
    expect(() => importCrosshairText(text, "imported")).toThrow(new Error(message));
  });

  it.each([
    ["without a version", ""],
    ["with version 2", '"version":2,'],
    ["with a version of another type", '"version":"one",'],
  ])("reads a document %s", (_, version) => {
    const text = `{"format":"${CROSSHAIR_FORMAT}",${version}"crosshair":{"name":"V","layers":[{}]}}`;
    expect(importCrosshairText(text, "code")).toMatchObject({ name: "V", source: "code" });
  });

  it("renews what belongs to the library and keeps the content", () => {
    vi.setSystemTime(NOW + 5000);
    const text = exportCrosshairText(ANIMATED);
    const back = importCrosshairText(text, "imported");
    expect(back.id).toMatch(/^[0-9a-f]{16}$/);
    expect(back).toMatchObject({
      favorite: false,
      source: "imported",
      created: NOW + 5000,
      modified: NOW + 5000,
      name: "Snipér «1»",
      category: "Tactical",
      author: "You",
    });
    const strip = (c: Crosshair) => ({
      ...c,
      id: "",
      favorite: false,
      source: "imported",
      created: 0,
      modified: 0,
      layers: c.layers.map((layer) => ({ ...layer, id: "" })),
    });
    expect(strip(back)).toStrictEqual(strip(ANIMATED));
    expect(back.layers[0]!.anim!.tracks[0]!.keys).toHaveLength(8);
    expect(back.layers[0]!.rayOverrides).toStrictEqual({
      0: { extra: 5 },
      3: { color: "#ff0000", hidden: true },
    });
    expect(back.layers.map((l) => l.id)).not.toEqual(ANIMATED.layers.map((l) => l.id));
    expect(exportCrosshairText({ ...back, created: 1000, modified: 2000 })).toBe(text);
  });

  it("drops unknown members of the document", () => {
    const text = JSON.stringify({
      format: CROSSHAIR_FORMAT,
      extra: true,
      crosshair: { layers: [{ kind: "dot", extra: 1 }], id: "kept-not", favorite: true },
    });
    const back = importCrosshairText(text, "imported");
    expect(back.id).not.toBe("kept-not");
    expect(back.favorite).toBe(false);
    expect(JSON.stringify(back)).not.toContain("extra");
  });
});
