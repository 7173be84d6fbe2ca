import { newId } from "../../model/bridge";
import { LAYER_KINDS, MAX_LAYERS, newLayer, type CrosshairLayer, type LayerKind } from "../../model/crosshair";
import { KIND_LABELS } from "../../model/labels";
import { cutText } from "../../model/valueRules";

/** The layer kinds of the "New layer" menu, in order: every kind. */
export const NEW_LAYER_KINDS: readonly LayerKind[] = LAYER_KINDS;

export const LAYER_NAME_LIMIT = 40;
export const DEFAULT_FILL = "#38f28b";
/** Said where a layer cannot be added because the crosshair is full. */
export const LAYERS_FULL = `A crosshair holds at most ${MAX_LAYERS} layers.`;

/** A layer list and the layer selected in it (positions are indices, 0 the top layer). */
export interface LayerStack {
  readonly layers: readonly CrosshairLayer[];
  readonly selectedId: string | null;
}

export function canAddLayer(layers: readonly CrosshairLayer[]): boolean {
  return layers.length < MAX_LAYERS;
}

/** Puts a layer directly above the selected one (on top without a selection) and selects it. */
export function insertLayer({ layers, selectedId }: LayerStack, layer: CrosshairLayer): LayerStack {
  const at = Math.max(0, layers.findIndex((other) => other.id === selectedId));
  return { layers: [...layers.slice(0, at), layer, ...layers.slice(at)], selectedId: layer.id };
}

/** A new layer of a kind, filled with the selected layer's colour, opaque and without glow. */
export function makeLayer(kind: LayerKind, selected: CrosshairLayer | undefined): CrosshairLayer {
  return newLayer(kind, { fill: { color: selected?.fill.color ?? DEFAULT_FILL, opacity: 1, blur: 0 } });
}

/** Removes a layer; the one now at its place, else the last, becomes selected. */
export function deleteLayer({ layers }: LayerStack, id: string): LayerStack {
  const index = layers.findIndex((layer) => layer.id === id);
  if (index < 0) return { layers, selectedId: layers[0]?.id ?? null };
  const rest = layers.filter((layer) => layer.id !== id);
  return { layers: rest, selectedId: (rest[index] ?? rest.at(-1))?.id ?? null };
}

/** A copy with a new id and " copy" after the name, directly above the original, selected. */
export function duplicateLayer(stack: LayerStack, id: string): LayerStack {
  const original = stack.layers.find((layer) => layer.id === id);
  if (!original) return stack;
  const copy: CrosshairLayer = { ...original, id: newId(), name: `${original.name} copy` };
  return insertLayer({ layers: stack.layers, selectedId: id }, copy);
}

/** Takes the layer out and puts it back at `to`, limited to the list. */
export function moveLayer(layers: readonly CrosshairLayer[], id: string, to: number): readonly CrosshairLayer[] {
  const index = layers.findIndex((layer) => layer.id === id);
  if (index < 0) return layers;
  const rest = layers.filter((layer) => layer.id !== id);
  const at = Math.min(rest.length, Math.max(0, to));
  if (at === index) return layers;
  return [...rest.slice(0, at), layers[index]!, ...rest.slice(at)];
}

/**
 * The layer as another kind: that kind's rays, length, thickness and gap, no ray overrides,
 * and the new kind's caption when it still carried the old kind's.
 */
export function changeKind(layer: CrosshairLayer, kind: LayerKind): CrosshairLayer {
  const fresh = newLayer(kind, { id: layer.id });
  const { rayOverrides: _dropped, ...rest } = layer;
  return {
    ...rest,
    kind,
    rays: fresh.rays,
    length: fresh.length,
    thickness: fresh.thickness,
    gap: fresh.gap,
    name: layer.name === KIND_LABELS[layer.kind] ? KIND_LABELS[kind] : layer.name,
  };
}

/** A typed layer name: trimmed and cut to the limit; empty keeps the old name. */
export function renamedLayer(oldName: string, typed: string): string {
  const name = cutText(typed.trim(), LAYER_NAME_LIMIT);
  return name === "" ? oldName : name;
}

/** The layer to select: the given one while it exists, else the top layer (none for an empty stack). */
export function effectiveSelection(layers: readonly CrosshairLayer[], selectedId: string | null): string | null {
  return layers.some((layer) => layer.id === selectedId) ? selectedId : (layers[0]?.id ?? null);
}
