/*
 * The arithmetic shared by the numeric controls (slider and scrub field): snapping,
 * the shown text, pointer positions and typed entries. Pure, so it is tested as tables.
 */

/** What the slider and the scrub field share. */
export interface NumericProps {
  readonly value: number;
  readonly min: number;
  readonly max: number;
  /** Values are multiples of this; 1 unless stated. */
  readonly step?: number;
  /** Text after the number ("px", "%", "°"). */
  readonly unit?: string;
  /** A factor applied only to what is shown and typed: a stored 0.5 with 100 shows as 50. */
  readonly display?: number;
  /** Called once right before the first change of each user action (one undo step). */
  readonly onBegin?: () => void;
  /** Receives the new stored value. */
  readonly onChange: (value: number) => void;
}

/** Drops the binary noise of multiplying by a fractional step (0.7000000000000001 → 0.7). */
function clean(n: number): number {
  const tidy = Number.parseFloat(n.toPrecision(12));
  return tidy === 0 ? 0 : tidy;
}

/** Rounded to the nearest multiple of `step`, then clamped into [min, max]. */
export function snapValue(value: number, min: number, max: number, step = 1): number {
  const snapped = step > 0 ? clean(Math.round(value / step) * step) : value;
  return Math.min(max, Math.max(min, snapped));
}

/** 0 decimals for steps of at least 1, 1 for at least 0.1, else 2; trailing zeros dropped. */
export function formatStepValue(value: number, step: number): string {
  const decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
  let text = value.toFixed(decimals);
  if (text.includes(".")) text = text.replace(/\.?0+$/, "");
  return text === "-0" ? "0" : text;
}

/** The shown text of a stored value: the value and step scaled by the display factor. */
export function shownValue(value: number, step = 1, display = 1): string {
  return formatStepValue(value * display, step * display);
}

/** The part of the range below the value, 0..1 (a zero range counts as 1). */
export function fillFraction(value: number, min: number, max: number): number {
  const range = max - min || 1;
  return Math.min(1, Math.max(0, (value - min) / range));
}

/** The slider value under a pointer at `x` over a bar from `left` that is `width` wide. */
export function valueAtPointer(
  x: number,
  left: number,
  width: number,
  min: number,
  max: number,
  step = 1,
): number {
  const fraction = width > 0 ? (x - left) / width : 0;
  return snapValue(min + fraction * (max - min), min, max, step);
}

/** Pixels of sideways travel per step of a scrub field: 10 for short ranges, 2 for long ones. */
export function pixelsPerStep(min: number, max: number, step = 1): number {
  return Math.max(2, Math.min(10, 180 / Math.max(1, (max - min) / step)));
}

/** A scrub drag's value: the start plus one step per `pixelsPerStep` of travel (ten with Shift). */
export function scrubbedValue(
  start: number,
  dx: number,
  shift: boolean,
  min: number,
  max: number,
  step = 1,
): number {
  const steps = Math.round(dx / pixelsPerStep(min, max, step)) * (shift ? 10 : 1);
  return snapValue(start + steps * step, min, max, step);
}

/** A slider's typed text as a stored value: a comma is a decimal point; anything else not a number is none. */
export function parseSliderEntry(text: string, display = 1): number | undefined {
  const normal = text.replace(/,/g, ".").trim();
  if (normal === "") return undefined;
  const n = Number(normal) / display;
  return Number.isFinite(n) ? n : undefined;
}

/** A scrub field's typed text: a comma is a point, characters other than digits, ".", "+", "-" go. */
export function parseScrubEntry(text: string, display = 1): number | undefined {
  const kept = text.replace(/,/g, ".").replace(/[^0-9.+-]/g, "");
  if (kept === "") return undefined;
  const n = Number(kept) / display;
  return Number.isFinite(n) ? n : undefined;
}

/** The step a key press asks for: ±1 for the arrows, ten with Shift; 0 for other keys. */
export function arrowSteps(key: string, shift: boolean): number {
  const direction =
    key === "ArrowRight" || key === "ArrowUp" ? 1 : key === "ArrowLeft" || key === "ArrowDown" ? -1 : 0;
  return direction * (shift ? 10 : 1);
}
