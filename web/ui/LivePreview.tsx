import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { AnimationPlayer } from "../model/animation";
import { DEFAULT_ADJUST, type Crosshair, type CrosshairLayer } from "../model/crosshair";
import { crosshairExtent } from "../model/geometry";
import { onPictureCacheChange, picturesOf, pictureUse } from "../model/pictures";
import { drawCrosshair, prepareCanvas } from "../model/render";
import { SpriteCache } from "../model/spriteCache";
import { bufferCentre, fittedZoom, frameStep } from "./previewMath";
import { useReleaseOnUnmount } from "./useReleaseOnUnmount";
import "./previews.css";

/** The simulated trigger state of a preview. */
export interface PreviewInput {
  readonly fire: boolean;
  readonly aim: boolean;
}

export interface LivePreviewProps {
  readonly crosshair?: Crosshair;
  /** The crosshair's layers unless stated. */
  readonly layers?: readonly CrosshairLayer[];
  /** While present, the triggers are held at these values. */
  readonly input?: PreviewInput;
  readonly className?: string;
  /** One crosshair unit to one device pixel, as the overlay draws it. */
  readonly pixelPerfect?: boolean;
}

const NO_LAYERS: readonly CrosshairLayer[] = [];
/** Fitted previews go up to this many CSS pixels per unit. */
const MAX_FIT_ZOOM = 6;

/**
 * An animated picture of a crosshair: its animations, rainbow colours and animated
 * pictures run, fitted to the box or at actual size. Frames are requested only while
 * something moves; a still crosshair is drawn once per change.
 */
export function LivePreview({
  crosshair,
  layers: givenLayers,
  input,
  className = "live-preview",
  pixelPerfect = false,
}: LivePreviewProps) {
  const layers = givenLayers ?? crosshair?.layers ?? NO_LAYERS;
  const adjust = crosshair?.adjust ?? DEFAULT_ADJUST;
  const canvas = useRef<HTMLCanvasElement>(null);
  useReleaseOnUnmount(canvas);
  // The player lives as long as its layers, adjustments and scale stay the same.
  const player = useMemo(() => new AnimationPlayer(layers), [layers, adjust, pixelPerfect]);
  const frames = useRef<{ pending: number | undefined; last: number | undefined }>({
    pending: undefined,
    last: undefined,
  });
  const draw = useRef<() => void>(() => {});
  // While one layer of many is edited (a drag in the editor), the others are copied from
  // sprites instead of drawn with their blur again on every change, as the overlay does.
  const [sprites] = useState(() => new SpriteCache());
  useEffect(() => () => sprites.clear(), [sprites]);
  // Its pictures are decoded at the size it draws them, for as long as it shows them.
  const [pictures] = useState(() => pictureUse(true));
  useEffect(() => () => pictures.letGo(), [pictures]);
  useEffect(() => pictures.keepOnly(picturesOf(layers)), [pictures, layers]);

  draw.current = () => {
    const element = canvas.current;
    if (!element || element.clientWidth <= 0) return;
    const { ctx, w, h, dpr } = prepareCanvas(element, element.clientWidth, element.clientHeight);
    const zoom = pixelPerfect ? 1 : fittedZoom(crosshairExtent(layers, adjust), w, h, dpr, MAX_FIT_ZOOM);
    drawCrosshair(ctx, player.pose(), {
      zoom,
      ...bufferCentre(w, h),
      adjust: { ...adjust, offsetX: 0, offsetY: 0 },
      pictures,
    }, sprites);
  };

  const request = useRef(() => {});
  request.current = () => {
    const state = frames.current;
    if (state.pending !== undefined) return;
    const frame = (now: number) => {
      state.pending = undefined;
      const moving = player.step(frameStep(now, state.last));
      draw.current();
      if (moving) {
        state.last = now;
        state.pending = requestAnimationFrame(frame);
      } else {
        state.last = undefined;
      }
    };
    state.pending = requestAnimationFrame(frame);
  };

  useEffect(
    () => () => {
      const state = frames.current;
      if (state.pending !== undefined) cancelAnimationFrame(state.pending);
      state.pending = undefined;
    },
    [],
  );

  // A new player starts a new run, so a still crosshair's preview never stays stale.
  useEffect(() => {
    const state = frames.current;
    if (state.pending !== undefined) cancelAnimationFrame(state.pending);
    state.pending = undefined;
    state.last = undefined;
    request.current();
  }, [player]);

  const fire = input?.fire;
  const aim = input?.aim;
  useEffect(() => {
    player.input("fire", fire ?? false);
    player.input("aim", aim ?? false);
    request.current();
  }, [player, fire, aim]);

  useLayoutEffect(() => {
    const element = canvas.current;
    if (!element || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(() => request.current());
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useEffect(
    () =>
      onPictureCacheChange(() => {
        if (pictures.decodedSince) request.current();
      }),
    [pictures],
  );

  return <canvas ref={canvas} className={className} />;
}
