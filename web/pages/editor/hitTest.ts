/*
 * Picking a layer by its drawn pixels: each candidate is drawn alone into a tiny canvas
 * around the point, top layer first, and the first that leaves a visible pixel wins.
 */
import type { LayerPose } from "../../model/animation";
import { drawCrosshair } from "../../model/render";

/** The pixels around the point: 9 × 9, the point on the middle one. */
export const PROBE_SIZE = 9;
const PROBE_MIDDLE = 4;
/** Alpha (of 255) above which a pixel counts as drawn. */
const HIT_ALPHA = 40;

/** The small canvas a hit test draws into; a stand-in in tests. */
export interface HitProbe {
  clear(): void;
  /** Draws the pose alone with its crosshair centre at (cx, cy) of the probe, at device zoom z. */
  draw(pose: LayerPose, z: number, cx: number, cy: number): void;
  /** Whether any pixel of the probe is drawn. */
  hit(): boolean;
}

/** A probe on a real canvas, made for one test and read back often. */
export function canvasProbe(): HitProbe | undefined {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = PROBE_SIZE;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return undefined;
  return {
    clear() {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, PROBE_SIZE, PROBE_SIZE);
    },
    draw(pose, z, cx, cy) {
      drawCrosshair(ctx, [pose], { zoom: z, cx, cy });
    },
    hit() {
      const data = ctx.getImageData(0, 0, PROBE_SIZE, PROBE_SIZE).data;
      for (let i = 3; i < data.length; i += 4) if (data[i]! > HIT_ALPHA) return true;
      return false;
    },
  };
}

/**
 * The index of the topmost visible, unlocked layer drawn within 4 device pixels of the
 * device point (x, y), or -1. The view draws the crosshair centre at (cx, cy) at device
 * zoom z; index 0 is the top layer.
 */
export function pickLayerAt(
  posed: readonly LayerPose[],
  x: number,
  y: number,
  z: number,
  cx: number,
  cy: number,
  probe: HitProbe | undefined = canvasProbe(),
): number {
  if (!probe) return -1;
  // Shifting the centre by the point's offset from the probe's middle puts the point there.
  const px = cx - (x - PROBE_MIDDLE);
  const py = cy - (y - PROBE_MIDDLE);
  for (let i = 0; i < posed.length; i++) {
    const pose = posed[i]!;
    if (!pose.visible || pose.locked) continue;
    probe.clear();
    probe.draw(pose, z, px, py);
    if (probe.hit()) return i;
  }
  return -1;
}
