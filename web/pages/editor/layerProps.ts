/*
 * What the layer properties panel offers for each kind: the fields, their ranges, units
 * and reset values, the per-ray override rule, the outline auto-contrast and the picture
 * sizes. Pure: no DOM.
 */
import { newLayer, type CrosshairLayer, type LayerKind, type RayOverride } from "../../model/crosshair";
import { layerParamLabels, RAY_OVERRIDE_KINDS, type ShapeParam } from "../../model/labels";
import { LAYER_SCALE } from "../../model/normalise";
import type { PictureSize } from "../../model/pictures";
import type { LayerPatch } from "./handles";

/** A slider's [min, max, step]. */
export type SliderRange = readonly [min: number, max: number, step: number];

export const PARAM_RANGES: Readonly<Record<ShapeParam, SliderRange>> = {
  rays: [1, 16, 1],
  length: [0, 120, 1],
  thickness: [0.5, 32, 0.5],
  gap: [0, 200, 1],
  rotation: [-180, 180, 1],
  sides: [3, 12, 1],
  segmentGap: [0, 120, 1],
};

export const KIND_PARAM_RANGES: Readonly<Partial<Record<LayerKind, Partial<Record<ShapeParam, SliderRange>>>>> = {
  dot: { thickness: [0.5, 64, 0.5] },
  circle: { rays: [1, 24, 1], thickness: [0.5, 24, 0.5], gap: [1, 240, 1] },
  arrows: { length: [1, 60, 1], thickness: [1, 60, 1] },
  chevrons: { length: [1, 40, 1], thickness: [0.5, 16, 0.5] },
  brackets: { length: [1, 60, 1], thickness: [0.5, 16, 0.5] },
  dots: { thickness: [0.5, 32, 0.5] },
  polygon: { thickness: [0.5, 16, 0.5], gap: [1, 200, 1] },
};

export const PARAM_UNITS: Readonly<Record<ShapeParam, string>> = {
  rays: "",
  length: "px",
  thickness: "px",
  gap: "px",
  rotation: "°",
  sides: "",
  segmentGap: "°",
};

export function paramRange(kind: LayerKind, param: ShapeParam): SliderRange {
  return KIND_PARAM_RANGES[kind]?.[param] ?? PARAM_RANGES[param];
}

/** One number field of the Shape or Geometry section. */
export interface ParamField {
  readonly param: ShapeParam;
  readonly label: string;
  readonly range: SliderRange;
  readonly unit: string;
  /** The kind's new-layer value, restored by a right-click. */
  readonly reset: number;
}

const SHAPE_PARAMS: readonly ShapeParam[] = ["rays", "sides"];
const GEOMETRY_PARAMS: readonly ShapeParam[] = ["length", "thickness", "gap", "segmentGap", "rotation"];

function fields(kind: LayerKind, order: readonly ShapeParam[]): ParamField[] {
  const captions = layerParamLabels(kind);
  const defaults = newLayer(kind);
  return order.flatMap((param) => {
    const caption = captions.find((c) => c.param === param);
    if (!caption) return [];
    return [{ param, label: caption.label, range: paramRange(kind, param), unit: PARAM_UNITS[param], reset: defaults[param] }];
  });
}

/** The Shape section's number fields (rays, sides) the kind captions. */
export function shapeFields(kind: LayerKind): ParamField[] {
  return fields(kind, SHAPE_PARAMS);
}

/** The Geometry section's fields in their fixed order, those the kind captions. */
export function geometryFields(kind: LayerKind): ParamField[] {
  return fields(kind, GEOMETRY_PARAMS);
}

/** The pill toggle beside the Shape section's number fields, if the kind has one. */
export type ShapeToggle =
  | { readonly field: "tStyle"; readonly label: "T-shape"; readonly title: string }
  | { readonly field: "filled"; readonly label: "Filled" }
  | { readonly field: "round"; readonly label: "Round" | "Round ends" };

export function shapeToggle(kind: LayerKind): ShapeToggle | undefined {
  switch (kind) {
    case "cross":
      return { field: "tStyle", label: "T-shape", title: "Leave out the top ray" };
    case "polygon":
      return { field: "filled", label: "Filled" };
    case "dot":
    case "dots":
      return { field: "round", label: "Round" };
    case "chevrons":
    case "brackets":
    case "circle":
      return { field: "round", label: "Round ends" };
    default:
      return undefined;
  }
}

/** The most rays the "Each ray" section lists one by one. */
export const MAX_LISTED_RAYS = 12;

/** The number of ray rows, or 0 when the kind has no per-ray section or too many rays. */
export function listedRays(layer: CrosshairLayer): number {
  if (!RAY_OVERRIDE_KINDS.includes(layer.kind)) return 0;
  const rays = Math.max(1, Math.round(layer.rays));
  return rays <= MAX_LISTED_RAYS ? rays : 0;
}

/**
 * The patch that applies a change to one ray's override. An entry stays only while it
 * carries something (a non-zero extra, a colour, hidden); with no entry left the layer's
 * `rayOverrides` goes (the patch sets it to undefined).
 */
export function rayOverridePatch(layer: CrosshairLayer, index: number, change: Partial<RayOverride>): LayerPatch {
  const key = String(index);
  const merged: { extra?: number; color?: string; hidden?: true } = { ...layer.rayOverrides?.[key] };
  for (const [field, value] of Object.entries(change) as [keyof RayOverride, unknown][]) {
    if (value === undefined) delete merged[field];
    else (merged as Record<string, unknown>)[field] = value;
  }
  if (merged.extra === 0) delete merged.extra;
  if (merged.hidden !== true) delete merged.hidden;
  if (!merged.color) delete merged.color;
  const rest = { ...layer.rayOverrides };
  delete rest[key];
  const next = Object.keys(merged).length > 0 ? { ...rest, [key]: merged } : rest;
  return { rayOverrides: Object.keys(next).length > 0 ? next : undefined };
}

/** Relative luminance of "#rrggbb", 0 (black) to 1 (white). */
export function relativeLuminance(hex: string): number {
  const channel = (offset: number) => {
    const c = parseInt(hex.slice(offset, offset + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

/** Black or white, whichever stands out more against the fill. */
export function contrastOutlineColor(fill: string): "#000000" | "#ffffff" {
  return relativeLuminance(fill) > 0.35 ? "#000000" : "#ffffff";
}

/** The picture sizes offered as pills, in pixels. */
export const PICTURE_SIZES = [24, 48, 96, 160] as const;

/** The pixels the picture's larger side is shown at. */
export function shownPictureSize(natural: PictureSize, scale: number): number {
  return Math.round(Math.max(natural.w, natural.h) * scale);
}

/** The layer scale that shows the picture's larger side at `size` pixels, as far as a layer may scale. */
export function pictureSizeScale(natural: PictureSize, size: number): number {
  const exact = Math.round((size / Math.max(natural.w, natural.h, 1)) * 100) / 100;
  return Math.min(LAYER_SCALE.max, Math.max(LAYER_SCALE.min, exact));
}

/** Whether a size pill is lit: the picture shows at its size, give or take a pixel. */
export function pictureSizeMatches(shown: number, size: number): boolean {
  return Math.abs(shown - size) <= 1;
}
