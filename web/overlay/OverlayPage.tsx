import { useEffect, useRef } from "react";
import { emitToQuiet, invokeQuiet, listenApp } from "../model/bridge";
import { onPictureCacheChange, pictureUse, type PictureUse } from "../model/pictures";
import { sizeCanvas } from "../model/render";
import { SpriteCache } from "../model/spriteCache";
import { pageStorage } from "../model/pageStorage";
import { isRecord, member } from "../model/valueRules";
import { readStoredPayload } from "./activePayload";
import { OVERLAY_CANVAS, repaintOverlayScene, type PaintedArea } from "./drawOverlay";
import { drawnShape, EMPTY_SHAPE, makeShapeOpaque, ShapeFollower, type DrawnShape } from "./drawnShape";
import { OVERLAY_READY_EVENT, WINDOW_CUT_EVENT } from "./overlayEvents";
import { startOverlay, type OverlayHost } from "./overlayLoop";

/**
 * The shape of what the canvas shows, read only within the box its last frame painted;
 * the pixels it takes in are made opaque there.
 */
function cutCanvasShape(canvas: HTMLCanvasElement, painted: PaintedArea | undefined): DrawnShape {
  const ctx = canvas.getContext("2d", OVERLAY_CANVAS);
  if (!ctx || !painted) return EMPTY_SHAPE;
  const pixels = ctx.getImageData(painted.x, painted.y, painted.w, painted.h);
  const shape = drawnShape(pixels, painted.x, painted.y);
  if (makeShapeOpaque(pixels, shape, painted.x, painted.y)) ctx.putImageData(pixels, painted.x, painted.y);
  return shape;
}

/**
 * Follows whether the host cuts the window to what the page drew: asks once, then hears
 * each change; a change heard before the answer is newer than it. Each change has the
 * page draw its frame anew, opaque where cut, as it is otherwise. Returns what stops
 * following.
 */
function followWindowCut(shape: ShapeFollower, redraw: () => void): () => void {
  let heard = false;
  const cutNow = (cut: boolean) => {
    if (cut === shape.isCut) return;
    shape.setCut(cut);
    redraw();
  };
  const stop = listenApp(WINDOW_CUT_EVENT, (payload) => {
    const cut = isRecord(payload) ? member(payload, "cut") : undefined;
    if (typeof cut !== "boolean") return;
    heard = true;
    cutNow(cut);
  });
  void invokeQuiet("host.window.cut").then((cut) => {
    if (!heard && typeof cut === "boolean") cutNow(cut);
  });
  return stop;
}

function windowHost(
  canvas: HTMLCanvasElement,
  sprites: SpriteCache,
  pictures: PictureUse,
  shape: ShapeFollower,
): OverlayHost & { redraw(): void } {
  // What the last frame painted: the next clears only that and paints only its own.
  let painted: PaintedArea | undefined;
  // Those that draw the window anew.
  const redrawers = new Set<() => void>();
  // The scene's picture list is new only when a crosshair is published: what the page
  // holds changes then, and not at every frame of an animation.
  let picturesKept: readonly string[] | undefined;
  return {
    requestFrame: (callback) => window.requestAnimationFrame(callback),
    cancelFrame: (handle) => window.cancelAnimationFrame(handle),
    setInterval: (callback, ms) => window.setInterval(callback, ms),
    clearInterval: (handle) => window.clearInterval(handle),
    listen: listenApp,
    onResize(listener) {
      window.addEventListener("resize", listener);
      redrawers.add(listener);
      return () => {
        window.removeEventListener("resize", listener);
        redrawers.delete(listener);
      };
    },
    onPictureChange(listener) {
      return onPictureCacheChange(() => {
        if (pictures.decodedSince) listener();
      });
    },
    readStored: () => readStoredPayload(pageStorage()),
    emitReady: () => emitToQuiet("main", OVERLAY_READY_EVENT, null),
    draw(scene) {
      const { ctx, w, h, resized } = sizeCanvas(canvas, window.innerWidth, window.innerHeight, OVERLAY_CANVAS);
      if (scene.pictures && scene.pictures !== picturesKept) {
        pictures.keepOnly(scene.pictures);
        picturesKept = scene.pictures;
      }
      painted = repaintOverlayScene(ctx, w, h, scene, resized ? undefined : painted, sprites, pictures);
      shape.drew(() => cutCanvasShape(canvas, painted));
    },
    redraw() {
      for (const redraw of redrawers) redraw();
    },
  };
}

/** The overlay window: one full-window canvas with the published crosshair. */
export function OverlayPage() {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (!canvas.current) return undefined;
    const sprites = new SpriteCache();
    // The pictures of the crosshairs published, decoded at the size they are drawn.
    const pictures = pictureUse(true);
    // The window is hidden while no game is in front or the crosshair is switched off:
    // nothing shows, so its sprites go until frames are drawn again.
    const freeWhenHidden = () => {
      if (document.hidden) sprites.clear();
    };
    document.addEventListener("visibilitychange", freeWhenHidden);
    // Where nothing blends the window with the game, it shows only what the page drew.
    const shape = new ShapeFollower({
      send: (rects) => void invokeQuiet("host.window.cut_to", { rects }),
      // After the frame's own callbacks: a drawing of that frame comes first.
      afterNextFrame: (callback) => void window.requestAnimationFrame(() => window.setTimeout(callback)),
    });
    const host = windowHost(canvas.current, sprites, pictures, shape);
    const stopCut = followWindowCut(shape, host.redraw);
    const stop = startOverlay(host);
    return () => {
      stop();
      stopCut();
      document.removeEventListener("visibilitychange", freeWhenHidden);
      sprites.clear();
      pictures.letGo();
    };
  }, []);
  return <canvas ref={canvas} className="overlay-canvas" />;
}
