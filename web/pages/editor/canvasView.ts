/*
 * The canvas editor's view maths: where the crosshair lies on the canvas, where a handle's
 * knob is, what a pointer or key does to the layer, and the zoom steps. Pure: no DOM.
 * Device pixels are the canvas buffer's; CSS pixels are the page's.
 */
import { MAX_OFFSET, type CrosshairLayer } from "../../model/crosshair";
import { trig } from "../../model/geometry";
import type { DragInput, EditHandle, HandlePlacement } from "./handles";

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** The view of the canvas for one draw or one pointer event. */
export interface View {
  /** Device pixels per crosshair unit (zoom × dpr). */
  readonly z: number;
  /** The device pixel of the crosshair centre. */
  readonly cx: number;
  readonly cy: number;
  readonly dpr: number;
}

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 32;
const ZOOM_STEP = 1.25;
/** A knob is under the pointer within this many CSS pixels of its centre. */
export const HANDLE_REACH_PX = 9;

export function viewOf(bufferWidth: number, bufferHeight: number, pan: Point, zoom: number, dpr: number): View {
  return {
    z: zoom * dpr,
    cx: Math.floor(bufferWidth / 2) + Math.round(pan.x * dpr),
    cy: Math.floor(bufferHeight / 2) + Math.round(pan.y * dpr),
    dpr,
  };
}

/** The device pixel of a layer's centre. */
export function layerCentre(layer: CrosshairLayer, view: View): Point {
  return { x: view.cx + layer.x * view.z, y: view.cy + layer.y * view.z };
}

/** Layer units per CSS pixel at this view. */
export function unitsPerCssPixel(layer: CrosshairLayer, view: View): number {
  return view.dpr / (layer.scale * view.z);
}

/** The device pixel of a placement around the layer's centre. */
export function placementPoint(layer: CrosshairLayer, placement: HandlePlacement, view: View): Point {
  const [c, s] = trig(placement.a);
  const w = layer.scale * view.z;
  const centre = layerCentre(layer, view);
  // Sideways is towards a + 90 degrees: (-sin a, cos a).
  return {
    x: centre.x + (placement.d * c - placement.perp * s) * w,
    y: centre.y + (placement.d * s + placement.perp * c) * w,
  };
}

export function knobPoint(layer: CrosshairLayer, handle: EditHandle, view: View): Point {
  return placementPoint(layer, handle.at(layer, unitsPerCssPixel(layer, view)), view);
}

/** The last handle, in list order, whose knob lies within reach of the device point. */
export function handleAt(
  layer: CrosshairLayer,
  handles: readonly EditHandle[],
  point: Point,
  view: View,
): EditHandle | undefined {
  const reach = HANDLE_REACH_PX * view.dpr;
  for (let i = handles.length - 1; i >= 0; i--) {
    const knob = knobPoint(layer, handles[i]!, view);
    if (Math.hypot(point.x - knob.x, point.y - knob.y) <= reach) return handles[i];
  }
  return undefined;
}

/** The drag input of a pointer at a device point for a handle of the layer. */
export function dragInput(
  layer: CrosshairLayer,
  handle: EditHandle,
  point: Point,
  view: View,
  shift: boolean,
): DragInput {
  const centre = layerCentre(layer, view);
  const dx = point.x - centre.x;
  const dy = point.y - centre.y;
  const w = layer.scale * view.z;
  const { a } = handle.at(layer, unitsPerCssPixel(layer, view));
  const [c, s] = trig(a);
  return {
    along: (dx * c + dy * s) / w,
    side: (-dx * s + dy * c) / w,
    angle: (Math.atan2(dy, dx) * 180) / Math.PI,
    shift,
  };
}

function clampPosition(v: number): number {
  return Math.min(MAX_OFFSET, Math.max(-MAX_OFFSET, v));
}

/**
 * Where a moved layer lands: the pointer's travel in CSS pixels over the zoom, in whole
 * units; with Shift only along the longer of the two directions.
 */
export function movedPosition(start: Point, travel: Point, zoom: number, shift: boolean): Point {
  let dx = travel.x / zoom;
  let dy = travel.y / zoom;
  if (shift) {
    if (Math.abs(dx) < Math.abs(dy)) dx = 0;
    else dy = 0;
  }
  return { x: clampPosition(Math.round(start.x + dx)), y: clampPosition(Math.round(start.y + dy)) };
}

const NUDGES: Readonly<Record<string, Point>> = {
  ArrowLeft: { x: -1, y: 0 },
  ArrowRight: { x: 1, y: 0 },
  ArrowUp: { x: 0, y: -1 },
  ArrowDown: { x: 0, y: 1 },
};

/** The layer's position after an arrow key (10 units with Shift), or undefined for another key. */
export function nudgedPosition(layer: CrosshairLayer, key: string, shift: boolean): Point | undefined {
  const nudge = NUDGES[key];
  if (!nudge) return undefined;
  const by = shift ? 10 : 1;
  return { x: clampPosition(layer.x + nudge.x * by), y: clampPosition(layer.y + nudge.y * by) };
}

function clampZoom(zoom: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

/** One wheel step: away from the user zooms in; the result is a quarter, 1..32. */
export function wheelZoom(zoom: number, deltaY: number): number {
  if (deltaY === 0) return zoom;
  const next = deltaY < 0 ? zoom * ZOOM_STEP : zoom / ZOOM_STEP;
  return clampZoom(Math.round(next * 4) / 4);
}

/** The zoom buttons step by the same factor without rounding. */
export function buttonZoom(zoom: number, direction: "in" | "out"): number {
  return clampZoom(direction === "in" ? zoom * ZOOM_STEP : zoom / ZOOM_STEP);
}

/** The zoom an editor opens a crosshair of that extent at: larger for small crosshairs, 2..12. */
export function initialZoom(extent: number): number {
  return Math.max(2, Math.min(12, Math.floor(180 / Math.max(8, extent))));
}

/**
 * Positions of grid lines n × spacing from the centre that fall inside 0..size, each at a
 * rounded pixel plus 0.5 so that a one-pixel line stays sharp; none when the spacing is
 * under 5 pixels.
 */
export function gridLines(centre: number, spacing: number, size: number): number[] {
  if (!(spacing >= 5)) return [];
  const lines: number[] = [];
  const first = Math.ceil(-centre / spacing);
  for (let n = first; centre + n * spacing <= size; n++) lines.push(Math.round(centre + n * spacing) + 0.5);
  return lines;
}
