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
      readonly rect: [number, number, number, number];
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
    drawImage: (image: unknown, x: number, y: number, w: number, h: number) =>
      painted.push({ op: "drawImage", image, rect: [x, y, w, h], state: snapshot() }),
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
