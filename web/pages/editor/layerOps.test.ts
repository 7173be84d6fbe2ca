import { describe, expect, it } from "vitest";
import { newLayer, type CrosshairLayer } from "../../model/crosshair";
import { FakeStorage } from "../../app/fakeDesktop";
import { namedLayers } from "./editorFixtures";
import { CLIPBOARD_KEY, copyLayer, readClipboardLayer } from "./layerClipboard";
import {
  canAddLayer,
  changeKind,
  deleteLayer,
  duplicateLayer,
  effectiveSelection,
  insertLayer,
  makeLayer,
  moveLayer,
  renamedLayer,
} from "./layerOps";

const ids = (layers: readonly CrosshairLayer[]) => layers.map((layer) => layer.id);

describe("layer operations", () => {
  it("inserts a new layer directly above the selected one, or on top", () => {
    const layers = namedLayers("a", "b", "c", "d");
    const cases: [string | null, string[]][] = [
      [null, ["n", "a", "b", "c", "d"]],
      ["c", ["a", "b", "n", "c", "d"]],
      ["gone", ["n", "a", "b", "c", "d"]],
    ];
    for (const [selectedId, order] of cases) {
      const stack = insertLayer({ layers, selectedId }, newLayer("dot", { id: "n" }));
      expect(ids(stack.layers), String(selectedId)).toEqual(order);
      expect(stack.selectedId).toBe("n");
    }
  });

  it("makes a new layer in the selected layer's colour, opaque and without glow", () => {
    const selected = newLayer("cross", { fill: { color: "#123456", opacity: 0.3, blur: 4 } });
    expect(makeLayer("circle", selected).fill).toEqual({ color: "#123456", opacity: 1, blur: 0 });
    expect(makeLayer("circle", undefined).fill).toEqual({ color: "#38f28b", opacity: 1, blur: 0 });
  });

  it("selects the layer now at the deleted one's place, else the last, else none", () => {
    const layers = namedLayers("a", "b", "c");
    const cases: [readonly CrosshairLayer[], string, string[], string | null][] = [
      [layers, "b", ["a", "c"], "c"],
      [layers, "c", ["a", "b"], "b"],
      [layers, "a", ["b", "c"], "b"],
      [namedLayers("only"), "only", [], null],
    ];
    for (const [list, id, left, selected] of cases) {
      const stack = deleteLayer({ layers: list, selectedId: id }, id);
      expect(ids(stack.layers), id).toEqual(left);
      expect(stack.selectedId, id).toBe(selected);
    }
  });

  it("duplicates a layer directly above itself with a new id", () => {
    const layers = namedLayers("a", "b");
    const stack = duplicateLayer({ layers, selectedId: "a" }, "b");
    expect(stack.layers).toHaveLength(3);
    const copy = stack.layers[1]!;
    expect(copy).toMatchObject({ name: "b copy", kind: "cross" });
    expect(copy.id).not.toBe("b");
    expect(stack.selectedId).toBe(copy.id);
    expect(stack.layers[2]).toBe(layers[1]);
  });

  it("moves a layer to a row, limited to the list", () => {
    const layers = namedLayers("a", "b", "c", "d");
    const cases: [string, number, string[]][] = [
      ["a", 2, ["b", "c", "a", "d"]], // the top row dropped on the third
      ["d", 1, ["a", "d", "b", "c"]], // the fourth dropped on the second
      ["b", -1, ["b", "a", "c", "d"]],
      ["b", 99, ["a", "c", "d", "b"]],
    ];
    for (const [id, to, order] of cases) expect(ids(moveLayer(layers, id, to)), `${id}→${to}`).toEqual(order);
    expect(moveLayer(layers, "b", 1)).toBe(layers);
  });

  it("changes kind with the new kind's sizes, renaming only a layer named after its kind", () => {
    const cross = newLayer("cross", {
      rotation: 33,
      x: 5,
      fill: { color: "#ff0000", opacity: 0.5, blur: 1 },
      rayOverrides: { "0": { extra: 3 } },
    });
    const circle = changeKind(cross, "circle");
    expect(circle).toMatchObject({ kind: "circle", name: "Circle", rays: 1, length: 6, thickness: 1, gap: 10 });
    expect(circle).toMatchObject({ id: cross.id, rotation: 33, x: 5, fill: cross.fill, outline: cross.outline });
    expect(circle).not.toHaveProperty("rayOverrides");
    expect(changeKind({ ...cross, name: "Top" }, "circle").name).toBe("Top");
  });

  it("renames to the trimmed text cut to 40 characters, keeping the old name for blank text", () => {
    expect(renamedLayer("Old", "  New  ")).toBe("New");
    expect(renamedLayer("Old", "   ")).toBe("Old");
    expect(renamedLayer("Old", "x".repeat(50))).toBe("x".repeat(40));
  });

  it("falls back to the top layer when the selection is gone", () => {
    const layers = namedLayers("a", "b");
    expect(effectiveSelection(layers, "b")).toBe("b");
    expect(effectiveSelection(layers, "gone")).toBe("a");
    expect(effectiveSelection([], "a")).toBeNull();
  });

  it("stops at 24 layers", () => {
    expect(canAddLayer(namedLayers(...Array.from({ length: 23 }, (_, n) => `l${n}`)))).toBe(true);
    expect(canAddLayer(namedLayers(...Array.from({ length: 24 }, (_, n) => `l${n}`)))).toBe(false);
  });
});

describe("layer clipboard", () => {
  it("pastes what was copied, normalised with a new id, pictures included", () => {
    const storage = new FakeStorage() as unknown as Storage;
    const picture = newLayer("image", { image: "data:image/png;base64,iVBORw0KGgo=", name: "Logo" });
    expect(copyLayer(storage, picture)).toBe(true);
    const pasted = readClipboardLayer(storage)!;
    expect(pasted).toMatchObject({ kind: "image", name: "Logo", image: picture.image });
    expect(pasted.id).not.toBe(picture.id);
  });

  it("pastes nothing from an empty, broken or invalid entry", () => {
    const cases: [string, string | null][] = [
      ["empty", null],
      ["not JSON", "{layer"],
      ["not a layer", "42"],
      ["a picture layer without a picture", JSON.stringify({ kind: "image" })],
    ];
    for (const [name, text] of cases) {
      const storage = new FakeStorage();
      if (text !== null) storage.items.set(CLIPBOARD_KEY, text);
      expect(readClipboardLayer(storage as unknown as Storage), name).toBeUndefined();
    }
    expect(readClipboardLayer(undefined)).toBeUndefined();
  });

  it("keeps the previous entry when storage refuses the copy", () => {
    const storage = new FakeStorage();
    copyLayer(storage as unknown as Storage, newLayer("dot", { name: "Kept" }));
    storage.failWrites = true;
    expect(copyLayer(storage as unknown as Storage, newLayer("cross", { name: "Big" }))).toBe(false);
    expect(readClipboardLayer(storage as unknown as Storage)?.name).toBe("Kept");
  });
});
