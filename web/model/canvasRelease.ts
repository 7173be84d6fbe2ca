/**
 * Lets a canvas's pixels go now. Engines keep them until the canvas is collected, and a
 * page that mounts and unmounts previews as the user goes about leaves megabytes of
 * unmounted canvases waiting for the collector.
 */
export function releaseCanvas(canvas: { width: number; height: number }): void {
  canvas.width = 0;
  canvas.height = 0;
}
