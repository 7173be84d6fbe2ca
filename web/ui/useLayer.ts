import { useEffect, useRef } from "react";
import { pushLayer, type Layer } from "./layers";

/**
 * Keeps a layer on the stack while the component is mounted. The callbacks may change
 * from render to render; the layer always calls the latest ones.
 */
export function useLayer(layer: Layer): void {
  const latest = useRef(layer);
  latest.current = layer;
  useEffect(
    () =>
      pushLayer({
        contains: (node) => latest.current.contains(node),
        onEscape: () => latest.current.onEscape(),
        onOutsidePress: (event) => latest.current.onOutsidePress(event),
        onWindowBlur: () => latest.current.onWindowBlur(),
        panel: () => latest.current.panel?.() ?? null,
      }),
    [],
  );
}
