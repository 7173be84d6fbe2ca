/*
 * How the still and live previews fit a crosshair into their box, and the cache of drawn
 * thumbnails. Pure apart from the canvases the cache holds.
 */
import { previewZoom } from "../model/render";

/** The smallest CSS pixels per unit a fitted preview goes down to. */
const MIN_FIT_ZOOM = 0.25;

/**
 * Device pixels per crosshair unit that fit a crosshair reaching `extent` units into a
 * buffer: a whole number of CSS pixels per unit up to `maxZoom` when it fits, else below 1
 * but never under 0.25.
 */
export function fittedZoom(extent: number, width: number, height: number, dpr: number, maxZoom: number): number {
  return Math.max(previewZoom(extent * dpr, Math.min(width, height), maxZoom) * dpr, MIN_FIT_ZOOM * dpr);
}

/** The buffer pixel a preview centres the crosshair on. */
export function bufferCentre(width: number, height: number): { cx: number; cy: number } {
  return { cx: Math.floor(width / 2), cy: Math.floor(height / 2) };
}

/** The longest step one live-preview frame takes, and the step of a run's first frame (ms). */
export const MAX_FRAME_STEP_MS = 100;
export const FIRST_FRAME_STEP_MS = 16;

/** The time one frame steps the animation by; undefined `last` starts a run. */
export function frameStep(now: number, last: number | undefined): number {
  return last === undefined ? FIRST_FRAME_STEP_MS : Math.min(MAX_FRAME_STEP_MS, Math.max(0, now - last));
}

/**
 * A bounded cache, least recently used out first: the map's order is the use order.
 * `dropped` is told of each value that leaves it, pushed out or replaced.
 */
export class LruCache<K, V> {
  private readonly entries = new Map<K, V>();

  constructor(
    private readonly capacity: number,
    private readonly dropped: (value: V) => void = () => {},
  ) {}

  get(key: K): V | undefined {
    const value = this.entries.get(key);
    if (value === undefined) return undefined;
    this.entries.delete(key);
    this.entries.set(key, value);
    return value;
  }

  set(key: K, value: V): void {
    const replaced = this.entries.get(key);
    this.entries.delete(key);
    this.entries.set(key, value);
    if (replaced !== undefined && replaced !== value) this.dropped(replaced);
    while (this.entries.size > this.capacity) {
      const [oldest, old] = this.entries.entries().next().value as [K, V];
      this.entries.delete(oldest);
      this.dropped(old);
    }
  }

  /** Removes the entry and hands its value to the caller, without telling `dropped`. */
  take(key: K): V | undefined {
    const value = this.entries.get(key);
    this.entries.delete(key);
    return value;
  }

  get size(): number {
    return this.entries.size;
  }
}
