import { baseValue, trackValue } from "../../model/animation";
import {
  ANIM_PARAMS,
  type AnimationKey,
  type AnimationTrack,
  type AnimParam,
  type CrosshairLayer,
  type Ease,
  type LayerAnimation,
} from "../../model/crosshair";

export interface KeyframeRange {
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly unit: string;
  /** Shown value = stored value × display. */
  readonly display: number;
}

/** The editing range of a key's value per parameter. */
export const KEYFRAME_RANGES: Readonly<Record<AnimParam, KeyframeRange>> = {
  length: { min: 0, max: 120, step: 1, unit: "px", display: 1 },
  thickness: { min: 0, max: 32, step: 0.5, unit: "px", display: 1 },
  gap: { min: 0, max: 200, step: 1, unit: "px", display: 1 },
  rotation: { min: -360, max: 360, step: 1, unit: "°", display: 1 },
  x: { min: -120, max: 120, step: 1, unit: "px", display: 1 },
  y: { min: -120, max: 120, step: 1, unit: "px", display: 1 },
  scale: { min: 0.1, max: 4, step: 0.05, unit: "×", display: 1 },
  opacity: { min: 0, max: 1, step: 0.01, unit: "%", display: 100 },
};

export const defaultAnimation: LayerAnimation = Object.freeze({
  trigger: "fire",
  activation: "hold",
  onRelease: "reverse",
  loop: false,
  duration: 300,
  tracks: Object.freeze([]),
});

/** The curve into a key ("Getting here"); smooth is stored as no ease at all. */
export const EASE_OPTIONS: readonly { readonly value: Ease; readonly label: string }[] = [
  { value: "smooth", label: "Smooth" },
  { value: "linear", label: "Even" },
  { value: "in", label: "Speed up" },
  { value: "out", label: "Slow down" },
  { value: "step", label: "Jump" },
];

/** Length slider of the timeline (ms). */
export const LENGTH_RANGE = { min: 50, max: 3000, step: 10 } as const;

/** Playback and test length of a layer without an animation (ms). */
export const UNANIMATED_DURATION_MS = 300;
/** How long a test stays on after the key is let go, beyond the animation's length (ms). */
export const TEST_TAIL_MS = 120;

export const round2 = (value: number): number => Math.round(value * 100) / 100;

type Key = readonly [t: number, v: number, ease?: Exclude<Ease, "smooth">];

function track(param: AnimParam, ...keys: Key[]): AnimationTrack {
  return {
    param,
    keys: keys.map(([t, v, ease]) => (ease === undefined ? { t, v } : { t, v, ease })),
  };
}

function animation(
  trigger: LayerAnimation["trigger"],
  activation: LayerAnimation["activation"],
  loop: boolean,
  duration: number,
  ...tracks: AnimationTrack[]
): LayerAnimation {
  return { trigger, activation, onRelease: "reverse", loop, duration, tracks };
}

export interface AnimationPreset {
  readonly name: string;
  readonly description: string;
  /** The animation made from the layer's current values; not clamped (the normaliser does that). */
  readonly build: (layer: CrosshairLayer) => LayerAnimation;
}

export const ANIMATION_PRESETS: readonly AnimationPreset[] = [
  {
    name: "Recoil",
    description: "Gap opens on each shot",
    build: ({ gap }) => animation("fire", "press", false, 140, track("gap", [0, gap], [140, gap + 6, "out"])),
  },
  {
    name: "Spread",
    description: "Opens while you hold fire",
    build: ({ gap, length }) =>
      animation(
        "fire",
        "hold",
        false,
        220,
        track("gap", [0, gap], [220, gap + 8]),
        track("length", [0, length], [220, length + 2]),
      ),
  },
  {
    name: "Kick",
    description: "Jumps up a little on each shot",
    build: ({ y }) => animation("fire", "press", false, 110, track("y", [0, y], [110, y - 3, "out"])),
  },
  {
    name: "Shrink on aim",
    description: "Tightens while aiming",
    build: ({ scale }) => animation("aim", "hold", false, 200, track("scale", [0, scale], [200, round2(scale * 0.6)])),
  },
  {
    name: "Fade in on aim",
    description: "Appears while aiming",
    build: () => animation("aim", "hold", false, 160, track("opacity", [0, 0], [160, 1])),
  },
  {
    name: "Hide on aim",
    description: "Fades out while aiming",
    build: () => animation("aim", "hold", false, 120, track("opacity", [0, 1], [120, 0])),
  },
  {
    name: "Pulse",
    description: "Grows and shrinks, always",
    build: ({ scale }) =>
      animation("autoplay", "hold", true, 1200, track("scale", [0, scale], [600, round2(scale * 1.3)], [1200, scale])),
  },
  {
    name: "Breathe",
    description: "Slowly fades in and out",
    build: () => animation("autoplay", "hold", true, 2000, track("opacity", [0, 1], [1000, 0.35], [2000, 1])),
  },
  {
    name: "Spin",
    description: "Turns all the time",
    build: ({ rotation }) =>
      animation("autoplay", "hold", true, 3000, track("rotation", [0, rotation], [3000, rotation + 360, "linear"])),
  },
];

/** "From scratch": the default animation with one gap track. */
export function scratchAnimation(layer: CrosshairLayer): LayerAnimation {
  return { ...defaultAnimation, tracks: [track("gap", [0, layer.gap], [300, layer.gap + 6])] };
}

// ---- Length ---------------------------------------------------------------------------

/**
 * The animation at a new length. `origin` is the animation as it was when the length
 * gesture began: every step of the gesture scales from it, so dragging back and forth
 * ends exactly where it started instead of piling up rounding.
 */
export function withDuration(origin: LayerAnimation, duration: number): LayerAnimation {
  const ratio = duration / Math.max(1, origin.duration);
  return {
    ...origin,
    duration,
    tracks: origin.tracks.map((entry) => ({
      ...entry,
      keys: entry.keys.map((key) => ({ ...key, t: Math.round(key.t * ratio) })),
    })),
  };
}

/** The length of the selected layer's animation for playback and tests. */
export function playDuration(layer: CrosshairLayer | undefined): number {
  return layer?.anim?.duration ?? UNANIMATED_DURATION_MS;
}

// ---- Track area -----------------------------------------------------------------------

/** The time under a pointer at `x` over a track area from `left`, `width` wide. */
export function timeAtPointer(x: number, left: number, width: number, duration: number): number {
  if (width <= 0) return 0;
  return Math.round(Math.min(duration, Math.max(0, ((x - left) / width) * duration)));
}

export function rulerStep(duration: number): number {
  if (duration <= 400) return 50;
  if (duration <= 1000) return 100;
  if (duration <= 3000) return 250;
  return 500;
}

/** Ruler ticks: 0 and each multiple of the step not beyond the duration. */
export function rulerTicks(duration: number): number[] {
  const step = rulerStep(duration);
  const ticks: number[] = [];
  for (let t = 0; t <= duration; t += step) ticks.push(t);
  return ticks;
}

function replaceTrack(anim: LayerAnimation, index: number, keys: readonly AnimationKey[]): LayerAnimation {
  return { ...anim, tracks: anim.tracks.map((entry, n) => (n === index ? { ...entry, keys } : entry)) };
}

const byTime = (a: AnimationKey, b: AnimationKey) => a.t - b.t;

/**
 * A key at t on a track, valued as the track stands there (rounded to two decimals); a
 * key already at exactly t is replaced. Returns the animation and the new key's index.
 */
export function addKey(
  anim: LayerAnimation,
  trackIndex: number,
  t: number,
  layer: CrosshairLayer,
): { anim: LayerAnimation; index: number } {
  const entry = anim.tracks[trackIndex]!;
  const key: AnimationKey = { t, v: round2(trackValue(entry, t, baseValue(layer, entry.param))) };
  const keys = [...entry.keys.filter((other) => other.t !== t), key].sort(byTime);
  return { anim: replaceTrack(anim, trackIndex, keys), index: keys.indexOf(key) };
}

/** A key moved to t while it is dragged; it keeps its place in the list meanwhile. */
export function moveKey(anim: LayerAnimation, trackIndex: number, keyIndex: number, t: number): LayerAnimation {
  const keys = anim.tracks[trackIndex]!.keys;
  return replaceTrack(anim, trackIndex, keys.map((key, n) => (n === keyIndex ? { ...key, t } : key)));
}

/** The track sorted by time after a drag, and where the dragged key ended up (ties keep their order). */
export function settleKeys(
  anim: LayerAnimation,
  trackIndex: number,
  keyIndex: number,
): { anim: LayerAnimation; index: number } {
  const keys = anim.tracks[trackIndex]!.keys;
  const dragged = keys[keyIndex];
  const sorted = [...keys].sort(byTime);
  return { anim: replaceTrack(anim, trackIndex, sorted), index: dragged ? sorted.indexOf(dragged) : keyIndex };
}

export function changeKey(
  anim: LayerAnimation,
  trackIndex: number,
  keyIndex: number,
  change: { readonly v?: number; readonly ease?: Ease },
): LayerAnimation {
  const keys = anim.tracks[trackIndex]!.keys.map((key, n) => {
    if (n !== keyIndex) return key;
    const v = change.v ?? key.v;
    const ease = change.ease === undefined ? key.ease : change.ease;
    return ease === undefined || ease === "smooth" ? { t: key.t, v } : { t: key.t, v, ease };
  });
  return replaceTrack(anim, trackIndex, keys);
}

export function removeKey(anim: LayerAnimation, trackIndex: number, keyIndex: number): LayerAnimation {
  return replaceTrack(anim, trackIndex, anim.tracks[trackIndex]!.keys.filter((_, n) => n !== keyIndex));
}

export function removeTrack(anim: LayerAnimation, trackIndex: number): LayerAnimation {
  return { ...anim, tracks: anim.tracks.filter((_, n) => n !== trackIndex) };
}

/** The parameters that have no track yet, in the model's order. */
export function freeParams(anim: LayerAnimation): AnimParam[] {
  return ANIM_PARAMS.filter((param) => !anim.tracks.some((entry) => entry.param === param));
}

/** A new track holding the parameter's base value from start to end. */
export function addTrack(anim: LayerAnimation, param: AnimParam, layer: CrosshairLayer): LayerAnimation {
  const base = baseValue(layer, param);
  return { ...anim, tracks: [...anim.tracks, track(param, [0, base], [anim.duration, base])] };
}

/** A key's value as the user reads it: opacity in percent. */
export function shownKeyValue(param: AnimParam, value: number): number {
  return param === "opacity" ? Math.round(value * 100) : value;
}

export function keyTooltip(param: AnimParam, key: AnimationKey): string {
  return `${key.t} ms: ${shownKeyValue(param, key.v)}${KEYFRAME_RANGES[param].unit}`;
}

/** The release choice shown: press animations have no Finish and treat it as Jump back. */
export function shownOnRelease(anim: LayerAnimation): LayerAnimation["onRelease"] {
  return anim.activation === "press" && anim.onRelease === "finish" ? "reset" : anim.onRelease;
}

// ---- Playback -------------------------------------------------------------------------

/** The playhead after dt ms of playback, wrapping at the duration. */
export function advancePlayhead(time: number, dt: number, duration: number): number {
  return (time + dt) % Math.max(1, duration);
}
