/*
 * The undo history's memory: 500 edits (colour and gap changes, each its own step) of a
 * 24-layer crosshair with outlines and animations, the way the editor records them, and
 * for comparison the same history made of deep copies. Also the time to record a step.
 * Run: cd web && npx vitest bench --run pages/editor/editHistory.bench.ts
 */
import v8 from "node:v8";
import vm from "node:vm";
import { bench, describe } from "vitest";
import { libraryStore } from "../../app/library";
import { MAX_LAYERS, newLayer, type Crosshair } from "../../model/crosshair";
import { EMPTY_HISTORY, recordStep, type EditHistory } from "./editHistory";
import { testCrosshair } from "./editorFixtures";
import { createEditorSession } from "./editorSession";
import { ANIMATION_PRESETS } from "./timelineModel";

const EDITS = 500;

v8.setFlagsFromString("--expose-gc");
const collect = vm.runInNewContext("gc") as () => void;

function heapUsed(): number {
  collect();
  collect();
  return process.memoryUsage().heapUsed;
}

function startingCrosshair(): Crosshair {
  const layers = Array.from({ length: MAX_LAYERS }, (_, n) => {
    const layer = newLayer(n % 2 ? "cross" : "circle", { name: `Layer ${n + 1}`, gap: n });
    return { ...layer, anim: ANIMATION_PRESETS[n % ANIMATION_PRESETS.length]!.build(layer) };
  });
  return testCrosshair(layers);
}

function load(crosshair: Crosshair): void {
  libraryStore.set({ loaded: true, crosshairs: [crosshair], activeId: crosshair.id, categories: [], seenBuiltins: [] });
}

/** Makes the edits through an editor session (a step each, 1 s apart); returns the bytes its history holds. */
function sessionHistoryBytes(): { bytes: number; steps: number } {
  load(startingCrosshair());
  let clock = 0;
  const before = heapUsed();
  const session = createEditorSession("c1", () => clock);
  for (let edit = 0; edit < EDITS; edit++) {
    clock += 1000;
    session.begin();
    const layer = session.crosshair()!.layers[edit % MAX_LAYERS]!;
    session.patchLayer(
      layer.id,
      edit % 2 ? { gap: layer.gap + 1 } : { fill: { ...layer.fill, color: edit % 4 ? "#ff3b4a" : "#38f28b" } },
    );
  }
  // The library's current crosshair is not part of the history: put the start back.
  load(startingCrosshair());
  const bytes = heapUsed() - before;
  return { bytes, steps: session.history.get().past.length };
}

/** The same edits with every snapshot a deep copy. */
function deepCopyHistoryBytes(): number {
  let current = startingCrosshair();
  let history: EditHistory = EMPTY_HISTORY;
  const before = heapUsed();
  for (let edit = 0; edit < EDITS; edit++) {
    history = recordStep(history, structuredClone(current), (edit + 1) * 1000);
    current = {
      ...current,
      layers: current.layers.map((layer, n) => (n === edit % MAX_LAYERS ? { ...layer, gap: layer.gap + 1 } : layer)),
    };
  }
  const bytes = heapUsed() - before;
  if (history.past.length === 0) throw new Error("no history");
  return bytes;
}

const kib = (bytes: number) => `${(bytes / 1024).toFixed(0)} KiB`;
const kept = sessionHistoryBytes();
console.log(
  `undo history after ${EDITS} edits of a ${MAX_LAYERS}-layer crosshair (${kept.steps} steps kept): ` +
    `${kib(kept.bytes)} of heap (target under 5 MB); with deep copies: ${kib(deepCopyHistoryBytes())}`,
);

describe("undo history", () => {
  const crosshair = startingCrosshair();
  let history: EditHistory = EMPTY_HISTORY;
  let now = 0;
  bench("record a step of a 24-layer crosshair", () => {
    now += 1000;
    history = recordStep(history, crosshair, now);
  });
});
