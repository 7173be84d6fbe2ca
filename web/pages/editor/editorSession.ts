import { libraryActions, libraryStore } from "../../app/library";
import type { Crosshair, CrosshairLayer } from "../../model/crosshair";
import { createStore, type Store } from "../../model/store";
import { sameData } from "../../model/valueRules";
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
  /**
   * Starts a change gesture; call it once at its start. The gesture's first actual change
   * records the undo step, so a gesture that changes nothing leaves no empty step.
   */
  begin(): void;
  /** Changes the crosshair, recording the step a begun gesture owes; a change to equal data does nothing. */
  change(change: (crosshair: Crosshair) => Crosshair): void;
  setLayers(layers: readonly CrosshairLayer[]): void;
  patchLayer(layerId: string, patch: LayerPatch): void;
  undo(): void;
  redo(): void;
}

export function createEditorSession(id: string, now: () => number = Date.now): EditorSession {
  const history = createStore<EditHistory>(EMPTY_HISTORY);
  const crosshair = () => libraryStore.get().crosshairs.find((entry) => entry.id === id);
  let stepOwed = false;
  const change = (edit: (crosshair: Crosshair) => Crosshair) => {
    const current = crosshair();
    if (!current) return;
    const next = edit(current);
    if (sameData(next, current)) return;
    if (stepOwed) {
      stepOwed = false;
      history.set(recordStep(history.get(), current, now()));
    }
    libraryActions.update(id, () => next);
  };
  const move = (step: typeof undoStep) => {
    stepOwed = false;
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
      stepOwed = true;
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
