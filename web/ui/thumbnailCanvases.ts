/*
 * The canvases that show still pictures of crosshairs, and the cache of drawn ones. A
 * drawn canvas is kept, bounded, and shown again as it is where the same record is shown
 * at the same size: a dialog opened again, a card scrolled back into view or a page
 * switched back to takes the canvases it had instead of making new ones. WebKit does not
 * count a canvas's native memory towards collecting garbage, so canvases made at every
 * opening pile up long after their pixels were let go.
 */
import { releaseCanvas } from "../model/canvasRelease";
import type { CrosshairAdjust, CrosshairLayer } from "../model/crosshair";
import { crosshairExtent } from "../model/geometry";
import { pictureUse } from "../model/pictures";
import { devicePixels, drawCrosshairStatic, prepareCanvas } from "../model/render";
import { bufferCentre, fittedZoom, LruCache } from "./previewMath";
import type { BoxSize } from "./visibility";

/** What one thumbnail shows. */
export interface ThumbnailInputs {
  readonly layers: readonly CrosshairLayer[];
  readonly adjust: CrosshairAdjust;
  readonly maxZoom: number;
  /**
   * Names what is drawn (a crosshair's id), so that a new version of it takes the place of
   * the old one's drawing; without it, drawings are known by the layers record itself.
   */
  readonly cacheKey?: string;
}

interface Drawn {
  readonly key: string;
  readonly layers: readonly CrosshairLayer[];
  readonly adjust: CrosshairAdjust;
  readonly image: HTMLCanvasElement;
}

/** About 20 MB of library-card thumbnails; the rest are drawn again when they come back. */
export const THUMBNAIL_CACHE_ENTRIES = 400;

/** The thumbnail showing each canvas; a cached canvas nobody shows may be shown by another. */
const shownBy = new WeakMap<HTMLCanvasElement, ThumbnailCanvas>();
/** The cache entry of each cached canvas. */
const cachedAs = new WeakMap<HTMLCanvasElement, Drawn>();

const drawings = new LruCache<string, Drawn>(THUMBNAIL_CACHE_ENTRIES, (drawn) => {
  cachedAs.delete(drawn.image);
  if (!shownBy.has(drawn.image)) releaseCanvas(drawn.image);
});

/** Records are replaced, never changed, so a record's identity names its contents. */
const recordNumbers = new WeakMap<object, number>();
let lastRecordNumber = 0;
function recordKey(record: object): string {
  let number = recordNumbers.get(record);
  if (number === undefined) recordNumbers.set(record, (number = ++lastRecordNumber));
  return `#${number}`;
}

/** How many drawings the cache holds now. */
export function cachedThumbnails(): number {
  return drawings.size;
}

/**
 * The canvas one thumbnail shows in its box: a cached drawing, or one of its own. Its
 * pictures are decoded at the size it draws them and held only until it has drawn them:
 * the canvas keeps what they look like.
 */
export class ThumbnailCanvas {
  private shown: HTMLCanvasElement | undefined;
  private readonly pictures = pictureUse(false);

  /** A picture it drew short has been decoded since: drawing again shows it. */
  get decodedSince(): boolean {
    return this.pictures.decodedSince;
  }

  /**
   * Shows the inputs in the box, drawn at the box's CSS size; false when the box has no
   * width yet. With `reuse` false (a picture in it has loaded since) it is drawn anew.
   */
  show(box: HTMLElement, size: BoxSize, inputs: ThumbnailInputs, reuse = true): boolean {
    if (size.width <= 0) return false;
    const { layers, adjust, maxZoom } = inputs;
    const { w, h, dpr } = devicePixels(size.width, size.height);
    const key = `${inputs.cacheKey ?? recordKey(layers)}|${w}x${h}|${dpr}|${maxZoom}`;
    const cached = reuse ? drawings.get(key) : undefined;
    if (cached && cached.layers === layers && cached.adjust === adjust) {
      if (cached.image === this.shown) return true;
      if (!shownBy.has(cached.image)) {
        this.put(box, cached.image);
        return true;
      }
      // Shown elsewhere at the same time: a copy of its pixels.
      const canvas = this.ownCanvas();
      prepareCanvas(canvas, size.width, size.height).ctx.drawImage(cached.image, 0, 0);
      this.put(box, canvas);
      return true;
    }
    const canvas = this.ownCanvas();
    const { ctx } = prepareCanvas(canvas, size.width, size.height);
    drawCrosshairStatic(ctx, layers, {
      zoom: fittedZoom(crosshairExtent(layers, adjust), w, h, dpr, maxZoom),
      ...bufferCentre(w, h),
      adjust: { ...adjust, offsetX: 0, offsetY: 0 },
      pictures: this.pictures,
    });
    // A drawing whose pictures are still being decoded is not worth keeping.
    if (!this.pictures.waiting) {
      this.pictures.letGo();
      const drawn = { key, layers, adjust, image: canvas };
      drawings.set(key, drawn);
      cachedAs.set(canvas, drawn);
    }
    this.put(box, canvas);
    return true;
  }

  /** Lets go of the pictures it waits for and takes the canvas out of its box. */
  letGo(): void {
    this.pictures.letGo();
    this.takeOut();
  }

  /** Takes the canvas out of its box: the cache keeps it, or its pixels go now. */
  private takeOut(): void {
    const canvas = this.shown;
    if (!canvas) return;
    this.shown = undefined;
    if (shownBy.get(canvas) === this) shownBy.delete(canvas);
    // Out of its box, so that a kept canvas does not hold on to a page that has gone.
    canvas.remove();
    if (!cachedAs.has(canvas)) releaseCanvas(canvas);
  }

  private put(box: HTMLElement, canvas: HTMLCanvasElement): void {
    if (this.shown !== canvas) this.takeOut();
    shownBy.set(canvas, this);
    this.shown = canvas;
    if (canvas.parentNode !== box) box.replaceChildren(canvas);
  }

  /** A canvas to draw into: the one shown, taken out of the cache, or a new one. */
  private ownCanvas(): HTMLCanvasElement {
    const canvas = this.shown;
    if (!canvas) return document.createElement("canvas");
    const drawn = cachedAs.get(canvas);
    if (drawn) {
      drawings.take(drawn.key);
      cachedAs.delete(canvas);
    }
    return canvas;
  }
}
