import { useEffect, useRef } from "react";
import { emitToQuiet, listenApp } from "../model/bridge";
import { onPictureCacheChange, pictureUse, type PictureUse } from "../model/pictures";
import { sizeCanvas } from "../model/render";
import { SpriteCache } from "../model/spriteCache";
import { pageStorage } from "../model/pageStorage";
import { readStoredPayload } from "./activePayload";
import { OVERLAY_CANVAS, repaintOverlayScene, type PaintedArea } from "./drawOverlay";
import { OVERLAY_READY_EVENT } from "./overlayEvents";
import { startOverlay, type OverlayHost } from "./overlayLoop";

function windowHost(canvas: HTMLCanvasElement, sprites: SpriteCache, pictures: PictureUse): OverlayHost {
  // What the last frame painted: the next clears only that and paints only its own.
  let painted: PaintedArea | undefined;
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
      return () => window.removeEventListener("resize", listener);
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
    const stop = startOverlay(windowHost(canvas.current, sprites, pictures));
    return () => {
      stop();
      document.removeEventListener("visibilitychange", freeWhenHidden);
      sprites.clear();
      pictures.letGo();
    };
  }, []);
  return <canvas ref={canvas} className="overlay-canvas" />;
}
