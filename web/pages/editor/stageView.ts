import { crosshairExtent } from "../../model/geometry";
import type { CrosshairLayer } from "../../model/crosshair";

export const STAGE_VIEW_KEY = "tarvex.editor.view";
export const STAGE_VIEWS = ["design", "split", "game"] as const;
export type StageView = (typeof STAGE_VIEWS)[number];

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 32;
/** Factor of the zoom buttons. */
export const ZOOM_STEP = 1.25;

/** The stored view; anything else is the design view. */
export function readStageView(storage: Storage | undefined): StageView {
  let stored: string | null | undefined;
  try {
    stored = storage?.getItem(STAGE_VIEW_KEY);
  } catch {
    stored = null;
  }
  return STAGE_VIEWS.find((view) => view === stored) ?? "design";
}

export function writeStageView(storage: Storage | undefined, view: StageView): void {
  try {
    storage?.setItem(STAGE_VIEW_KEY, view);
  } catch {
    // Only the view is lost; the editor keeps working.
  }
}

/** The editing canvas's first zoom: the crosshair fills about 180 px, between 2 and 12. */
export function initialZoom(layers: readonly CrosshairLayer[]): number {
  return Math.max(2, Math.min(12, Math.floor(180 / Math.max(8, crosshairExtent(layers)))));
}

export const zoomIn = (zoom: number) => Math.min(MAX_ZOOM, zoom * ZOOM_STEP);
export const zoomOut = (zoom: number) => Math.max(MIN_ZOOM, zoom / ZOOM_STEP);
