/** Where the screen canvas goes inside its container, and how large it is. */
export interface ScreenFit {
  /** Device pixels per screen pixel. */
  readonly scale: number;
  /** Width and height of the canvas in device pixels. */
  readonly canvasPixels: number;
  /** Width and height shown, in CSS pixels. */
  readonly cssSize: number;
  readonly left: number;
  readonly top: number;
}

const MARGIN = 8;

/**
 * The largest whole scale that leaves at least 8 CSS pixels around the screen, centred
 * on whole device pixels.
 */
export function fitScreen(screenSize: number, width: number, height: number, devicePixelRatio: number): ScreenFit {
  const ratio = devicePixelRatio > 0 && Number.isFinite(devicePixelRatio) ? devicePixelRatio : 1;
  const scale = Math.max(1, Math.floor(((Math.min(width, height) - 2 * MARGIN) * ratio) / screenSize));
  const canvasPixels = screenSize * scale;
  const cssSize = canvasPixels / ratio;
  const onDevicePixel = (offset: number) => Math.round(offset * ratio) / ratio;
  return {
    scale,
    canvasPixels,
    cssSize,
    left: onDevicePixel((width - cssSize) / 2),
    top: onDevicePixel((height - cssSize) / 2),
  };
}
