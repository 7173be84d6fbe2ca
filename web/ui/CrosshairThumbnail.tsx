import { useEffect, useRef, useState } from "react";
import { DEFAULT_ADJUST, type CrosshairAdjust, type CrosshairLayer } from "../model/crosshair";
import { onPictureCacheChange } from "../model/pictures";
import { ThumbnailCanvas } from "./thumbnailCanvases";
import { watchVisibility, type BoxSize } from "./visibility";
import "./previews.css";

export interface CrosshairThumbnailProps {
  /** The layers to draw, not posed. */
  readonly layers: readonly CrosshairLayer[];
  readonly adjust?: CrosshairAdjust;
  /** The largest CSS pixels per unit; 3 unless stated. */
  readonly maxZoom?: number;
  readonly className?: string;
  /**
   * Names what is drawn (a crosshair's id): a key keeps one drawing per size, so a
   * crosshair edited many times holds no drawings of its old versions. Without it the
   * drawing is known by the layers record. A thumbnail of the same drawing, size, layers
   * and adjustments shows the drawing again instead of drawing anew.
   */
  readonly cacheKey?: string;
  /**
   * Drawn as soon as it is laid out instead of once it comes into view: for a list that
   * puts only the items near its view into the page, so that they show drawn as they
   * scroll into view.
   */
  readonly drawAtOnce?: boolean;
}

/**
 * A still picture of a crosshair or of a few layers, drawn once, when it first comes into
 * view, and again only for new inputs or when a picture it waited for has been decoded.
 */
export function CrosshairThumbnail({
  layers,
  adjust = DEFAULT_ADJUST,
  maxZoom = 3,
  className = "thumb",
  cacheKey,
  drawAtOnce = false,
}: CrosshairThumbnailProps) {
  const box = useRef<HTMLSpanElement>(null);
  const [canvas] = useState(() => new ThumbnailCanvas());
  useEffect(() => () => canvas.letGo(), [canvas]);

  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const inputs = { layers, adjust, maxZoom, cacheKey };
    let drawn: BoxSize | undefined;
    let stopWatching: (() => void) | undefined = watchVisibility(element, (visible, size) => {
      if (!visible || drawn) return;
      const measured = size ?? { width: element.clientWidth, height: element.clientHeight };
      if (canvas.show(element, measured, inputs)) drawn = measured;
      if (drawn) {
        stopWatching?.();
        stopWatching = undefined;
      }
    }, drawAtOnce);
    const stopPictures = onPictureCacheChange(() => {
      if (drawn && canvas.decodedSince) canvas.show(element, drawn, inputs, false);
    });
    return () => {
      stopWatching?.();
      stopPictures();
    };
  }, [canvas, layers, adjust, maxZoom, cacheKey, drawAtOnce]);

  return <span ref={box} className={className} />;
}
