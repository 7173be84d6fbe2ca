// Strokes drawn with the renderer's tight miter limits and with the limits they stand
// for, compared pixel by pixel in the browser tests (Chromium) and in the overlay page
// of the real program (WebKitGTK).
import type { Harness } from "./harness";

export interface MiterComparison {
  /** Largest difference of a colour or alpha channel over every frame. */
  readonly worst: number;
  /** The same for the colour a pixel adds over what lies below it (colour times alpha). */
  readonly worstAdded: number;
  /** Strokes drawn with a limit below the one it stands for. */
  readonly tightened: number;
}

/**
 * Runs in the page with the harness loaded: plays a crosshair (a crosshair record, as in
 * a file) frame by frame and draws each frame twice in place, once as the renderer plans
 * it and once with every stroke's miter limit put back to the canvas's 10 (arcs and the
 * edges of bars) or the shapes' 6 (the rest).
 */
export function compareMiterLimits({ crosshair, size, frames }: { crosshair: unknown; size: number; frames: number }): MiterComparison {
  const { animation, normalise, layerPaint } = (window as unknown as { tarvex: Harness }).tarvex;
  const { layers, adjust } = normalise.normaliseCrosshair(crosshair)!;
  const player = new animation.AnimationPlayer(layers);
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  type Op = Parameters<typeof layerPaint.paintPass>[2][number];
  const standsFor = (op: Op) => (op.k === "arc" || (op.k === "edge" && op.pts.length === 4) ? 10 : 6);
  let worst = 0;
  let worstAdded = 0;
  let tightened = 0;
  for (let frame = 0; frame < frames; frame++) {
    player.step(16);
    const poses = player.pose();
    const [tight, full] = [false, true].map((loosen) => {
      ctx.clearRect(0, 0, size, size);
      for (let i = poses.length - 1; i >= 0; i--) {
        const plan = layerPaint.planLayer(poses[i]!, { zoom: 1, cx: size / 2, cy: size / 2, adjust }, adjust);
        for (const pass of plan?.passes ?? []) {
          const ops = pass.ops.map((op) => {
            if (!loosen || !("miterLimit" in op)) return op;
            if (op.miterLimit < standsFor(op)) tightened++;
            return { ...op, miterLimit: standsFor(op) };
          });
          layerPaint.paintPass(ctx, pass, ops, plan!.alpha);
        }
      }
      return ctx.getImageData(0, 0, size, size).data;
    });
    for (let i = 0; i < tight!.length; i++) {
      worst = Math.max(worst, Math.abs(tight![i]! - full![i]!));
      const alpha = i - (i % 4) + 3;
      const added = (data: Uint8ClampedArray) => (i === alpha ? data[i]! : (data[i]! * data[alpha]!) / 255);
      worstAdded = Math.max(worstAdded, Math.abs(added(tight!) - added(full!)));
    }
  }
  return { worst, worstAdded, tightened };
}
