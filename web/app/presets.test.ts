import { describe, expect, it } from "vitest";
import type { Crosshair } from "../model/crosshair";
import { normaliseCrosshair } from "../model/normalise";
import { BLACK_OUTLINE, NO_OUTLINE, PRESET_CATEGORIES, buildBuiltinPresets } from "./presets";

const presets = buildBuiltinPresets();
const byNumber = (n: number): Crosshair => presets[n - 1]!;

function withoutLayerIds(crosshair: Crosshair) {
  return { ...crosshair, layers: crosshair.layers.map(({ id: _id, ...layer }) => layer) };
}

describe("buildBuiltinPresets", () => {
  it("makes 129 presets numbered in order, every category counted as listed", () => {
    expect(presets).toHaveLength(129);
    presets.forEach((preset, i) => {
      const n = i + 1;
      expect(preset.id).toBe(`builtin-${String(n).padStart(3, "0")}`);
      expect(preset.layers.map((l) => l.id)).toEqual(preset.layers.map((_, p) => `b${n}-${p}`));
      expect(preset).toMatchObject({ favorite: false, author: "Tarvex", source: "builtin", created: 0, modified: 0 });
    });
    const counts: Record<string, number> = {};
    for (const p of presets) counts[p.category] = (counts[p.category] ?? 0) + 1;
    expect(counts).toEqual({
      Cross: 23, "X-Cross": 4, "T-Shape": 3, "Cross-Dot": 8, Dot: 13, Circle: 10, Arrows: 7, Chevrons: 3,
      Brackets: 5, Shapes: 4, Animated: 10, Rainbow: 8, Minimal: 8, Scopes: 5, Combo: 12, Neon: 6,
    });
    expect(new Set(Object.keys(counts))).toEqual(new Set(PRESET_CATEGORIES));
  });

  it("gives equal lists on every call, as fresh records", () => {
    const again = buildBuiltinPresets();
    expect(again).toEqual(presets);
    expect(again[0]).not.toBe(presets[0]);
    expect(again[0]!.adjust).not.toBe(presets[0]!.adjust);
  });

  it.each([
    [1, "Green | Cross", "Cross"],
    [9, "Green-Thin | Cross", "Cross"],
    [16, "White-Bold | Cross", "Cross"],
    [23, "Inverse | Cross", "Cross"],
    [24, "Orange | X-Cross", "X-Cross"],
    [38, "Cyan-on-Black | Cross-Dot", "Cross-Dot"],
    [46, "Green-Square 2\u00d72 | Dot", "Dot"],
    [57, "Cyan | Split Ring", "Circle"],
    [76, "Angle | Brackets", "Brackets"],
    [81, "Recoil | Cross", "Animated"],
    [84, "Spin | X-Cross", "Animated"],
    [92, "Slow-Rainbow | Cross-Dot", "Rainbow"],
    [105, "Range | Scope", "Scopes"],
    [117, "Dotted | Combo", "Combo"],
    [122, "Neon-Violet | Neon", "Neon"],
    [123, "Neon-Ring | Neon", "Neon"],
    [124, "Breathing | Dot", "Animated"],
    [129, "Fade-In | Ring", "Animated"],
  ])("preset %i is %j in %j", (n, name, category) => {
    expect(byNumber(n)).toMatchObject({ name, category });
  });

  it("builds the preset cross and dot as listed", () => {
    const [dot, cross] = byNumber(31).layers;
    expect(dot).toMatchObject({
      kind: "dot", name: "Dot", thickness: 2, rays: 1, gap: 0, round: false,
      fill: { color: "#38f28b", opacity: 1, blur: 0 }, outline: BLACK_OUTLINE,
    });
    expect(cross).toMatchObject({
      kind: "cross", name: "Cross", rays: 4, length: 6, thickness: 2, gap: 4, rotation: 0,
      fill: { color: "#38f28b", opacity: 1, blur: 0 }, outline: BLACK_OUTLINE,
    });
  });

  it.each([
    [20, 0, { thickness: 1, length: 16, gap: 8, outline: NO_OUTLINE, fill: { color: "#ffffff", opacity: 0.85, blur: 0 } }],
    [22, 0, { outline: { enabled: true, color: "#22e3ff", opacity: 0.6, thickness: 1, blur: 2 } }],
    [51, 0, { thickness: 4, round: true, outline: { enabled: true, color: "#ff6fae", opacity: 0.5, thickness: 2, blur: 3 } }],
    [61, 2, { kind: "circle", name: "Outer", gap: 13, thickness: 1, rays: 8, segmentGap: 20 }],
    [68, 1, { kind: "arrows", direction: "out", gap: 8 }],
    [79, 0, { kind: "polygon", name: "Triangle", sides: 3, filled: true, rotation: 180 }],
    [101, 3, { kind: "dots", name: "Mils 3", gap: 60, round: true, thickness: 3, outline: NO_OUTLINE }],
    [104, 1, { fill: { color: "#ff3b4a", opacity: 0.9, blur: 0.5 }, segmentGap: 30 }],
    [105, 3, { kind: "cross", name: "Ticks 3", rays: 1, length: 1, rotation: 90, thickness: 2, gap: 26, outline: BLACK_OUTLINE }],
    [113, 1, { rotation: -90, thickness: 5 }],
    [123, 1, { fill: { color: "#ff6fae", opacity: 1, blur: 0 }, outline: { enabled: true, color: "#ff6fae", opacity: 0.7, thickness: 1.5, blur: 4 } }],
  ])("preset %i layer %i holds the listed members", (n, layer, members) => {
    expect(byNumber(n).layers[layer]).toMatchObject(members);
  });

  it("gives animations their listed members in the record's order", () => {
    const anim = byNumber(84).layers[1]!.anim!;
    expect(Object.keys(anim)).toEqual(["activation", "onRelease", "loop", "duration", "trigger", "tracks"]);
    expect(anim).toEqual({
      activation: "press", onRelease: "reset", loop: false, duration: 240, trigger: "fire",
      tracks: [{ param: "rotation", keys: [{ t: 0, v: 45 }, { t: 240, v: 135 }] }],
    });
    expect(byNumber(125).layers[1]!.anim!.tracks.map((t) => t.param)).toEqual(["gap", "length"]);
    expect(byNumber(124).layers).toHaveLength(1);
    expect(byNumber(124).layers[0]!.anim).toMatchObject({ trigger: "autoplay", loop: true, duration: 2000 });
    expect(byNumber(128).layers[0]!.anim).toMatchObject({ activation: "press", onRelease: "reverse", duration: 90 });
    const animated = presets.filter((p) => p.layers.some((l) => l.anim)).map((p) => p.id);
    expect(animated).toEqual(
      [81, 82, 83, 84, 124, 125, 126, 127, 128, 129].map((n) => `builtin-${String(n).padStart(3, "0")}`),
    );
  });

  it("passes the normaliser unchanged apart from the layer ids", () => {
    for (const preset of presets) {
      const normalised = normaliseCrosshair(preset);
      expect(normalised, preset.id).toBeDefined();
      expect(withoutLayerIds(normalised!), preset.id).toEqual(withoutLayerIds(preset));
    }
  });
});
