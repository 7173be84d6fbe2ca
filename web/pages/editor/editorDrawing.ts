/*
 * One frame of the canvas editor: grid, layers, the in-game limit ring, layer rings and
 * the selected layer's handles, on a context that has been sized and cleared.
 */
import type { LayerPose } from "../../model/animation";
import { MAX_OFFSET, type CrosshairLayer } from "../../model/crosshair";
import { layerExtent } from "../../model/geometry";
import { drawCrosshair, type DrawContext } from "../../model/render";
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
}

const LIMIT_RING = "rgba(255,90,90,0.35)";

/** Whether the selected layer offers its handles. */
export function handlesActive(selected: CrosshairLayer | null, editable: boolean): selected is CrosshairLayer {
  return selected !== null && editable && !selected.locked && selected.visible;
}

export function drawEditorScene(ctx: DrawContext, width: number, height: number, scene: EditorScene): void {
  const { view, colours, selected } = scene;
  if (scene.grid) drawGrid(ctx, width, height, view, colours);
  if (scene.layerCache) scene.layerCache.draw(ctx, scene.posed, selected?.id, view, width, height);
  else drawCrosshair(ctx, scene.posed, { zoom: view.z, cx: view.cx, cy: view.cy });
  ctx.save();
  ctx.lineWidth = 1;
  ctx.strokeStyle = LIMIT_RING;
  ctx.setLineDash([2 * view.dpr, 6 * view.dpr]);
  ctx.beginPath();
  ctx.arc(view.cx, view.cy, MAX_OFFSET * view.z, 0, Math.PI * 2);
  ctx.stroke();
  ctx.restore();

  const hovered = scene.posed.find((pose) => pose.id === scene.hoveredLayerId);
  if (hovered && hovered.id !== selected?.id && !scene.gestureActive) {
    drawLayerRing(ctx, hovered, view, "#ffffff", 0.45);
  }
  if (selected && selected.visible && scene.grid) drawLayerRing(ctx, selected, view, colours.accent, 0.6);
  if (handlesActive(selected, scene.editable)) drawHandles(ctx, selected, view, colours.accent, scene.litHandle);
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
function drawLayerRing(ctx: DrawContext, layer: CrosshairLayer, view: View, colour: string, alpha: number): void {
  const centre = layerCentre(layer, view);
  const reach = layerExtent({ ...layer, x: 0, y: 0 });
  const radius = Math.max(5 * view.dpr, reach * view.z + 3 * view.dpr);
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

  clear(): void {
    this.view = "";
    this.above = this.below = undefined;
  }

  draw(ctx: DrawContext, posed: readonly LayerPose[], selectedId: string | undefined, view: View, width: number, height: number): void {
    const options = { zoom: view.z, cx: view.cx, cy: view.cy };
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
    options: { zoom: number; cx: number; cy: number },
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
