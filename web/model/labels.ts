import type { AnimParam, CrosshairLayer, LayerKind } from "./crosshair";

export const KIND_LABELS: Readonly<Record<LayerKind, string>> = {
  cross: "Cross",
  dot: "Dot",
  circle: "Circle",
  arrows: "Arrows",
  chevrons: "Chevrons",
  brackets: "Brackets",
  dots: "Dots",
  polygon: "Polygon",
  image: "Picture",
};

export const ANIM_PARAM_LABELS: Readonly<Record<AnimParam, string>> = {
  length: "Length",
  thickness: "Thickness",
  gap: "Gap",
  rotation: "Rotation",
  x: "Pos X",
  y: "Pos Y",
  scale: "Scale",
  opacity: "Opacity",
};

/** Shape parameters the layer panel offers. */
export type ShapeParam = keyof Pick<
  CrosshairLayer,
  "rays" | "length" | "thickness" | "gap" | "rotation" | "sides" | "segmentGap"
>;

export interface ParamLabel {
  readonly param: ShapeParam;
  readonly label: string;
}

function params(...pairs: [ShapeParam, string][]): readonly ParamLabel[] {
  return pairs.map(([param, label]) => ({ param, label }));
}

const PARAM_LABELS: Readonly<Record<LayerKind, readonly ParamLabel[]>> = {
  cross: params(
    ["rays", "Rays"],
    ["length", "Length"],
    ["thickness", "Thickness"],
    ["gap", "Gap"],
    ["rotation", "Rotation"],
  ),
  dot: params(["thickness", "Size"], ["rotation", "Rotation"]),
  circle: params(
    ["gap", "Radius"],
    ["thickness", "Thickness"],
    ["rays", "Segments"],
    ["segmentGap", "Segment gap"],
    ["rotation", "Rotation"],
  ),
  arrows: params(
    ["rays", "Arrows"],
    ["length", "Length"],
    ["thickness", "Width"],
    ["gap", "Gap"],
    ["rotation", "Rotation"],
  ),
  chevrons: params(
    ["rays", "Chevrons"],
    ["length", "Arm length"],
    ["thickness", "Thickness"],
    ["gap", "Gap"],
    ["rotation", "Rotation"],
  ),
  brackets: params(
    ["rays", "Brackets"],
    ["length", "Arm length"],
    ["thickness", "Thickness"],
    ["gap", "Gap"],
    ["rotation", "Rotation"],
  ),
  dots: params(
    ["rays", "Dots"],
    ["thickness", "Dot size"],
    ["gap", "Radius"],
    ["rotation", "Rotation"],
  ),
  polygon: params(
    ["sides", "Sides"],
    ["gap", "Radius"],
    ["thickness", "Line width"],
    ["rotation", "Rotation"],
  ),
  image: params(["rotation", "Rotation"]),
};

/** The shape parameters shown for a kind, in panel order; none for an unknown kind. */
export function layerParamLabels(kind: string): readonly ParamLabel[] {
  return Object.hasOwn(PARAM_LABELS, kind) ? PARAM_LABELS[kind as LayerKind] : [];
}

/** Kinds whose gap the canvas editor drags with a handle. */
export const GAP_HANDLE_KINDS: readonly LayerKind[] = ["cross", "arrows", "chevrons", "brackets"];
/** Kinds that offer per-ray overrides. */
export const RAY_OVERRIDE_KINDS: readonly LayerKind[] = [
  "cross",
  "arrows",
  "chevrons",
  "brackets",
  "dots",
];

const COMPASS: readonly [number, string][] = [
  [0, "Right"],
  [45, "Down-right"],
  [90, "Down"],
  [135, "Down-left"],
  [180, "Left"],
  [225, "Up-left"],
  [270, "Up"],
  [315, "Up-right"],
  [360, "Right"],
];

/** Direction name of a ray on screen (y grows downward, angles clockwise). */
export function rayName(index: number, rays: number, rotation: number): string {
  let angle = (rotation + (index * 360) / rays) % 360;
  if (angle < 0) angle += 360;
  const match = COMPASS.find(([degrees]) => Math.abs(angle - degrees) < 0.5);
  return match ? match[1] : `Ray ${index + 1}`;
}
