/*
 * One frame of the canvas editor: grid, layers, the in-game limit ring, layer rings and
 * the selected layer's handles, on a context that has been sized and cleared.
 */
import type { LayerPose } from "../../model/animation";
import { releaseCanvas } from "../../model/canvasRelease";
import { DEFAULT_ADJUST, MAX_OFFSET, type CrosshairLayer } from "../../model/crosshair";
import { layerExtent } from "../../model/geometry";
import { planLayer } from "../../model/layerPaint";
import { grown, planReach, union, type Bounds } from "../../model/layerSprites";
import type { PictureUse } from "../../model/pictures";
import { drawCrosshair, type DrawContext, type DrawOptions } from "../../model/render";
import { gridLines, knobPoint, layerCentre, placementPoint, type View } from "./canvasView";
import { layerHandles, type HandleId } from "./handles";

export interface EditorColours {
  readonly gridMinor: string;
  readonly gridMajor: string;
  readonly gridAxis: string;
  readonly accent: string;
}

/** Where the stylesheet has no value (a canvas outside the main window). */
export const FALLBACK_COLOURS: EditorColours = {
  gridMinor: "rgba(255,255,255,0.035)",
  gridMajor: "rgba(255,255,255,0.08)",
  gridAxis: "rgba(255,255,255,0.22)",
  accent: "#ff4f6d",
};

export interface EditorScene {
  readonly posed: readonly LayerPose[];
  readonly selected: LayerPose | null;
  readonly grid: boolean;
  /** Handles show only on an editable canvas. */
  readonly editable: boolean;
  readonly hoveredLayerId?: string;
  /** The handle under the pointer or being dragged: drawn lit. */
  readonly litHandle?: HandleId;
  readonly gestureActive: boolean;
  readonly view: View;
  readonly colours: EditorColours;
  /** Keeps the other layers drawn while only the selected one changes (a drag). */
  readonly layerCache?: LayerCache;
  /** The canvas's hold on the pictures it draws. */
  readonly pictures?: PictureUse;
}

const LIMIT_RING = "rgba(255,90,90,0.35)";

/** Whether the selected layer offers its handles. */
export function handlesActive(selected: CrosshairLayer | null, editable: boolean): selected is CrosshairLayer {
  return selected !== null && editable && !selected.locked && selected.visible;
}

export function drawEditorScene(ctx: DrawContext, width: number, height: number, scene: EditorScene): void {
  const { view, colours, selected } = scene;
  if (scene.grid) drawGrid(ctx, width, height, view, colours);
  if (scene.layerCache) scene.layerCache.draw(ctx, scene.posed, selected?.id, view, width, height, scene.pictures);
  else drawCrosshair(ctx, scene.posed, layerOptions(view, width, height, scene.pictures));
  ctx.save();
  ctx.lineWidth = 1;
  ctx.strokeStyle = LIMIT_RING;
  ctx.setLineDash([2 * view.dpr, 6 * view.dpr]);
  ctx.beginPath();
  ctx.arc(view.cx, view.cy, MAX_OFFSET * view.z, 0, Math.PI * 2);
  ctx.stroke();
  ctx.restore();

  const hovered = hoverRinged(scene);
  if (hovered) drawLayerRing(ctx, hovered, view, "#ffffff", 0.45);
  if (selected && selected.visible && scene.grid) drawLayerRing(ctx, selected, view, colours.accent, 0.6);
  if (handlesActive(selected, scene.editable)) drawHandles(ctx, selected, view, colours.accent, scene.litHandle);
}

/** What one draw laid on the canvas: the next draw repaints only the pixels that change. */
export interface DrawnEditorScene {
  readonly scene: EditorScene;
  readonly width: number;
  readonly height: number;
  /** Per pose, in the scene's order: the pixels it can touch, or undefined for none. */
  readonly layers: readonly (Bounds | undefined)[];
  /** The selected layer with its ring and handles, and the hover ring. */
  readonly marks: Bounds | undefined;
  /** The whole pixels this draw cleared and painted; undefined when nothing changed. */
  readonly repainted: Bounds | undefined;
}

/** Antialiased edges, rounding and the handles' strokes reach this far in CSS pixels beyond their geometry. */
const MARK_ROOM_PX = 3;
/** The largest knob's radius plus its stroke. */
const KNOB_REACH_PX = 7;

function unite(a: Bounds | undefined, b: Bounds | undefined): Bounds | undefined {
  return a && b ? union(a, b) : (a ?? b);
}

function around(x: number, y: number, reach: number): Bounds {
  return grown([x, y, x, y], reach);
}

/** How the layers are drawn on a canvas of width × height: only what shows on it of their pictures is decoded. */
function layerOptions(view: View, width: number, height: number, pictures: PictureUse | undefined): DrawOptions {
  return { zoom: view.z, cx: view.cx, cy: view.cy, pictures, visible: [0, 0, width, height] };
}

function poseReach(pose: LayerPose, view: View, width: number, height: number, pictures: PictureUse | undefined): Bounds | undefined {
  const plan = planLayer(pose, layerOptions(view, width, height, pictures), DEFAULT_ADJUST);
  const reach = plan && planReach(plan);
  return reach && grown(reach, MARK_ROOM_PX * view.dpr);
}

function ringReach(layer: CrosshairLayer, view: View): Bounds {
  const centre = layerCentre(layer, view);
  return around(centre.x, centre.y, ringRadius(layer, view) + MARK_ROOM_PX * view.dpr);
}

function handlesReach(layer: CrosshairLayer, view: View): Bounds | undefined {
  let all: Bounds | undefined;
  const reach = (KNOB_REACH_PX + MARK_ROOM_PX) * view.dpr;
  for (const handle of layerHandles(layer)) {
    const knob = knobPoint(layer, handle, view);
    all = unite(all, around(knob.x, knob.y, reach));
    if (handle.base) {
      const from = placementPoint(layer, handle.base(layer), view);
      all = unite(all, around(from.x, from.y, reach));
    }
  }
  return all;
}

/** The pixels of the marks a scene draws over its layers that follow the selection and the pointer. */
function marksReach(scene: EditorScene, layers: readonly (Bounds | undefined)[]): Bounds | undefined {
  const { selected, view } = scene;
  let marks: Bounds | undefined;
  const hovered = hoverRinged(scene);
  if (hovered) marks = ringReach(hovered, view);
  if (!selected) return marks;
  // The selected layer is drawn in place over the cached others: it is repainted whole.
  marks = unite(marks, layers[scene.posed.findIndex((pose) => pose.id === selected.id)]);
  if (selected.visible && scene.grid) marks = unite(marks, ringReach(selected, view));
  if (handlesActive(selected, scene.editable)) marks = unite(marks, handlesReach(selected, view));
  return marks;
}

function sameView(a: View, b: View): boolean {
  return a.z === b.z && a.cx === b.cx && a.cy === b.cy && a.dpr === b.dpr;
}

function sameColours(a: EditorColours, b: EditorColours): boolean {
  return a === b || (a.gridMinor === b.gridMinor && a.gridMajor === b.gridMajor && a.gridAxis === b.gridAxis && a.accent === b.accent);
}

/** Other layers come from the layer cache, which copies them pixel for pixel under a clip. */
function drawsFromCache(scene: EditorScene): boolean {
  return scene.layerCache !== undefined && scene.selected !== null && scene.posed.some((pose) => pose.id === scene.selected!.id);
}

/**
 * Whether the frame before may stay outside what changed: the same canvas, view, grid
 * and colours, and the layers but the selected one copied from the cache in both.
 */
function repaintable(before: DrawnEditorScene | undefined, scene: EditorScene, width: number, height: number): before is DrawnEditorScene {
  return (
    before !== undefined &&
    before.width === width &&
    before.height === height &&
    before.scene.grid === scene.grid &&
    before.scene.layerCache === scene.layerCache &&
    sameView(before.scene.view, scene.view) &&
    sameColours(before.scene.colours, scene.colours) &&
    drawsFromCache(before.scene) &&
    drawsFromCache(scene)
  );
}

/**
 * Draws the scene over the frame `before` (undefined: the canvas holds nothing to keep),
 * clearing and painting only the pixels that can differ between the two: each layer that
 * changed where it was and where it is, and the selection's and hover's marks of both.
 * The rest of the canvas keeps its pixels. Everything drawn in place under the clip lies wholly inside
 * it (the layers cut by it are copied from the cache), so the pixels are those of a full
 * draw. Every bound is worked out when its scene is drawn and kept, never from what holds
 * at a later draw.
 */
export function repaintEditorScene(
  ctx: DrawContext,
  width: number,
  height: number,
  scene: EditorScene,
  before: DrawnEditorScene | undefined,
): DrawnEditorScene {
  const partial = repaintable(before, scene, width, height);
  const layers = scene.posed.map((pose, i) => {
    const old = partial ? before.scene.posed[i] : undefined;
    return old && samePose(old, pose) ? before!.layers[i] : poseReach(pose, scene.view, width, height, scene.pictures);
  });
  const drawn = { scene, width, height, layers, marks: marksReach(scene, layers) };
  if (!partial) {
    ctx.clearRect(0, 0, width, height);
    drawEditorScene(ctx, width, height, scene);
    return { ...drawn, repainted: [0, 0, width, height] };
  }
  let damage = unite(before.marks, drawn.marks);
  const count = Math.max(layers.length, before.layers.length);
  for (let i = 0; i < count; i++) {
    const old = before.scene.posed[i];
    const now = scene.posed[i];
    if (old && now && samePose(old, now)) continue;
    damage = unite(damage, unite(before.layers[i], layers[i]));
  }
  if (!damage) return { ...drawn, repainted: undefined };
  const left = Math.max(0, Math.floor(damage[0]));
  const top = Math.max(0, Math.floor(damage[1]));
  const right = Math.min(width, Math.ceil(damage[2]));
  const bottom = Math.min(height, Math.ceil(damage[3]));
  if (right <= left || bottom <= top) return { ...drawn, repainted: undefined };
  ctx.save();
  ctx.beginPath();
  ctx.rect(left, top, right - left, bottom - top);
  ctx.clip();
  ctx.clearRect(left, top, right - left, bottom - top);
  drawEditorScene(ctx, width, height, scene);
  ctx.restore();
  return { ...drawn, repainted: [left, top, right, bottom] };
}

/**
 * Copies what a draw on `backing` repainted onto the shown canvas. A canvas element is
 * repainted where its drawing calls reach, the clip left out: a blurred shape's reach
 * runs the whole width (it is drawn far off the canvas, its shadow in place) and the grid
 * spans the canvas. The scene is drawn on a canvas that is not shown, and one copy of
 * the changed rectangle keeps the shown canvas's repaint to that rectangle.
 */
export function showRepainted(shown: DrawContext, backing: CanvasImageSource, drawn: DrawnEditorScene): void {
  if (!drawn.repainted) return;
  const [left, top, right, bottom] = drawn.repainted;
  const w = right - left;
  const h = bottom - top;
  shown.clearRect(left, top, w, h);
  shown.drawImage(backing, left, top, w, h, left, top, w, h);
}

/** The layer that shows the hover ring, if any. */
function hoverRinged(scene: EditorScene): LayerPose | undefined {
  const hovered = scene.posed.find((pose) => pose.id === scene.hoveredLayerId);
  return hovered && hovered.id !== scene.selected?.id && !scene.gestureActive ? hovered : undefined;
}

function drawGrid(ctx: DrawContext, width: number, height: number, view: View, colours: EditorColours): void {
  ctx.save();
  ctx.lineWidth = 1;
  const lines = (spacing: number, colour: string) => {
    const xs = gridLines(view.cx, spacing, width);
    const ys = gridLines(view.cy, spacing, height);
    if (xs.length === 0 && ys.length === 0) return;
    ctx.strokeStyle = colour;
    ctx.beginPath();
    for (const x of xs) {
      ctx.moveTo(x, 0);
      ctx.lineTo(x, height);
    }
    for (const y of ys) {
      ctx.moveTo(0, y);
      ctx.lineTo(width, y);
    }
    ctx.stroke();
  };
  lines(view.z, colours.gridMinor);
  lines(view.z * 10, colours.gridMajor);
  ctx.strokeStyle = colours.gridAxis;
  ctx.beginPath();
  ctx.moveTo(Math.round(view.cx) + 0.5, 0);
  ctx.lineTo(Math.round(view.cx) + 0.5, height);
  ctx.moveTo(0, Math.round(view.cy) + 0.5);
  ctx.lineTo(width, Math.round(view.cy) + 0.5);
  ctx.stroke();
  ctx.restore();
}

/** A dashed circle around the layer, just outside what it draws. */
function ringRadius(layer: CrosshairLayer, view: View): number {
  const reach = layerExtent({ ...layer, x: 0, y: 0 });
  return Math.max(5 * view.dpr, reach * view.z + 3 * view.dpr);
}

function drawLayerRing(ctx: DrawContext, layer: CrosshairLayer, view: View, colour: string, alpha: number): void {
  const centre = layerCentre(layer, view);
  const radius = ringRadius(layer, view);
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1;
  ctx.setLineDash([3 * view.dpr, 4 * view.dpr]);
  ctx.beginPath();
  ctx.arc(centre.x, centre.y, radius, 0, Math.PI * 2);
  ctx.stroke();
  ctx.restore();
}

function drawHandles(ctx: DrawContext, layer: CrosshairLayer, view: View, accent: string, lit?: HandleId): void {
  const dpr = view.dpr;
  ctx.save();
  ctx.lineWidth = 1.5 * dpr;
  for (const handle of layerHandles(layer)) {
    const on = handle.id === lit;
    const knob = knobPoint(layer, handle, view);
    ctx.setLineDash([]);
    ctx.strokeStyle = "#000000";
    ctx.fillStyle = on ? accent : "#ffffff";
    ctx.beginPath();
    if (handle.kind === "rotate") {
      const from = placementPoint(layer, handle.base!(layer), view);
      ctx.setLineDash([2 * dpr, 2 * dpr]);
      ctx.strokeStyle = on ? accent : "rgba(255,255,255,0.7)";
      ctx.moveTo(from.x, from.y);
      ctx.lineTo(knob.x, knob.y);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.beginPath();
      ctx.arc(knob.x, knob.y, (on ? 6 : 5) * dpr, 0, Math.PI * 2);
      ctx.fillStyle = on ? accent : "rgba(20,20,24,0.9)";
      ctx.strokeStyle = on ? "#000000" : "#ffffff";
    } else if (handle.kind === "side") {
      const half = (on ? 5 : 4) * dpr;
      ctx.rect(knob.x - half, knob.y - half, 2 * half, 2 * half);
    } else {
      ctx.arc(knob.x, knob.y, (on ? 6 : 4.5) * dpr, 0, Math.PI * 2);
    }
    ctx.fill();
    ctx.stroke();
  }
  ctx.restore();
}

function samePose(a: LayerPose, b: LayerPose): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof LayerPose)[];
  return keys.length === Object.keys(b).length && keys.every((key) => Object.is(a[key], b[key]));
}

function samePoses(a: readonly LayerPose[], b: readonly LayerPose[]): boolean {
  return a.length === b.length && a.every((pose, i) => samePose(pose, b[i]!));
}

interface CachedGroup {
  readonly poses: readonly LayerPose[];
  readonly canvas: HTMLCanvasElement;
}

/**
 * The layers above and below the selected one, each group drawn into a canvas of its own
 * and reused for as long as it and the view stay the same, so that dragging one layer of a
 * large crosshair with outlines and blur redraws only that layer. Drawing the groups
 * apart and laying them on top of each other gives the same pixels: every layer is painted
 * over what lies below it.
 */
export class LayerCache {
  private view = "";
  private above: CachedGroup | undefined;
  private below: CachedGroup | undefined;

  constructor(private readonly makeCanvas: () => HTMLCanvasElement = () => document.createElement("canvas")) {}

  /** Forgets the groups and lets their pixels go. */
  clear(): void {
    this.view = "";
    if (this.above) releaseCanvas(this.above.canvas);
    if (this.below) releaseCanvas(this.below.canvas);
    this.above = this.below = undefined;
  }

  draw(
    ctx: DrawContext,
    posed: readonly LayerPose[],
    selectedId: string | undefined,
    view: View,
    width: number,
    height: number,
    pictures?: PictureUse,
  ): void {
    const options = layerOptions(view, width, height, pictures);
    const index = selectedId === undefined ? -1 : posed.findIndex((pose) => pose.id === selectedId);
    if (index < 0) {
      drawCrosshair(ctx, posed, options);
      return;
    }
    const viewKey = `${width}x${height}|${view.z}|${view.cx}|${view.cy}`;
    if (viewKey !== this.view) {
      this.clear();
      this.view = viewKey;
    }
    this.below = this.group(this.below, posed.slice(index + 1), width, height, options);
    this.above = this.group(this.above, posed.slice(0, index), width, height, options);
    if (this.below) ctx.drawImage(this.below.canvas, 0, 0);
    drawCrosshair(ctx, [posed[index]!], options);
    if (this.above) ctx.drawImage(this.above.canvas, 0, 0);
  }

  private group(
    cached: CachedGroup | undefined,
    poses: readonly LayerPose[],
    width: number,
    height: number,
    options: DrawOptions,
  ): CachedGroup | undefined {
    if (poses.length === 0) return undefined;
    if (cached && samePoses(cached.poses, poses)) return cached;
    const canvas = cached?.canvas ?? this.makeCanvas();
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return undefined;
    ctx.clearRect(0, 0, width, height);
    drawCrosshair(ctx, poses, options);
    return { poses, canvas };
  }
}
