/*
 * The drag handles of the canvas editor: where each sits on a layer and what dragging it
 * does to the layer. Pure: no canvas, no DOM.
 */
import { MAX_OFFSET, type CrosshairLayer, type LayerKind } from "../../model/crosshair";
import { GAP_HANDLE_KINDS } from "../../model/labels";

export type HandleId = "gap" | "length" | "thickness" | "radius" | "size" | "rotation";

/** "point": round knob; "side": square knob; "rotate": round knob on a dashed stem. */
export type HandleKind = "point" | "side" | "rotate";

/**
 * A handle's place in the layer's own units: d along direction a (degrees clockwise from
 * the positive x axis, y down), then perp sideways towards a + 90 degrees.
 */
export interface HandlePlacement {
  readonly d: number;
  readonly a: number;
  readonly perp: number;
}

/**
 * The pointer while dragging, around the layer's centre: along and side are its offset
 * projected onto the handle's direction and onto that direction + 90 degrees, in layer
 * units; angle is its direction in degrees.
 */
export interface DragInput {
  readonly along: number;
  readonly side: number;
  readonly angle: number;
  readonly shift: boolean;
}

export type LayerPatch = Partial<CrosshairLayer>;

export interface EditHandle {
  readonly id: HandleId;
  readonly kind: HandleKind;
  /** The tip text for the layer's values. */
  label(layer: CrosshairLayer): string;
  /** k: layer units per CSS pixel at the current view, so a knob can stand a fixed distance off. */
  at(layer: CrosshairLayer, k: number): HandlePlacement;
  drag(layer: CrosshairLayer, input: DragInput): LayerPatch;
  /** The rotation knob's stem starts here: its placement without the on-screen offset. */
  base?(layer: CrosshairLayer): HandlePlacement;
}

/** The rotation knob stands this many CSS pixels beyond its base point, whatever the zoom. */
const ROTATION_STANDOFF_PX = 18;
const MIN_THICKNESS = 0.5;
const MAX_THICKNESS = 64;

/** Rounded to whole degrees, or to 15 degrees when coarse; the result lies in (-180, 180]. */
export function snapRotation(angle: number, coarse: boolean): number {
  const step = coarse ? 15 : 1;
  let r = Math.round(angle / step) * step;
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r + 0; // no negative zero
}

export function clampOffset(v: number): number {
  return Math.min(MAX_OFFSET, Math.max(0, v));
}

/** A half-width as a full width in steps of 0.5, held to the thickness range. */
export function halfSteps(v: number): number {
  return Math.min(MAX_THICKNESS, Math.max(MIN_THICKNESS, Math.round(v * 4) / 2));
}

function placed(d: number, a: number, perp = 0): HandlePlacement {
  return { d, a, perp };
}

function valueHandle(
  id: HandleId,
  kind: "point" | "side",
  caption: string,
  field: "gap" | "length" | "thickness",
  at: (layer: CrosshairLayer) => HandlePlacement,
  value: (layer: CrosshairLayer, input: DragInput) => number,
): EditHandle {
  return {
    id,
    kind,
    label: (layer) => `${caption} ${layer[field]}`,
    at,
    drag: (layer, input) => ({ [field]: value(layer, input) }),
  };
}

/** A handle out along the layer's direction (turned by `turn`) that sets the gap, at least `min`. */
function distanceHandle(id: "gap" | "radius", caption: string, min: number, turn = 0): EditHandle {
  return valueHandle(
    id,
    "point",
    caption,
    "gap",
    (layer) => placed(layer.gap, layer.rotation + turn),
    (_, input) => clampOffset(Math.max(min, Math.round(input.along))),
  );
}

function rotationHandle(baseDistance: (layer: CrosshairLayer) => number, off = 0): EditHandle {
  const base = (layer: CrosshairLayer) => placed(baseDistance(layer), layer.rotation + off);
  return {
    id: "rotation",
    kind: "rotate",
    label: (layer) => `Rotation ${Math.round(layer.rotation)}°`,
    base,
    at: (layer, k) => placed(baseDistance(layer) + ROTATION_STANDOFF_PX * k, layer.rotation + off),
    drag: (_, input) => ({ rotation: snapRotation(input.angle - off, input.shift) }),
  };
}

function gapKindHandles(kind: LayerKind): EditHandle[] {
  const rim = (layer: CrosshairLayer) =>
    kind === "cross" ? layer.thickness / 2 : layer.thickness / 2 + 1;
  return [
    distanceHandle("gap", "Gap", 0),
    valueHandle(
      "length",
      "point",
      "Length",
      "length",
      (layer) => placed(layer.gap + layer.length, layer.rotation),
      (layer, input) => clampOffset(Math.round(input.along - layer.gap)),
    ),
    valueHandle(
      "thickness",
      "side",
      "Thickness",
      "thickness",
      (layer) => placed(layer.gap + layer.length / 2, layer.rotation, rim(layer)),
      (_, input) => halfSteps(Math.abs(input.side)),
    ),
    rotationHandle((layer) => layer.gap + layer.length),
  ];
}

const HANDLES: Readonly<Record<Exclude<LayerKind, (typeof GAP_HANDLE_KINDS)[number]>, EditHandle[]>> = {
  circle: [
    distanceHandle("radius", "Radius", 1),
    valueHandle(
      "thickness",
      "side",
      "Thickness",
      "thickness",
      (layer) => placed(layer.gap + layer.thickness / 2 + 1, layer.rotation + 90),
      (layer, input) => halfSteps(Math.max(0.25, input.along - layer.gap)),
    ),
    rotationHandle((layer) => layer.gap + layer.thickness),
  ],
  dots: [
    distanceHandle("radius", "Radius", 0),
    valueHandle(
      "size",
      "side",
      "Dot size",
      "thickness",
      (layer) => placed(layer.gap, layer.rotation, layer.thickness / 2 + 1),
      (_, input) => halfSteps(Math.abs(input.side)),
    ),
    rotationHandle((layer) => layer.gap + layer.thickness),
  ],
  polygon: [
    distanceHandle("radius", "Radius", 1, -90),
    rotationHandle((layer) => layer.gap, -90),
  ],
  dot: [],
  image: [rotationHandle(() => 24)],
};

const DOT_SIZE = valueHandle(
  "size",
  "point",
  "Size",
  "thickness",
  (layer) => placed(layer.thickness / 2, 0),
  (_, input) => halfSteps(input.along),
);
const SQUARE_DOT_ROTATION = rotationHandle((layer) => (layer.thickness / 2) * Math.SQRT2);
const GAP_KIND_HANDLES = new Map(GAP_HANDLE_KINDS.map((kind) => [kind, gapKindHandles(kind)]));

/**
 * The handles of a layer in drawing order (rotation last). A hit test tries them from the
 * end, so the rotation knob wins over a handle under it.
 */
export function layerHandles(layer: CrosshairLayer): readonly EditHandle[] {
  const gapKind = GAP_KIND_HANDLES.get(layer.kind);
  if (gapKind) return gapKind;
  if (layer.kind === "dot") return layer.round ? [DOT_SIZE] : [DOT_SIZE, SQUARE_DOT_ROTATION];
  return HANDLES[layer.kind as keyof typeof HANDLES] ?? [];
}

/** Whether applying the patch would change the layer. */
export function patchChanges(layer: CrosshairLayer, patch: LayerPatch): boolean {
  return Object.entries(patch).some(([key, value]) => !Object.is(layer[key as keyof CrosshairLayer], value));
}
