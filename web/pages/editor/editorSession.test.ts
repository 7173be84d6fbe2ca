import { beforeEach, describe, expect, it } from "vitest";
import { libraryStore } from "../../app/library";
import { namedLayers, testCrosshair } from "./editorFixtures";
import { createEditorSession } from "./editorSession";

let clock = 0;
const session = () => createEditorSession("c1", () => clock);
const shown = () => libraryStore.get().crosshairs[0]!;

beforeEach(() => {
  clock = 100_000;
  libraryStore.set({
    loaded: true,
    crosshairs: [testCrosshair(namedLayers("a", "b"), { modified: 5 })],
    activeId: "c1",
    categories: [],
    seenBuiltins: [],
  });
});

describe("editor session", () => {
  it("makes one undo step of a whole drag, and undo brings back the earlier modified time", () => {
    const editor = session();
    const start = shown();
    editor.begin();
    for (let gap = 5; gap <= 40; gap++) {
      clock += 16;
      editor.patchLayer("a", { gap });
    }
    expect(shown().layers[0]!.gap).toBe(40);
    expect(shown().modified).not.toBe(5);
    expect(editor.history.get().past).toHaveLength(1);
    editor.undo();
    expect(shown()).toBe(start);
    expect(shown().modified).toBe(5);
    editor.redo();
    expect(shown().layers[0]!.gap).toBe(40);
  });

  it("merges two quick gestures and separates slower ones", () => {
    const editor = session();
    editor.begin();
    editor.patchLayer("a", { gap: 1 });
    clock += 400;
    editor.begin();
    editor.patchLayer("a", { gap: 2 });
    clock += 2000;
    editor.begin();
    editor.patchLayer("b", { gap: 3 });
    expect(editor.history.get().past).toHaveLength(2);
    editor.undo();
    editor.undo();
    expect(shown().layers.map((layer) => layer.gap)).toEqual([4, 4]);
  });

  it("keeps history memory to the changed records: unchanged layers are shared between steps", () => {
    const editor = session();
    for (let n = 0; n < 10; n++) {
      clock += 1000;
      editor.begin();
      editor.patchLayer("a", { gap: n });
    }
    const past = editor.history.get().past;
    expect(past.every((snapshot) => snapshot.layers[1] === past[0]!.layers[1])).toBe(true);
  });

  it("records no step for a gesture that changes nothing, and records its first actual change", () => {
    const editor = session();
    const start = shown();
    const color = start.layers[0]!.fill.color;
    // The colour the layer already has, chosen again.
    editor.begin();
    editor.patchLayer("a", (layer) => ({ ...layer, fill: { ...layer.fill, color } }));
    expect(editor.history.get().past).toEqual([]);
    expect(shown()).toBe(start);
    clock += 2000;
    editor.begin();
    editor.patchLayer("a", { gap: 4 });
    editor.patchLayer("a", { gap: 9 });
    expect(editor.history.get().past).toEqual([start]);
    editor.undo();
    expect(shown()).toBe(start);
    // An undone gesture owes no step to a later change.
    editor.begin();
    editor.undo();
    editor.patchLayer("b", { gap: 1 });
    expect(editor.history.get().past).toEqual([]);
  });

  it("removes the members a patch sets to undefined", () => {
    const editor = session();
    editor.patchLayer("a", { rayOverrides: { "0": { extra: 2 } } });
    editor.patchLayer("a", { rayOverrides: undefined, gap: 8 });
    expect(shown().layers[0]).not.toHaveProperty("rayOverrides");
    expect(shown().layers[0]!.gap).toBe(8);
  });

  it("does nothing once the crosshair is gone", () => {
    const editor = session();
    libraryStore.set((state) => ({ ...state, crosshairs: [] }));
    editor.begin();
    editor.patchLayer("a", { gap: 9 });
    editor.undo();
    expect(editor.history.get().past).toHaveLength(0);
    expect(libraryStore.get().crosshairs).toHaveLength(0);
  });
});
