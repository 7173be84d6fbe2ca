/**
 * Where nothing blends the overlay window with the game behind it, the window shows
 * only the pixels its page drew: its transparent ones would show black. A shape is those
 * pixels, as runs along each row of the canvas.
 */
export interface DrawnShape {
  /** Row → the runs of that row, [start, end) pairs of columns from left to right. */
  readonly rows: ReadonlyMap<number, readonly number[]>;
}

export const EMPTY_SHAPE: DrawnShape = { rows: new Map() };

/** The pixels of part of a canvas, as getImageData returns them. */
export interface DrawnPixels {
  readonly data: Uint8ClampedArray;
  readonly width: number;
  readonly height: number;
}

/**
 * The alpha from which a pixel shows: half of the drawing's most opaque pixel, so that a
 * crosshair drawn faint still shows, without the faint fringe of its edges, its glow or
 * its shadow, which would show darker than the game beneath them.
 */
export function shapeThreshold(strongestAlpha: number): number {
  return Math.max(1, Math.ceil(strongestAlpha / 2));
}

/** The shape of the pixels drawn in a box whose top left corner is at (x, y) on the canvas. */
export function drawnShape(pixels: DrawnPixels, x: number, y: number): DrawnShape {
  const { data, width, height } = pixels;
  let strongest = 0;
  for (let i = 3; i < data.length; i += 4) {
    if (data[i]! > strongest) strongest = data[i]!;
  }
  if (strongest === 0) return EMPTY_SHAPE;
  const threshold = shapeThreshold(strongest);
  const rows = new Map<number, number[]>();
  for (let row = 0; row < height; row++) {
    let runs: number[] | undefined;
    let start = -1;
    const base = row * width * 4 + 3;
    for (let column = 0; column <= width; column++) {
      const shows = column < width && data[base + column * 4]! >= threshold;
      if (shows && start < 0) {
        start = column;
      } else if (!shows && start >= 0) {
        (runs ??= []).push(x + start, x + column);
        start = -1;
      }
    }
    if (runs) rows.set(y + row, runs);
  }
  return { rows };
}

/**
 * Makes the pixels a shape shows opaque, each in its own colour (getImageData gives the
 * colours before their alpha is applied): where nothing blends the window with the game,
 * a pixel shows its colour times its alpha, a half-covered edge of a bright crosshair a
 * dark one. `pixels` is the box at (x, y) the shape was read from. Returns whether any
 * pixel changed.
 */
export function makeShapeOpaque(pixels: DrawnPixels, shape: DrawnShape, x: number, y: number): boolean {
  let changed = false;
  for (const [row, runs] of shape.rows) {
    const base = (row - y) * pixels.width;
    for (let i = 0; i < runs.length; i += 2) {
      for (let column = runs[i]! - x; column < runs[i + 1]! - x; column++) {
        const alpha = (base + column) * 4 + 3;
        if (pixels.data[alpha] !== 255) {
          pixels.data[alpha] = 255;
          changed = true;
        }
      }
    }
  }
  return changed;
}

/** The pixels both shapes show. */
export function shapeIntersection(a: DrawnShape, b: DrawnShape): DrawnShape {
  const rows = new Map<number, number[]>();
  for (const [row, left] of a.rows) {
    const right = b.rows.get(row);
    if (!right) continue;
    const both: number[] = [];
    let i = 0;
    let j = 0;
    while (i < left.length && j < right.length) {
      const start = Math.max(left[i]!, right[j]!);
      const end = Math.min(left[i + 1]!, right[j + 1]!);
      if (start < end) both.push(start, end);
      if (left[i + 1]! < right[j + 1]!) i += 2;
      else j += 2;
    }
    if (both.length > 0) rows.set(row, both);
  }
  return { rows };
}

export function sameShape(a: DrawnShape, b: DrawnShape): boolean {
  if (a === b) return true;
  if (a.rows.size !== b.rows.size) return false;
  for (const [row, runs] of a.rows) {
    const other = b.rows.get(row);
    if (!other || other.length !== runs.length || runs.some((value, index) => value !== other[index])) return false;
  }
  return true;
}

/**
 * Beyond this many rectangles (a dithered picture), each row shows from its first drawn
 * pixel to its last: a call to the host stays far below what a page may send.
 */
export const MAX_SHAPE_RECTANGLES = 16384;

/**
 * The shape as rectangles, [x, y, width, height] one after the other, a run that goes on
 * unchanged over the rows below it being one rectangle.
 */
export function shapeRectangles(shape: DrawnShape): number[] {
  const rectangles = mergedRectangles(shape);
  if (rectangles.length / 4 <= MAX_SHAPE_RECTANGLES) return rectangles;
  const spans = new Map<number, number[]>();
  for (const [row, runs] of shape.rows) spans.set(row, [runs[0]!, runs[runs.length - 1]!]);
  return mergedRectangles({ rows: spans });
}

function mergedRectangles(shape: DrawnShape): number[] {
  const rectangles: number[] = [];
  // Runs of the row above still growing downwards: start × 2^16 + end → index of its
  // rectangle (a canvas is far narrower than 2^16 pixels).
  let open = new Map<number, number>();
  let previousRow = Number.NaN;
  for (const row of [...shape.rows.keys()].sort((a, b) => a - b)) {
    const runs = shape.rows.get(row)!;
    const below = row === previousRow + 1;
    const next = new Map<number, number>();
    for (let i = 0; i < runs.length; i += 2) {
      const key = runs[i]! * 65536 + runs[i + 1]!;
      const growing = below ? open.get(key) : undefined;
      if (growing !== undefined) {
        rectangles[growing + 3]! += 1;
        next.set(key, growing);
      } else {
        next.set(key, rectangles.length);
        rectangles.push(runs[i]!, row, runs[i + 1]! - runs[i]!, 1);
      }
    }
    open = next;
    previousRow = row;
  }
  return rectangles;
}

/** How the overlay hands its shape to its window. */
export interface ShapeChannel {
  send(rectangles: number[]): void;
  /**
   * Runs the callback once the display frame after this one has been drawn, after the
   * page's own drawing in it, if any.
   */
  afterNextFrame(callback: () => void): void;
}

/**
 * Keeps the window's shape to the drawing on the screen while the window is cut. A frame
 * drawn reaches the screen a display frame or so after it was drawn, the shape at once:
 * so while a new drawing is on its way the shape is what it and the drawing before it
 * both show, and takes in the rest of the new one at the next frame, from the next
 * drawing's shape on or, once the drawing stands still, by itself. A pixel of the window
 * that shows is never one the drawing on the screen left transparent, which would show
 * black.
 */
export class ShapeFollower {
  private cut = false;
  private shown: DrawnShape = EMPTY_SHAPE;
  // The drawing that may still be on the screen, then the newest when it differs.
  private drawings: DrawnShape[] = [];
  private frames = 0;
  private waiting = false;

  constructor(private readonly channel: ShapeChannel) {}

  get isCut(): boolean {
    return this.cut;
  }

  /**
   * The window is cut (to nothing, until it hears the shape of the next frame drawn) or
   * whole again.
   */
  setCut(cut: boolean): void {
    if (cut === this.cut) return;
    this.cut = cut;
    this.shown = EMPTY_SHAPE;
    this.drawings = [];
  }

  /**
   * A frame was drawn; `drawn` gives its shape, asked only while the window is cut.
   * Frames are drawn a display frame apart at least: the one before is on the screen.
   */
  drew(drawn: () => DrawnShape): void {
    if (!this.cut) return;
    const frame = ++this.frames;
    const shape = drawn();
    const before = this.drawings[this.drawings.length - 1];
    this.drawings = before && !sameShape(before, shape) ? [before, shape] : [shape];
    this.update();
    if (this.drawings.length > 1) this.confirmLater(frame);
  }

  private confirmLater(frame: number): void {
    if (this.waiting) return;
    this.waiting = true;
    this.channel.afterNextFrame(() => {
      this.waiting = false;
      if (!this.cut || this.drawings.length < 2) return;
      // A newer frame drawn meanwhile took the one before as on the screen already.
      if (this.frames !== frame) {
        this.confirmLater(this.frames);
        return;
      }
      this.drawings = this.drawings.slice(-1);
      this.update();
    });
  }

  private update(): void {
    const [first, second] = this.drawings;
    const safe = second ? shapeIntersection(first!, second) : (first ?? EMPTY_SHAPE);
    if (sameShape(safe, this.shown)) return;
    this.shown = safe;
    this.channel.send(shapeRectangles(safe));
  }
}
