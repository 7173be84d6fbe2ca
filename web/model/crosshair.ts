import { newId } from "./bridge";
import { KIND_LABELS } from "./labels";

/** Layers kept per crosshair. */
export const MAX_LAYERS = 24;
/** Keys kept per animation track. */
export const MAX_KEYS = 32;
/** Bound of length, gap, x, y and a ray's extra length. */
export const MAX_OFFSET = 250;
/** Longest accepted picture data URL, in UTF-16 code units. */
export const MAX_IMAGE_CHARS = 5_700_000;

export const LAYER_KINDS = [
  "cross",
  "dot",
  "circle",
  "arrows",
  "chevrons",
  "brackets",
  "dots",
  "polygon",
  "image",
] as const;
export type LayerKind = (typeof LAYER_KINDS)[number];

export const ANIM_PARAMS = [
  "length",
  "thickness",
  "gap",
  "rotation",
  "x",
  "y",
  "scale",
  "opacity",
] as const;
export type AnimParam = (typeof ANIM_PARAMS)[number];

export const CROSSHAIR_SOURCES = ["builtin", "local", "imported", "code", "ai"] as const;
export type CrosshairSource = (typeof CROSSHAIR_SOURCES)[number];

export const DIRECTIONS = ["in", "out"] as const;
export type Direction = (typeof DIRECTIONS)[number];

export const ANIM_TRIGGERS = ["fire", "aim", "autoplay"] as const;
export type AnimTrigger = (typeof ANIM_TRIGGERS)[number];

export const ANIM_ACTIVATIONS = ["hold", "press"] as const;
export type AnimActivation = (typeof ANIM_ACTIVATIONS)[number];

export const ANIM_ON_RELEASE = ["reverse", "reset", "finish"] as const;
export type AnimOnRelease = (typeof ANIM_ON_RELEASE)[number];

/** Key curves; "smooth" is the default and is never stored on a key. */
export const EASES = ["smooth", "linear", "in", "out", "step"] as const;
export type Ease = (typeof EASES)[number];

export interface CrosshairAdjust {
  readonly scale: number;
  readonly opacity: number;
  readonly tint: string;
  readonly offsetX: number;
  readonly offsetY: number;
  readonly halfPixel: boolean;
}

export interface LayerPaint {
  readonly color: string;
  readonly opacity: number;
  readonly blur: number;
}

export interface LayerOutline {
  readonly enabled: boolean;
  readonly color: string;
  readonly opacity: number;
  readonly thickness: number;
  readonly blur: number;
}

export interface RayOverride {
  readonly extra?: number;
  readonly color?: string;
  readonly hidden?: true;
}

/** Keyed by the ray index written in decimal, "0" to "23". */
export type RayOverrides = Readonly<Record<string, RayOverride>>;

export interface AnimationKey {
  readonly t: number;
  readonly v: number;
  readonly ease?: Exclude<Ease, "smooth">;
}

export interface AnimationTrack {
  readonly param: AnimParam;
  readonly keys: readonly AnimationKey[];
}

export interface LayerAnimation {
  readonly trigger: AnimTrigger;
  readonly activation: AnimActivation;
  readonly onRelease: AnimOnRelease;
  readonly loop: boolean;
  readonly duration: number;
  readonly tracks: readonly AnimationTrack[];
}

export interface CrosshairLayer {
  readonly id: string;
  readonly name: string;
  readonly kind: LayerKind;
  readonly visible: boolean;
  readonly rays: number;
  readonly length: number;
  readonly thickness: number;
  readonly gap: number;
  readonly rotation: number;
  readonly sides: number;
  readonly segmentGap: number;
  readonly direction: Direction;
  readonly round: boolean;
  readonly tStyle: boolean;
  readonly filled: boolean;
  readonly fill: LayerPaint;
  readonly outline: LayerOutline;
  readonly x: number;
  readonly y: number;
  readonly scale: number;
  readonly rainbow: number;
  readonly opacity: number;
  readonly locked: boolean;
  readonly rayOverrides?: RayOverrides;
  readonly image?: string;
  readonly anim?: LayerAnimation;
}

export interface Crosshair {
  readonly id: string;
  readonly name: string;
  readonly category: string;
  readonly favorite: boolean;
  readonly author: string;
  readonly source: CrosshairSource;
  readonly created: number;
  readonly modified: number;
  readonly layers: readonly CrosshairLayer[];
  readonly adjust: CrosshairAdjust;
}

export const DEFAULT_ADJUST: CrosshairAdjust = Object.freeze({
  scale: 1,
  opacity: 1,
  tint: "#ffffff",
  offsetX: 0,
  offsetY: 0,
  halfPixel: false,
});

const NO_OUTLINE: LayerOutline = Object.freeze({
  enabled: false,
  color: "#000000",
  opacity: 1,
  thickness: 1,
  blur: 0,
});

const BLACK_OUTLINE: LayerOutline = Object.freeze({ ...NO_OUTLINE, enabled: true });

const GREEN_FILL: LayerPaint = Object.freeze({ color: "#38f28b", opacity: 1, blur: 0 });

const KIND_DEFAULTS: Readonly<Record<LayerKind, Partial<CrosshairLayer>>> = {
  cross: {},
  dot: { thickness: 2, gap: 0, rays: 1 },
  circle: { gap: 10, thickness: 1, rays: 1, segmentGap: 0 },
  arrows: { length: 8, thickness: 6, gap: 10 },
  chevrons: { length: 6, thickness: 2, gap: 10 },
  brackets: { length: 6, thickness: 2, gap: 12, rotation: 45 },
  dots: { thickness: 2, gap: 8 },
  polygon: { gap: 8, thickness: 1, sides: 4, rays: 1 },
  image: { scale: 1, rays: 1, outline: NO_OUTLINE },
};

/**
 * A new layer of the kind with its defaults, then the overrides as given (shallow).
 * Not normalised: out-of-range overrides stay as they are.
 */
export function newLayer(kind: LayerKind, overrides: Partial<CrosshairLayer> = {}): CrosshairLayer {
  const layer: CrosshairLayer = {
    id: "",
    name: KIND_LABELS[kind],
    kind,
    visible: true,
    rays: 4,
    length: 6,
    thickness: 2,
    gap: 4,
    rotation: 0,
    sides: 4,
    segmentGap: 0,
    direction: "in",
    round: false,
    tStyle: false,
    filled: false,
    fill: GREEN_FILL,
    outline: BLACK_OUTLINE,
    x: 0,
    y: 0,
    scale: 1,
    rainbow: 0,
    opacity: 1,
    locked: false,
    ...KIND_DEFAULTS[kind],
    ...overrides,
  };
  return { ...layer, id: overrides.id ?? newId() };
}
