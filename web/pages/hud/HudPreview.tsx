import { useEffect, useRef, useState } from "react";
import { hudNeedsTick, hudShownText, type HudItem } from "../../model/hud";
import { drawHud } from "../../model/hudDraw";
import { onPictureCacheChange, picturesOf, pictureUse } from "../../model/pictures";
import { drawCrosshairStatic, prepareCanvas } from "../../model/render";
import { useStore } from "../../model/store";
import { useBackdropStyle, useReleaseOnUnmount } from "../../ui";
import { activeCrosshair, libraryStore } from "../../app/library";

const TICK_MS = 500;

/** The heads-up items around the active crosshair at the size the overlay draws them. */
export function HudPreview({ items }: { readonly items: readonly HudItem[] }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useReleaseOnUnmount(canvas);
  const crosshair = useStore(libraryStore, activeCrosshair);
  const backdrop = useBackdropStyle();
  // The crosshair's pictures, decoded at the size it draws them, held while it shows them.
  const [pictures] = useState(() => pictureUse(false));
  useEffect(() => () => pictures.letGo(), [pictures]);

  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    // What the items on the canvas say: a tick redraws only when that changes.
    let onCanvas: string | undefined;
    pictures.keepOnly(picturesOf(crosshair?.layers ?? []));
    const draw = () => {
      const width = element.clientWidth;
      if (width === 0) return;
      const { ctx, w, h } = prepareCanvas(element, width, element.clientHeight);
      const cx = Math.floor(w / 2);
      const cy = Math.floor(h / 2);
      if (crosshair) {
        drawCrosshairStatic(ctx, crosshair.layers, {
          zoom: 1,
          cx,
          cy,
          adjust: { ...crosshair.adjust, offsetX: 0, offsetY: 0 },
          pictures,
        });
      }
      const now = Date.now();
      drawHud(ctx, items, cx, cy, 1, now);
      onCanvas = hudShownText(items, now);
    };
    const tick = () => {
      if (hudShownText(items, Date.now()) !== onCanvas) draw();
    };
    draw();
    const resizes = typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(draw);
    resizes?.observe(element);
    const stopPictures = onPictureCacheChange(() => {
      if (pictures.decodedSince) draw();
    });
    const ticker = hudNeedsTick(items) ? setInterval(tick, TICK_MS) : undefined;
    return () => {
      resizes?.disconnect();
      stopPictures();
      if (ticker !== undefined) clearInterval(ticker);
    };
  }, [items, crosshair, pictures]);

  return (
    <div className="hud-preview" style={backdrop}>
      <canvas ref={canvas} className="hud-preview-canvas" aria-label="Preview of the on-screen extras" />
      <span className="hud-preview-label">Actual size</span>
    </div>
  );
}
