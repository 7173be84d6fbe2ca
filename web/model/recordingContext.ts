import { SpriteCache, type SpriteSurface } from "./spriteCache";

/**
 * A stand-in for a 2-D canvas context that records what would be painted, for tests
 * of the renderer without a browser.
 */

export interface PaintState {
  fillStyle: string;
  strokeStyle: string;
  lineWidth: number;
  lineCap: string;
  lineJoin: string;
  miterLimit: number;
  globalAlpha: number;
  imageSmoothingEnabled: boolean;
  shadowBlur: number;
  shadowColor: string;
  shadowOffsetX: number;
  shadowOffsetY: number;
  filter?: string;
  /** a, b, c, d, e, f */
  transform: [number, number, number, number, number, number];
}

export type PathStep =
  | { readonly op: "moveTo" | "lineTo"; readonly x: number; readonly y: number }
  | { readonly op: "closePath" }
  | {
      readonly op: "arc";
      readonly x: number;
      readonly y: number;
      readonly r: number;
      readonly a0: number;
      readonly a1: number;
    };

export type Painted =
  | { readonly op: "fillRect"; readonly rect: [number, number, number, number]; readonly state: PaintState }
  | { readonly op: "fill" | "stroke"; readonly path: readonly PathStep[]; readonly state: PaintState }
  | {
      readonly op: "drawImage";
      readonly image: unknown;
      /** Where on the canvas. */
      readonly rect: [number, number, number, number];
      /** Which part of the image, when not all of it. */
      readonly source?: [number, number, number, number];
      readonly state: PaintState;
    };

function initialState(withFilter: boolean): PaintState {
  return {
    fillStyle: "#000000",
    strokeStyle: "#000000",
    lineWidth: 1,
    lineCap: "butt",
    lineJoin: "miter",
    miterLimit: 10,
    globalAlpha: 1,
    imageSmoothingEnabled: true,
    shadowBlur: 0,
    shadowColor: "rgba(0, 0, 0, 0)",
    shadowOffsetX: 0,
    shadowOffsetY: 0,
    ...(withFilter ? { filter: "none" } : {}),
    transform: [1, 0, 0, 1, 0, 0],
  };
}

const STATE_KEYS = [
  "fillStyle",
  "strokeStyle",
  "lineWidth",
  "lineCap",
  "lineJoin",
  "miterLimit",
  "globalAlpha",
  "imageSmoothingEnabled",
  "shadowBlur",
  "shadowColor",
  "shadowOffsetX",
  "shadowOffsetY",
] as const;

export interface RecordingContext extends CanvasRenderingContext2D {
  readonly painted: Painted[];
  /** Every value the filter was set to, in order. */
  readonly filters: string[];
  readonly state: PaintState;
}

/** A recording context; without `filter` it lacks the property, as some engines do. */
export function recordingContext(options: { filter?: boolean } = {}): RecordingContext {
  const withFilter = options.filter ?? true;
  let state = initialState(withFilter);
  const stack: PaintState[] = [];
  let path: PathStep[] = [];
  const painted: Painted[] = [];
  const filters: string[] = [];
  const snapshot = (): PaintState => ({ ...state, transform: [...state.transform] });
  const multiply = (a: number, b: number, c: number, d: number, e: number, f: number) => {
    const [A, B, C, D, E, F] = state.transform;
    state.transform = [A * a + C * b, B * a + D * b, A * c + C * d, B * c + D * d, A * e + C * f + E, B * e + D * f + F];
  };
  const ctx: Record<string, unknown> = {
    painted,
    filters,
    get state() {
      return snapshot();
    },
    save: () => stack.push(snapshot()),
    restore: () => {
      state = stack.pop() ?? state;
    },
    beginPath: () => {
      path = [];
    },
    moveTo: (x: number, y: number) => path.push({ op: "moveTo", x, y }),
    lineTo: (x: number, y: number) => path.push({ op: "lineTo", x, y }),
    closePath: () => path.push({ op: "closePath" }),
    arc: (x: number, y: number, r: number, a0: number, a1: number) =>
      path.push({ op: "arc", x, y, r, a0, a1 }),
    fill: () => painted.push({ op: "fill", path: [...path], state: snapshot() }),
    stroke: () => painted.push({ op: "stroke", path: [...path], state: snapshot() }),
    fillRect: (x: number, y: number, w: number, h: number) =>
      painted.push({ op: "fillRect", rect: [x, y, w, h], state: snapshot() }),
    clearRect: () => {},
    drawImage: (image: { width: number; height: number }, ...args: number[]) => {
      const [a = 0, b = 0, c = image.width, d = image.height, e, f, g, h] = args;
      painted.push(
        args.length === 8
          ? { op: "drawImage", image, rect: [e!, f!, g!, h!], source: [a, b, c, d], state: snapshot() }
          : { op: "drawImage", image, rect: [a, b, c, d], state: snapshot() },
      );
    },
    translate: (x: number, y: number) => multiply(1, 0, 0, 1, x, y),
    rotate: (angle: number) =>
      multiply(Math.cos(angle), Math.sin(angle), -Math.sin(angle), Math.cos(angle), 0, 0),
    setTransform: (a: number, b: number, c: number, d: number, e: number, f: number) => {
      state.transform = [a, b, c, d, e, f];
    },
    getTransform: () => {
      const [a, b, c, d, e, f] = state.transform;
      return { a, b, c, d, e, f };
    },
  };
  for (const key of STATE_KEYS) {
    Object.defineProperty(ctx, key, {
      get: () => state[key],
      set: (value: never) => {
        state[key] = value;
      },
      enumerable: true,
    });
  }
  if (withFilter) {
    Object.defineProperty(ctx, "filter", {
      get: () => state.filter,
      set: (value: string) => {
        state.filter = value;
        filters.push(value);
      },
      enumerable: true,
    });
  }
  return ctx as unknown as RecordingContext;
}

/** A recording context on a canvas of w × h pixels, as sprites need one. */
export function recordingCanvasContext(w = 100, h = 100): RecordingContext {
  const ctx = recordingContext();
  Object.assign(ctx, { canvas: { width: w, height: h } });
  return ctx;
}

/** A sprite surface that records what is painted on it. */
export interface RecordedSprite extends SpriteSurface {
  /** What was painted on it since it was last cleared. */
  readonly painted: readonly Painted[];
}

/** A sprite cache that paints on recording surfaces; `made` lists the surfaces it made. */
export function recordingSprites(options: { newPerFrame?: number } = {}): { cache: SpriteCache; made: RecordedSprite[] } {
  const made: RecordedSprite[] = [];
  const cache = new SpriteCache({
    masks: true,
    ...options,
    createSurface: (width, height) => {
      const ctx = recordingContext();
      // Clearing the surface starts a new sprite on it.
      ctx.clearRect = () => void (ctx.painted.length = 0);
      const surface = { width, height, getContext: () => ctx, painted: ctx.painted };
      made.push(surface);
      return surface;
    },
  });
  return { cache, made };
}
