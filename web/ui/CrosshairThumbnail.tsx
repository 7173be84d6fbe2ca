import { useEffect, useRef } from "react";
import { crosshairExtent } from "../model/geometry";
import { DEFAULT_ADJUST, type CrosshairAdjust, type CrosshairLayer } from "../model/crosshair";
import { onPictureCacheChange, pictureFrameAt } from "../model/pictures";
import { drawCrosshairStatic, prepareCanvas, releaseCanvas } from "../model/render";
import { bufferCentre, fittedZoom, LruCache } from "./previewMath";
import { useReleaseOnUnmount } from "./useReleaseOnUnmount";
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
   * Names what is drawn (a crosshair's id): a thumbnail with the same key, size, layers and
   * adjustments reuses the drawing instead of drawing again. A key keeps one drawing per
   * size, so a crosshair edited many times holds no drawings of its old versions.
   */
  readonly cacheKey?: string;
  /**
   * Drawn as soon as it is laid out instead of once it comes into view: for a list that
   * puts only the items near its view into the page, so that they show drawn as they
   * scroll into view.
   */
  readonly drawAtOnce?: boolean;
}

interface Drawn {
  readonly layers: readonly CrosshairLayer[];
  readonly adjust: CrosshairAdjust;
  readonly image: HTMLCanvasElement;
}

/** About 20 MB of library-card thumbnails; the rest are drawn again when they come back. */
const CACHE_ENTRIES = 400;
const drawings = new LruCache<string, Drawn>(CACHE_ENTRIES, ({ image }) => releaseCanvas(image));

function picturesReady(layers: readonly CrosshairLayer[]): boolean {
  return layers.every(
    (layer) => !layer.visible || layer.kind !== "image" || !layer.image || pictureFrameAt(layer.image) !== undefined,
  );
}

function copyOf(canvas: HTMLCanvasElement): HTMLCanvasElement | undefined {
  const copy = document.createElement("canvas");
  copy.width = canvas.width;
  copy.height = canvas.height;
  const ctx = copy.getContext("2d");
  if (!ctx) return undefined;
  ctx.drawImage(canvas, 0, 0);
  return copy;
}

/** Draws the still picture into a box of that CSS size; false when the box has no width yet. */
function drawThumbnail(
  canvas: HTMLCanvasElement,
  box: BoxSize,
  layers: readonly CrosshairLayer[],
  adjust: CrosshairAdjust,
  maxZoom: number,
  cacheKey: string | undefined,
  reuse: boolean,
): boolean {
  if (box.width <= 0) return false;
  const { ctx, w, h, dpr } = prepareCanvas(canvas, box.width, box.height);
  const key = cacheKey === undefined ? undefined : `${cacheKey}|${w}x${h}|${dpr}|${maxZoom}`;
  const cached = key === undefined || !reuse ? undefined : drawings.get(key);
  if (cached && cached.layers === layers && cached.adjust === adjust) {
    ctx.drawImage(cached.image, 0, 0);
    return true;
  }
  const zoom = fittedZoom(crosshairExtent(layers, adjust), w, h, dpr, maxZoom);
  drawCrosshairStatic(ctx, layers, {
    zoom,
    ...bufferCentre(w, h),
    adjust: { ...adjust, offsetX: 0, offsetY: 0 },
  });
  // A drawing whose pictures have not loaded yet is not worth keeping.
  if (key !== undefined && picturesReady(layers)) {
    const image = copyOf(canvas);
    if (image) drawings.set(key, { layers, adjust, image });
  }
  return true;
}

/**
 * A still picture of a crosshair or of a few layers, drawn once, when it first comes into
 * view, and again only for new inputs or when a picture in it finishes loading.
 */
export function CrosshairThumbnail({
  layers,
  adjust = DEFAULT_ADJUST,
  maxZoom = 3,
  className = "thumb",
  cacheKey,
  drawAtOnce = false,
}: CrosshairThumbnailProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useReleaseOnUnmount(canvas);

  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    let drawn: BoxSize | undefined;
    let stopWatching: (() => void) | undefined = watchVisibility(element, (visible, size) => {
      if (!visible || drawn) return;
      const box = size ?? { width: element.clientWidth, height: element.clientHeight };
      if (drawThumbnail(element, box, layers, adjust, maxZoom, cacheKey, true)) drawn = box;
      if (drawn) {
        stopWatching?.();
        stopWatching = undefined;
      }
    }, drawAtOnce);
    const stopPictures = onPictureCacheChange(() => {
      if (drawn) drawThumbnail(element, drawn, layers, adjust, maxZoom, cacheKey, false);
    });
    return () => {
      stopWatching?.();
      stopPictures();
    };
  }, [layers, adjust, maxZoom, cacheKey, drawAtOnce]);

  return <canvas ref={canvas} className={className} />;
}
