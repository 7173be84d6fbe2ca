import { libraryActions, libraryStore } from "../../app/library";
import type { Crosshair, CrosshairLayer } from "../../model/crosshair";
import { createStore, type Store } from "../../model/store";
import { EMPTY_HISTORY, recordStep, redoStep, undoStep, type EditHistory } from "./editHistory";

/** Members to merge into a layer (an undefined member removes it), or a change of the whole layer. */
export type LayerPatch = Partial<CrosshairLayer> | ((layer: CrosshairLayer) => CrosshairLayer);

export function patchedLayer(layer: CrosshairLayer, patch: LayerPatch): CrosshairLayer {
  if (typeof patch === "function") return patch(layer);
  const merged: Record<string, unknown> = { ...layer, ...patch };
  for (const key of Object.keys(patch)) if (merged[key] === undefined) delete merged[key];
  return merged as unknown as CrosshairLayer;
}

/**
 * Edits of one crosshair of the library with their undo history. Every edit goes straight
 * into the library store; undo and redo put whole earlier crosshairs back.
 */
export interface EditorSession {
  readonly id: string;
  readonly history: Store<EditHistory>;
  crosshair(): Crosshair | undefined;
  /** Records an undo step; call it once at the start of each change gesture. */
  begin(): void;
  /** Changes the crosshair without recording a step (inside a gesture). */
  change(change: (crosshair: Crosshair) => Crosshair): void;
  setLayers(layers: readonly CrosshairLayer[]): void;
  patchLayer(layerId: string, patch: LayerPatch): void;
  undo(): void;
  redo(): void;
}

export function createEditorSession(id: string, now: () => number = Date.now): EditorSession {
  const history = createStore<EditHistory>(EMPTY_HISTORY);
  const crosshair = () => libraryStore.get().crosshairs.find((entry) => entry.id === id);
  const change = (edit: (crosshair: Crosshair) => Crosshair) => {
    if (crosshair()) libraryActions.update(id, edit);
  };
  const move = (step: typeof undoStep) => {
    const shown = crosshair();
    const moved = shown && step(history.get(), shown);
    if (!moved) return;
    history.set(moved.history);
    libraryActions.replace(moved.crosshair);
  };
  return {
    id,
    history,
    crosshair,
    begin() {
      const current = crosshair();
      if (current) history.set(recordStep(history.get(), current, now()));
    },
    change,
    setLayers: (layers) => change((current) => ({ ...current, layers })),
    patchLayer: (layerId, patch) =>
      change((current) => ({
        ...current,
        layers: current.layers.map((layer) => (layer.id === layerId ? patchedLayer(layer, patch) : layer)),
      })),
    undo: () => move(undoStep),
    redo: () => move(redoStep),
  };
}
