import { DEFAULT_ADJUST, newLayer, type Crosshair, type CrosshairLayer } from "../../model/crosshair";

/** A local crosshair with the given layers, for the editor's tests. */
export function testCrosshair(layers: readonly CrosshairLayer[], members: Partial<Crosshair> = {}): Crosshair {
  return {
    id: "c1",
    name: "Test",
    category: "Custom",
    favorite: false,
    author: "You",
    source: "local",
    created: 1,
    modified: 1,
    layers,
    adjust: DEFAULT_ADJUST,
    ...members,
  };
}

/** Layers of one kind named by their ids, top first. */
export function namedLayers(...ids: string[]): CrosshairLayer[] {
  return ids.map((id) => newLayer("cross", { id, name: id }));
}
