import { useEffect, useState } from "react";
import type { CrosshairLayer } from "../../model/crosshair";
import { isAnimatedPicture, onPictureCacheChange } from "../../model/pictures";

const RAINBOW_TICK_MS = 33;

const moves = (layer: CrosshairLayer) =>
  layer.visible && (layer.rainbow > 0 || (layer.kind === "image" && isAnimatedPicture(layer.image)));

/**
 * The clock rainbows and animated pictures are posed at: it runs only while some visible
 * layer changes with it, and stands still otherwise.
 */
export function useRainbowClock(layers: readonly CrosshairLayer[]): number {
  const [clock, setClock] = useState(0);
  const running = layers.some(moves);
  useEffect(() => {
    if (!running) return;
    const start = performance.now();
    const timer = setInterval(() => setClock(performance.now() - start), RAINBOW_TICK_MS);
    return () => clearInterval(timer);
  }, [running]);
  return clock;
}

/** Draws the component again whenever a picture finishes loading (sizes, thumbnails). */
export function usePictureLoads(): void {
  const [, setLoads] = useState(0);
  useEffect(() => onPictureCacheChange(() => setLoads((count) => count + 1)), []);
}
