/**
 * Runs in a page with the harness: built-in crosshairs with heads-up lines whose text
 * alone changes from frame to frame, each frame repainted over the one before as the
 * overlay does, against a full draw on a fresh canvas. Returns the faults: pixels that
 * differ, and frames that repainted the crosshair although only the text changed.
 */
export function compareHudRepaint(): string[] {
  const { animation, hud, overlay, presets, spriteCache } = window.tarvex;
  const size = 320;
  const canvas = () => {
    const surface = document.createElement("canvas");
    surface.width = surface.height = size;
    return surface.getContext("2d", overlay.OVERLAY_CANVAS)!;
  };
  const found: string[] = [];
  // A stopped timer shows the same text whenever it is drawn; the text grows and shrinks.
  const shown = [0, 9_000, 10_000, 600_000, 3_600_000, 59_000, 1_000];
  for (const { name, layers, adjust } of presets.buildBuiltinPresets().slice(0, 3)) {
    for (const side of ["below", "right"] as const) {
      const [fresh, repainted] = [canvas(), canvas()];
      const cleared: number[][] = [];
      const clear = repainted.clearRect.bind(repainted);
      repainted.clearRect = (x, y, w, h) => {
        cleared.push([x, y, w, h]);
        clear(x, y, w, h);
      };
      const target = { poses: new animation.AnimationPlayer(layers).pose(), adjust };
      const cache = new spriteCache.SpriteCache();
      let before: ReturnType<typeof overlay.repaintOverlayScene>;
      shown.forEach((elapsed, step) => {
        const items = [{ ...hud.newHudItem("timer", side), elapsed }, hud.newHudItem("text", side)];
        const scene = { target, hud: items, moveMode: false, moving: false, onlyHudChanged: step > 0 };
        fresh.clearRect(0, 0, size, size);
        overlay.drawOverlayScene(fresh, size, size, scene);
        cleared.length = 0;
        before = overlay.repaintOverlayScene(repainted, size, size, scene, before, cache);
        const centre = size / 2;
        if (step > 0 && cleared.some(([x, y, w, h]) => x! <= centre && y! <= centre && centre < x! + w! && centre < y! + h!)) {
          found.push(`${name} ${side} step ${step}: the crosshair was repainted`);
        }
        const a = fresh.getImageData(0, 0, size, size).data;
        const b = repainted.getImageData(0, 0, size, size).data;
        const differs = a.findIndex((value, i) => value !== b[i]);
        if (differs >= 0) found.push(`${name} ${side} step ${step}: pixel ${Math.floor(differs / 4)} differs`);
      });
    }
  }
  return found;
}
