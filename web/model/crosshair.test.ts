import { describe, expect, it } from "vitest";
import { LAYER_KINDS, newLayer, type CrosshairLayer, type LayerKind } from "./crosshair";

const BLACK_OUTLINE = { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 0 };

describe("newLayer", () => {
  it("starts a cross from the base defaults", () => {
    const { id, ...rest } = newLayer("cross");
    expect(id).toMatch(/^[0-9a-f]{16}$/);
    expect(rest).toEqual({
      name: "Cross",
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
      outline: BLACK_OUTLINE,
      x: 0,
      y: 0,
      scale: 1,
      rainbow: 0,
      opacity: 1,
      locked: false,
    });
    expect(Object.keys(newLayer("cross"))[0]).toBe("id");
  });

  it.each<[LayerKind, Partial<CrosshairLayer>]>([
    ["dot", { name: "Dot", rays: 1, thickness: 2, gap: 0 }],
    ["circle", { name: "Circle", rays: 1, thickness: 1, gap: 10, segmentGap: 0 }],
    ["arrows", { name: "Arrows", rays: 4, length: 8, thickness: 6, gap: 10 }],
    ["chevrons", { name: "Chevrons", length: 6, thickness: 2, gap: 10 }],
    ["brackets", { name: "Brackets", length: 6, thickness: 2, gap: 12, rotation: 45 }],
    ["dots", { name: "Dots", rays: 4, thickness: 2, gap: 8 }],
    ["polygon", { name: "Polygon", rays: 1, thickness: 1, gap: 8, sides: 4 }],
    ["image", { name: "Picture", rays: 1, scale: 1, outline: { ...BLACK_OUTLINE, enabled: false } }],
  ])("gives a %s its own defaults", (kind, defaults) => {
    const layer = newLayer(kind);
    expect(layer).toMatchObject({ kind, outline: BLACK_OUTLINE, ...defaults });
  });

  it("applies overrides shallowly, keeps their values unchecked and appends new members", () => {
    const layer = newLayer("circle", {
      gap: 999,
      fill: { color: "#ff0000", opacity: 0.5, blur: 0 },
      image: "not checked",
      rayOverrides: { "1": { hidden: true } },
    });
    expect(layer.gap).toBe(999);
    expect(layer.fill).toEqual({ color: "#ff0000", opacity: 0.5, blur: 0 });
    expect(Object.keys(layer).slice(-2)).toEqual(["image", "rayOverrides"]);
  });

  it("takes the id from the overrides unless it is null", () => {
    expect(newLayer("dot", { id: "keep-me" }).id).toBe("keep-me");
    const id = newLayer("dot", { id: null as unknown as string }).id;
    expect(id).toMatch(/^[0-9a-f]{16}$/);
  });

  it("gives every layer a fresh id", () => {
    const ids = new Set(LAYER_KINDS.map((kind) => newLayer(kind).id));
    expect(ids.size).toBe(LAYER_KINDS.length);
  });
});
