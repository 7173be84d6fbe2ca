import { newId } from "./bridge";
import {
  ANIM_ACTIVATIONS,
  ANIM_ON_RELEASE,
  ANIM_PARAMS,
  ANIM_TRIGGERS,
  CROSSHAIR_SOURCES,
  DIRECTIONS,
  EASES,
  LAYER_KINDS,
  MAX_KEYS,
  MAX_LAYERS,
  MAX_OFFSET,
  type AnimParam,
  type AnimationKey,
  type AnimationTrack,
  type Crosshair,
  type CrosshairAdjust,
  type CrosshairLayer,
  type CrosshairSource,
  type LayerAnimation,
  type RayOverride,
  type RayOverrides,
} from "./crosshair";
import {
  member,
  readBoolean,
  readChoice,
  readColor,
  readNumber,
  readPicture,
  readRecord,
  readString,
  type NumberRange,
} from "./valueRules";

/** Rays, and so ray override indices, per layer. */
const MAX_RAYS = 24;

const CROSSHAIR_ID = /^[A-Za-z0-9-]{1,40}$/;

const OFFSET: NumberRange = { min: -MAX_OFFSET, max: MAX_OFFSET };
const DISTANCE: NumberRange = { min: 0, max: MAX_OFFSET };
const THICKNESS: NumberRange = { min: 0, max: 64 };
export const LAYER_SCALE: NumberRange = { min: 0.05, max: 8 };
const FRACTION: NumberRange = { min: 0, max: 1 };
const BLUR: NumberRange = { min: 0, max: 20 };
const TIME: NumberRange = { min: 0, max: 8.64e15 };
const WINDOW_OFFSET: NumberRange = { min: -2000, max: 2000, round: true };

/** Key values share the layer's ranges, except that rotation may wind several turns. */
const KEY_RANGES: Readonly<Record<AnimParam, NumberRange>> = {
  length: DISTANCE,
  thickness: THICKNESS,
  gap: DISTANCE,
  rotation: { min: -3600, max: 3600 },
  x: OFFSET,
  y: OFFSET,
  scale: LAYER_SCALE,
  opacity: FRACTION,
};

function isDefined<T>(value: T | undefined): value is T {
  return value !== undefined;
}

/**
 * The crosshair in `value`, repaired, or undefined when it has no drawable layer.
 * A given source override wins over the value's own source.
 */
export function normaliseCrosshair(
  value: unknown,
  sourceOverride?: CrosshairSource,
): Crosshair | undefined {
  const record = readRecord(value);
  const list = member(record, "layers");
  if (!Array.isArray(list)) return undefined;
  // Only the first entries are looked at, even when some of them are dropped.
  const layers = Array.from(list.slice(0, MAX_LAYERS), (entry) => normaliseLayer(entry)).filter(
    isDefined,
  );
  if (layers.length === 0) return undefined;
  const adjust = readRecord(member(record, "adjust"));
  const now = Date.now();
  const id = member(record, "id");
  return {
    id: typeof id === "string" && CROSSHAIR_ID.test(id) ? id : newId(),
    name: readString(member(record, "name"), "Crosshair", 60, true),
    category: readString(member(record, "category"), "Custom", 30, true),
    favorite: readBoolean(member(record, "favorite"), false),
    author: readString(member(record, "author"), "Unknown", 40),
    source: sourceOverride ?? readChoice(member(record, "source"), CROSSHAIR_SOURCES, "local"),
    created: readNumber(member(record, "created"), now, TIME),
    modified: readNumber(member(record, "modified"), now, TIME),
    layers,
    adjust: normaliseAdjust(adjust),
  };
}

function normaliseAdjust(adjust: object): CrosshairAdjust {
  return {
    scale: readNumber(member(adjust, "scale"), 1, { min: 0.25, max: 4 }),
    opacity: readNumber(member(adjust, "opacity"), 1, FRACTION),
    tint: readColor(member(adjust, "tint"), "#ffffff"),
    offsetX: readNumber(member(adjust, "offsetX"), 0, WINDOW_OFFSET),
    offsetY: readNumber(member(adjust, "offsetY"), 0, WINDOW_OFFSET),
    halfPixel: readBoolean(member(adjust, "halfPixel"), false),
  };
}

/** The layer in `value`, repaired with a new id, or undefined for a picture layer without a picture. */
export function normaliseLayer(value: unknown): CrosshairLayer | undefined {
  const record = readRecord(value);
  const kind = readChoice(member(record, "kind"), LAYER_KINDS, "cross");
  const fill = readRecord(member(record, "fill"));
  const outline = readRecord(member(record, "outline"));
  const image = readPicture(member(record, "image"));
  if (kind === "image" && image === undefined) return undefined;

  const number = (key: string, fallback: number, range: NumberRange) =>
    readNumber(member(record, key), fallback, range);
  const flag = (key: string, fallback: boolean) => readBoolean(member(record, key), fallback);

  const layer: CrosshairLayer = {
    id: newId(),
    name: readString(member(record, "name"), "Layer", 40),
    kind,
    visible: flag("visible", true),
    rays: number("rays", 4, { min: 1, max: MAX_RAYS, round: true }),
    length: number("length", 6, DISTANCE),
    thickness: number("thickness", 2, THICKNESS),
    gap: number("gap", 4, DISTANCE),
    rotation: number("rotation", 0, { min: -360, max: 360 }),
    sides: number("sides", 4, { min: 3, max: 12, round: true }),
    segmentGap: number("segmentGap", 0, { min: 0, max: 180 }),
    direction: readChoice(member(record, "direction"), DIRECTIONS, "in"),
    round: flag("round", false),
    tStyle: flag("tStyle", false),
    filled: flag("filled", false),
    fill: {
      color: readColor(member(fill, "color"), "#38f28b"),
      opacity: readNumber(member(fill, "opacity"), 1, FRACTION),
      blur: readNumber(member(fill, "blur"), 0, BLUR),
    },
    outline: {
      enabled: readBoolean(member(outline, "enabled"), false),
      color: readColor(member(outline, "color"), "#000000"),
      opacity: readNumber(member(outline, "opacity"), 1, FRACTION),
      thickness: readNumber(member(outline, "thickness"), 1, { min: 0, max: 16 }),
      blur: readNumber(member(outline, "blur"), 0, BLUR),
    },
    x: number("x", 0, OFFSET),
    y: number("y", 0, OFFSET),
    scale: number("scale", 1, LAYER_SCALE),
    rainbow: number("rainbow", 0, { min: 0, max: 30 }),
    opacity: number("opacity", 1, FRACTION),
    locked: flag("locked", false),
  };
  const rayOverrides = normaliseRayOverrides(member(record, "rayOverrides"));
  const anim = normaliseAnimation(member(record, "anim"));
  return {
    ...layer,
    ...(rayOverrides === undefined ? {} : { rayOverrides }),
    ...(image === undefined ? {} : { image }),
    ...(anim === undefined ? {} : { anim }),
  };
}

/** Per-ray overrides keyed "0" to "23", or undefined when none is usable. */
export function normaliseRayOverrides(value: unknown): RayOverrides | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const overrides: Record<string, RayOverride> = {};
  for (const key of Object.keys(value).slice(0, MAX_RAYS)) {
    const index = Number(key);
    if (!Number.isInteger(index) || index < 0 || index >= MAX_RAYS) continue;
    const entry = readRecord(member(value, key));
    const color = readColor(member(entry, "color"), undefined);
    const override: RayOverride = {
      ...(Object.hasOwn(entry, "extra")
        ? { extra: readNumber(member(entry, "extra"), 0, OFFSET) }
        : {}),
      ...(color === undefined ? {} : { color }),
      ...(member(entry, "hidden") === true ? { hidden: true as const } : {}),
    };
    if (Object.keys(override).length > 0) overrides[String(index)] = override;
  }
  return Object.keys(overrides).length > 0 ? overrides : undefined;
}

/** The animation in `value`, or undefined when it is not an object. */
export function normaliseAnimation(value: unknown): LayerAnimation | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const record = readRecord(value);
  const duration = readNumber(member(record, "duration"), 300, { min: 16, max: 10000 });
  const tracks: AnimationTrack[] = [];
  const list = member(record, "tracks");
  if (Array.isArray(list)) {
    // One track per parameter at most, so later entries are never looked at.
    for (const entry of Array.from(list.slice(0, ANIM_PARAMS.length))) {
      const track = readRecord(entry);
      const param = readChoice(member(track, "param"), ANIM_PARAMS, "gap");
      if (tracks.some((taken) => taken.param === param)) continue;
      tracks.push({ param, keys: normaliseKeys(member(track, "keys"), duration, param) });
    }
  }
  return {
    trigger: readChoice(member(record, "trigger"), ANIM_TRIGGERS, "fire"),
    activation: readChoice(member(record, "activation"), ANIM_ACTIVATIONS, "hold"),
    onRelease: readChoice(member(record, "onRelease"), ANIM_ON_RELEASE, "reverse"),
    loop: readBoolean(member(record, "loop"), false),
    duration,
    tracks,
  };
}

function normaliseKeys(value: unknown, duration: number, param: AnimParam): AnimationKey[] {
  if (!Array.isArray(value)) return [];
  const keys = Array.from(value.slice(0, MAX_KEYS), (entry): AnimationKey => {
    const record = readRecord(entry);
    const ease = readChoice(member(record, "ease"), EASES, "smooth");
    const key = {
      t: readNumber(member(record, "t"), 0, { min: 0, max: duration }),
      v: readNumber(member(record, "v"), 0, KEY_RANGES[param]),
    };
    return ease === "smooth" ? key : { ...key, ease };
  });
  // A stable sort: keys at the same time keep the order they came in.
  return keys.sort((a, b) => a.t - b.t);
}
