import { AnimationPlayer, type AnimInput, type LayerPose } from "../model/animation";
import type { Crosshair, CrosshairAdjust, CrosshairLayer } from "../model/crosshair";
import { hudNeedsTick, hudShownText, type HudItem } from "../model/hud";
import { picturesOf } from "../model/pictures";
import { sameData } from "../model/valueRules";
import { parseActivePayload, type ActivePayload } from "./activePayload";
import { OVERLAY_EVENTS } from "./overlayEvents";

/** Longest step of a frame: a stalled page advances animations by no more. */
export const MAX_STEP_MS = 100;
/** The step of the first frame after an idle period. */
export const IDLE_STEP_MS = 16;
/** While animating, draws are at least this far apart in frame time. */
export const MIN_DRAW_INTERVAL_MS = 15;
/** How often the page looks at the time while heads-up items show it. */
export const HUD_TICK_MS = 500;

/** Everything one drawn frame shows. */
export interface OverlayScene {
  readonly target: { readonly poses: readonly LayerPose[]; readonly adjust: CrosshairAdjust } | undefined;
  readonly hud: readonly HudItem[];
  readonly moveMode: boolean;
  /** More frames follow this one: something moves. */
  readonly moving: boolean;
  /**
   * Only the heads-up text can differ from the frame drawn before (a tick of the clock
   * alone asked for this one): the rest of the picture stands as it was drawn.
   */
  readonly onlyHudChanged?: boolean;
  /**
   * The pictures of the crosshairs the payload may show, the main and the aim one: what
   * the page keeps decoded, either being a key press away.
   */
  readonly pictures?: readonly string[];
}

/** What the overlay page needs from its window; tests pass fakes. */
export interface OverlayHost {
  requestFrame(callback: (time: number) => void): number;
  cancelFrame(handle: number): void;
  setInterval(callback: () => void, ms: number): number;
  clearInterval(handle: number): void;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** The window was resized, or its frame must be drawn anew. */
  onResize(listener: () => void): () => void;
  onPictureChange(listener: () => void): () => void;
  /** The payload kept in page storage, undefined when there is none or it cannot be read. */
  readStored(): ActivePayload | undefined;
  emitReady(): void;
  draw(scene: OverlayScene): void;
}

/** Which crosshair shows, given the aim mode and whether the user aims. */
export function drawTarget(payload: ActivePayload | undefined, aiming: boolean): "main" | "aim" | undefined {
  if (!payload?.crosshair) return undefined;
  switch (payload.aimMode) {
    case "hide":
      // The game's own sight takes over.
      return aiming ? undefined : "main";
    case "showOnly":
      return aiming ? "main" : undefined;
    case "switch":
      return aiming && payload.aimCrosshair ? "aim" : "main";
    case "none":
      return "main";
  }
}

const layersOf = (payload: ActivePayload | undefined, which: "crosshair" | "aimCrosshair") =>
  payload?.[which]?.layers ?? [];

/** A layer's identifier is renewed by every normalisation, so it says nothing about the drawing. */
const drawnPart = (layer: CrosshairLayer) => ({ ...layer, id: "" });

/**
 * The same saved version of one crosshair drawing the same: every edit in the library
 * renews `modified`, but a crosshair can change under the same id and time (built-ins
 * restored after an update changed a preset).
 */
function sameDrawing(a: Crosshair | null | undefined, b: Crosshair | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  return (
    a.id === b.id &&
    a.modified === b.modified &&
    sameData(a.adjust, b.adjust) &&
    a.layers.length === b.layers.length &&
    a.layers.every((layer, index) => sameData(drawnPart(layer), drawnPart(b.layers[index]!)))
  );
}

/**
 * Runs the overlay page: follows the published payload and the hotkey events, and
 * steps and draws the crosshair in animation frames, requested only while something
 * moves. Events, timers and notices only change state and ask for a frame; all
 * stepping and drawing happens in the frame callback. A payload drawn as it arrives
 * would reach the screen no sooner: WebKitGTK shows what a canvas drew between frames
 * only with the next display frame, the one the requested frame runs in. Returns the
 * teardown.
 */
export function startOverlay(host: OverlayHost): () => void {
  let payload = host.readStored();
  const picturesOfPayload = () => picturesOf([...layersOf(payload, "crosshair"), ...layersOf(payload, "aimCrosshair")]);
  let pictures = picturesOfPayload();
  let aiming = false;
  let moveMode = false;
  const mainPlayer = new AnimationPlayer(layersOf(payload, "crosshair"));
  const aimPlayer = new AnimationPlayer(layersOf(payload, "aimCrosshair"));
  let pending: number | undefined;
  let lastStep: number | undefined;
  let lastDraw = Number.NEGATIVE_INFINITY;
  // What the heads-up items on the screen say, so that a tick of the clock redraws
  // only when their text changes (a clock's minute, a timer's second).
  let hudOnScreen: string | undefined;
  // Whether something besides the heads-up clock asked for the pending frame.
  let otherChange = false;

  const scene = (moving: boolean, onlyHudChanged: boolean): OverlayScene => {
    const which = drawTarget(payload, aiming);
    const crosshair = which === "aim" ? payload?.aimCrosshair : payload?.crosshair;
    const player = which === "aim" ? aimPlayer : mainPlayer;
    return {
      target: which && crosshair ? { poses: player.pose(), adjust: crosshair.adjust } : undefined,
      hud: payload?.hud ?? [],
      moveMode,
      moving,
      onlyHudChanged,
      pictures,
    };
  };

  const frame = (time: number) => {
    pending = undefined;
    const onlyHudChanged = !otherChange;
    otherChange = false;
    const dt = lastStep === undefined ? IDLE_STEP_MS : Math.min(MAX_STEP_MS, time - lastStep);
    lastStep = time;
    // Both players step, so a hidden crosshair shows its current pose when it shows again.
    const mainMoves = mainPlayer.step(dt);
    const aimMoves = aimPlayer.step(dt);
    const moving = mainMoves || aimMoves;
    // The final pose of an animation is always drawn.
    if (time - lastDraw >= MIN_DRAW_INTERVAL_MS || !moving) {
      lastDraw = time;
      const drawn = scene(moving, onlyHudChanged && !moving);
      hudOnScreen = hudShownText(drawn.hud, Date.now());
      host.draw(drawn);
    }
    if (moving) requestFrame();
    else lastStep = undefined;
  };

  function requestHudFrame() {
    if (pending === undefined) pending = host.requestFrame(frame);
  }

  function requestFrame() {
    otherChange = true;
    requestHudFrame();
  }

  const input = (trigger: AnimInput, down: boolean) => {
    mainPlayer.input(trigger, down);
    aimPlayer.input(trigger, down);
  };

  // Items that show the time change without any event; the timer runs only while one
  // shows, so a still crosshair costs nothing between events.
  let ticker: number | undefined;
  const hudTick = () => {
    if (payload && hudShownText(payload.hud, Date.now()) !== hudOnScreen) requestHudFrame();
  };
  function followHudClock() {
    const needed = payload !== undefined && hudNeedsTick(payload.hud);
    if (needed && ticker === undefined) {
      ticker = host.setInterval(hudTick, HUD_TICK_MS);
    } else if (!needed && ticker !== undefined) {
      host.clearInterval(ticker);
      ticker = undefined;
    }
  }

  const unsubscribe = [
    host.listen(OVERLAY_EVENTS.active, (value) => {
      const next = parseActivePayload(value);
      // Every change of the main window's stores republishes the whole payload: a
      // heads-up key or a nudge must not restart the animations of the crosshair shown.
      if (!sameDrawing(payload?.crosshair, next?.crosshair)) {
        mainPlayer.reset(layersOf(next, "crosshair"));
      }
      if (!sameDrawing(payload?.aimCrosshair, next?.aimCrosshair)) {
        aimPlayer.reset(layersOf(next, "aimCrosshair"));
      }
      payload = next;
      pictures = picturesOfPayload();
      followHudClock();
      requestFrame();
    }),
    host.listen(OVERLAY_EVENTS.fire, (value) => {
      input("fire", value === true);
      requestFrame();
    }),
    host.listen(OVERLAY_EVENTS.aim, (value) => {
      aiming = value === true;
      input("aim", aiming);
      requestFrame();
    }),
    host.listen(OVERLAY_EVENTS.moveMode, (value) => {
      moveMode = value === true;
      requestFrame();
    }),
    host.onResize(requestFrame),
    host.onPictureChange(requestFrame),
  ];
  followHudClock();

  requestFrame();
  host.emitReady();

  return () => {
    for (const stop of unsubscribe) stop();
    if (ticker !== undefined) host.clearInterval(ticker);
    if (pending !== undefined) host.cancelFrame(pending);
    pending = undefined;
  };
}
