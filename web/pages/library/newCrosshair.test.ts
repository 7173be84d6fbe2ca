import { describe, expect, it, vi } from "vitest";
import { buildBuiltinPresets } from "../../app/presets";
import { DEFAULT_ADJUST, type Crosshair } from "../../model/crosshair";
import * as pictures from "../../model/pictures";
import {
  copiedCrosshair,
  copyCandidates,
  COPY_LIST_LIMIT,
  NEW_CROSSHAIR_TEMPLATES,
  pictureCrosshair,
  templateCrosshair,
} from "./newCrosshair";

const template = (name: string) => NEW_CROSSHAIR_TEMPLATES.find((entry) => entry.name === name)!;

describe("templates", () => {
  it.each([
    ["Blank", "New crosshair", []],
    ["Cross", "My cross", ["cross"]],
    ["Cross + dot", "My cross + dot", ["dot", "cross"]],
    ["Dot", "My dot", ["dot"]],
    ["Ring", "My ring", ["dot", "circle"]],
    ["Scope", "My scope", ["dot", "cross", "circle"]],
    ["Arrows", "My arrows", ["dot", "arrows"]],
    ["Brackets", "My brackets", ["dot", "brackets"]],
  ])("%s starts %s with layers %j", (name, crosshairName, kinds) => {
    const made = templateCrosshair(template(name));
    expect(made.name).toBe(crosshairName);
    expect(made.layers.map((layer) => layer.kind)).toEqual(kinds);
    expect(made).toMatchObject({ category: "Custom", author: "You", source: "local", favorite: false });
    expect(made.created).toBe(made.modified);
    expect(made.adjust).toEqual(DEFAULT_ADJUST);
  });

  it("lists the eight in order", () => {
    expect(NEW_CROSSHAIR_TEMPLATES.map((entry) => entry.name)).toEqual([
      "Blank", "Cross", "Cross + dot", "Dot", "Ring", "Scope", "Arrows", "Brackets",
    ]);
  });

  it("gives every pick its own crosshair and layer ids", () => {
    const first = templateCrosshair(template("Scope"));
    const second = templateCrosshair(template("Scope"));
    expect(first.id).not.toBe(second.id);
    const ids = [...first.layers, ...second.layers].map((layer) => layer.id);
    expect(new Set(ids).size).toBe(6);
  });

  it("builds the members the table names", () => {
    const scope = templateCrosshair(template("Scope")).layers;
    expect(scope[1]).toMatchObject({ name: "Hairlines", gap: 14, length: 30, thickness: 1, fill: { color: "#ffffff" } });
    expect(scope[1]!.outline.enabled).toBe(false);
    expect(scope[2]).toMatchObject({ name: "Ring", gap: 46 });
    const arrows = templateCrosshair(template("Arrows")).layers[1];
    expect(arrows).toMatchObject({ gap: 6, length: 8, thickness: 6, fill: { color: "#ffe14a" } });
    expect(templateCrosshair(template("Brackets")).layers[1]).toMatchObject({ gap: 12, rotation: 45, name: "Brackets" });
  });
});

describe("a copy of a library crosshair", () => {
  it("keeps the layers, the animation, the category and adjustments of Recoil | Cross, as the user's own", () => {
    const recoil = buildBuiltinPresets().find((c) => c.name === "Recoil | Cross")!;
    const original: Crosshair = { ...recoil, favorite: true, adjust: { ...DEFAULT_ADJUST, scale: 2 } };
    const copy = copiedCrosshair(original);
    expect(copy).toMatchObject({
      name: "Recoil | Cross (copy)",
      category: "Animated",
      author: "You",
      source: "local",
      favorite: false,
      adjust: { scale: 2 },
    });
    expect(copy.layers.map((layer) => layer.anim)).toEqual(original.layers.map((layer) => layer.anim));
    expect(copy.layers.every((layer, index) => layer.id !== original.layers[index]!.id)).toBe(true);
    // A deep copy: the original's records are not shared.
    expect(copy.layers[0]!.fill).not.toBe(original.layers[0]!.fill);
  });

  it("searches names only, trimmed, and lists at most 60", () => {
    const library = Array.from({ length: 80 }, (_, n) => ({
      id: `${n}`,
      name: n % 2 ? `Cross ${n}` : `Dot ${n}`,
      category: "Cross",
    })) as unknown as Crosshair[];
    expect(copyCandidates(library, "   ")).toHaveLength(COPY_LIST_LIMIT);
    expect(copyCandidates(library, " CROSS ")).toHaveLength(40);
    expect(copyCandidates(library, "cross 1").map((c) => c.name)).toEqual(["Cross 1", "Cross 11", "Cross 13", "Cross 15", "Cross 17", "Cross 19"]);
  });
});

describe("a crosshair from a picture", () => {
  it.each([
    [{ w: 640, h: 320 }, 0.1],
    [{ w: 16, h: 16 }, 4],
  ])("fits %j to 64 pixels with scale %s", async (size, scale) => {
    vi.spyOn(pictures, "loadPictureSize").mockResolvedValueOnce(size);
    const made = await pictureCrosshair("data:image/png;base64,AAAA");
    expect(made.name).toBe("My picture");
    expect(made.layers).toHaveLength(1);
    expect(made.layers[0]).toMatchObject({ kind: "image", name: "Picture", image: "data:image/png;base64,AAAA", scale });
  });

  it("fails with the picture's own message", async () => {
    vi.spyOn(pictures, "loadPictureSize").mockRejectedValueOnce(new Error("That picture couldn't be opened."));
    await expect(pictureCrosshair("data:image/png;base64,AAAA")).rejects.toThrow("That picture couldn't be opened.");
  });
});

