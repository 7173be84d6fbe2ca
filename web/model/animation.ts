import type { AnimParam, AnimationTrack, CrosshairLayer, Ease } from "./crosshair";
import { normalAngle } from "./geometry";
import { isAnimatedPicture } from "./pictures";

/** A layer as it is drawn at one moment: animated values applied, plus the moment's extras. */
export interface LayerPose extends CrosshairLayer {
  /** Opacity multiplier from the layer's opacity track; 1 without one. */
  readonly alpha: number;
  /** The clock the pose was taken at (ms); picks the frame of an animated picture. */
  readonly clock: number;
  /** Rainbow hue shift in degrees, [0, 360); 0 without a rainbow. */
  readonly hue: number;
}

/** The play state of one animated layer. */
export interface LayerPlay {
  /** Milliseconds into the animation, 0..duration. */
  t: number;
  /** +1 forward, -1 backward, 0 at rest. */
  dir: 1 | -1 | 0;
  /** A hold animation released under "finish" that plays on to its end. */
  finishing: boolean;
}

/** The inputs that drive animation triggers. */
export type AnimInput = "fire" | "aim";

export function applyEase(x: number, ease: Ease | string = "smooth"): number {
  const v = Math.min(1, Math.max(0, x));
  switch (ease) {
    case "linear":
      return v;
    case "in":
      return v * v * v;
    case "out":
      return 1 - (1 - v) ** 3;
    case "step":
      return v < 1 ? 0 : 1;
    default:
      return v * v * (3 - 2 * v);
  }
}

/** The value of one track at t ms when the parameter's own value is `base`. */
export function trackValue(track: AnimationTrack, t: number, base: number): number {
  const keys = track.keys;
  const first = keys[0];
  if (first === undefined) return base;
  if (t <= first.t) {
    if (first.t <= 0) return first.v;
    return base + (first.v - base) * applyEase(t / first.t, first.ease);
  }
  for (let k = 1; k < keys.length; k++) {
    const key = keys[k]!;
    if (t > key.t) continue;
    const prev = keys[k - 1]!;
    const span = key.t - prev.t;
    if (span <= 0) return key.v;
    return prev.v + (key.v - prev.v) * applyEase((t - prev.t) / span, key.ease);
  }
  return keys[keys.length - 1]!.v;
}

/** The value a track animates from: the layer's own, and 1 for opacity. */
export function baseValue(layer: CrosshairLayer, param: AnimParam): number {
  // The opacity track drives a separate multiplier, never the layer's own opacity.
  return param === "opacity" ? 1 : layer[param];
}

/**
 * The layer at animation time t (absent: no track applies) and clock (ms).
 * The rainbow turns with the clock whatever t is.
 */
export function poseLayer(layer: CrosshairLayer, t: number | undefined, clock = 0): LayerPose {
  const hue = layer.rainbow > 0 ? normalAngle((clock / (layer.rainbow * 1000)) * 360) : 0;
  const pose: { -readonly [K in keyof LayerPose]: LayerPose[K] } = {
    ...layer,
    alpha: 1,
    clock,
    hue,
  };
  if (layer.anim === undefined || t === undefined) return pose;
  for (const track of layer.anim.tracks) {
    const value = trackValue(track, t, baseValue(layer, track.param));
    if (track.param === "opacity") pose.alpha = Math.min(1, Math.max(0, value));
    else pose[track.param] = value;
  }
  return pose;
}

/**
 * The play state of one crosshair's animated layers. It has no clock of its own:
 * callers feed inputs as they arrive, then `step` by the elapsed time, then `pose`.
 */
export class AnimationPlayer {
  /** The crosshair's layer list itself, not a copy. */
  layers: readonly CrosshairLayer[] = [];
  /** Play states by layer id, only for layers with an animation. */
  plays = new Map<string, LayerPlay>();
  /** The last reported state of each trigger. */
  readonly down: Record<AnimInput, boolean> = { fire: false, aim: false };
  /** Milliseconds; only grows, so rainbows and picture frames survive a new layer list. */
  clock = 0;

  constructor(layers: readonly CrosshairLayer[]) {
    this.reset(layers);
  }

  /** Takes a new layer list; keeps the clock and the held triggers. */
  reset(layers: readonly CrosshairLayer[]): void {
    this.layers = layers;
    this.plays = new Map();
    for (const layer of layers) {
      if (layer.anim === undefined) continue;
      this.plays.set(layer.id, {
        t: 0,
        dir: layer.anim.trigger === "autoplay" ? 1 : 0,
        finishing: false,
      });
    }
  }

  input(trigger: AnimInput, down: boolean): void {
    // Repeated reports of the same state neither restart nor release anything.
    if (this.down[trigger] === down) return;
    this.down[trigger] = down;
    for (const layer of this.layers) {
      const anim = layer.anim;
      const play = this.plays.get(layer.id);
      if (anim === undefined || play === undefined || anim.trigger !== trigger) continue;
      if (anim.activation === "press") {
        if (down) {
          play.t = 0;
          play.dir = 1;
        }
      } else if (down) {
        play.dir = 1;
        play.finishing = false;
      } else if (anim.onRelease === "reverse") {
        play.dir = -1;
      } else if (anim.onRelease === "reset") {
        play.t = 0;
        play.dir = 0;
      } else if (play.dir === 1) {
        play.finishing = true;
      } else {
        play.t = 0;
        play.dir = 0;
      }
    }
  }

  /** Advances by dt ms; true while the caller should keep producing frames. */
  step(dt: number): boolean {
    this.clock += dt;
    let needsFrames = this.layers.some(
      (layer) =>
        layer.visible &&
        (layer.rainbow > 0 ||
          (layer.kind === "image" && layer.image !== undefined && isAnimatedPicture(layer.image))),
    );
    for (const layer of this.layers) {
      const anim = layer.anim;
      const play = this.plays.get(layer.id);
      if (anim === undefined || play === undefined || play.dir === 0) continue;
      const duration = Math.max(1, anim.duration);
      play.t += dt * play.dir;
      if (play.dir === 1 && play.t >= duration) {
        const autoplay = anim.trigger === "autoplay";
        const continuing =
          autoplay ||
          (anim.activation === "hold" && this.down[anim.trigger as AnimInput] && !play.finishing);
        if (anim.loop && continuing) {
          play.t %= duration;
        } else if (anim.activation === "press" && !autoplay) {
          if (anim.onRelease === "reverse") {
            play.t = duration;
            play.dir = -1;
          } else {
            play.t = 0;
            play.dir = 0;
          }
        } else if (play.finishing) {
          play.t = 0;
          play.dir = 0;
          play.finishing = false;
        } else {
          play.t = duration;
          play.dir = 0;
        }
      } else if (play.dir === -1 && play.t <= 0) {
        play.t = 0;
        play.dir = 0;
      }
      if (play.dir !== 0) needsFrames = true;
    }
    return needsFrames;
  }

  time(layerId: string): number | undefined {
    return this.plays.get(layerId)?.t;
  }

  pose(): LayerPose[] {
    return this.layers.map((layer) => poseLayer(layer, this.time(layer.id), this.clock));
  }
}
