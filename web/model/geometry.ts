import { DEFAULT_ADJUST, type CrosshairAdjust, type CrosshairLayer } from "./crosshair";
import { pictureNaturalSize } from "./pictures";

export type Point = readonly [number, number];

/** One simple shape of a layer, in layer units around the layer's centre. */
export type LayerPrimitive =
  | {
      readonly t: "rect";
      readonly x0: number;
      readonly y0: number;
      readonly x1: number;
      readonly y1: number;
      /** Degrees, clockwise, about the origin. */
      readonly angle: number;
      readonly color?: string;
    }
  | { readonly t: "disc"; readonly x: number; readonly y: number; readonly r: number; readonly color?: string }
  | {
      readonly t: "ring";
      readonly r: number;
      readonly w: number;
      readonly a0: number;
      readonly a1: number;
      readonly round: boolean;
    }
  | { readonly t: "poly"; readonly pts: readonly Point[]; readonly color?: string }
  | {
      readonly t: "stroke";
      readonly pts: readonly Point[];
      readonly closed: boolean;
      readonly width: number;
      readonly round: boolean;
      readonly color?: string;
    }
  | { readonly t: "image"; readonly src: string };

/** Angles this close to a multiple of 90 degrees count as axis-aligned. */
const AXIS_TOLERANCE = 1e-6;

/** The angle reduced into [0, 360). */
export function normalAngle(degrees: number): number {
  const r = degrees % 360;
  return r < 0 ? r + 360 : r;
}

/** The quarter turn (0..3) an angle lies on, or undefined when it is not axis-aligned. */
export function quarterTurn(degrees: number): number | undefined {
  const q = normalAngle(degrees) / 90;
  const nearest = Math.round(q);
  return Math.abs(q - nearest) * 90 <= AXIS_TOLERANCE ? nearest % 4 : undefined;
}

const QUARTER_TRIG: readonly Point[] = [
  [1, 0],
  [0, 1],
  [-1, 0],
  [0, -1],
];

/**
 * Cosine and sine of an angle in degrees. On multiples of 90 degrees they are exact,
 * so that rays pointing up and down land on the same pixel columns.
 */
export function trig(degrees: number): Point {
  const quarter = quarterTurn(degrees);
  if (quarter !== undefined) return QUARTER_TRIG[quarter]!;
  const radians = (degrees * Math.PI) / 180;
  return [Math.cos(radians), Math.sin(radians)];
}

export function rotate(px: number, py: number, degrees: number): Point {
  const [c, s] = trig(degrees);
  return [px * c - py * s, px * s + py * c];
}

interface Ray {
  readonly angle: number;
  readonly len: number;
  readonly color?: string;
}

/** The rays of a layer that are drawn, in order, with their own length and colour. */
function layerRays(layer: CrosshairLayer): Ray[] {
  const n = rayCount(layer);
  const rays: Ray[] = [];
  for (let i = 0; i < n; i++) {
    const angle = layer.rotation + (i * 360) / n;
    // A T-shaped cross leaves out the ray pointing straight up.
    if (layer.kind === "cross" && layer.tStyle && normalAngle(angle + 90) < 0.5) continue;
    const override = layer.rayOverrides?.[String(i)];
    if (override?.hidden) continue;
    rays.push({
      angle,
      len: Math.max(0, layer.length + (override?.extra ?? 0)),
      ...(override?.color === undefined ? {} : { color: override.color }),
    });
  }
  return rays;
}

function rayCount(layer: CrosshairLayer): number {
  return Math.max(1, Math.round(layer.rays));
}

function withColor<T extends object>(primitive: T, color: string | undefined): T {
  return color === undefined ? primitive : { ...primitive, color };
}

function rotated(points: readonly Point[], degrees: number): Point[] {
  return points.map(([x, y]) => rotate(x, y, degrees));
}

const CHEVRON_TRIG = trig(50);

/** The layer as simple shapes in layer units. */
export function layerPrimitives(layer: CrosshairLayer): LayerPrimitive[] {
  const t = layer.thickness;
  const g = layer.gap;
  const L = layer.length;
  const drawnRays = () => layerRays(layer).filter((ray) => ray.len > 0);
  switch (layer.kind) {
    case "cross":
      if (L <= 0 || t <= 0) return [];
      return drawnRays().map((ray) =>
        withColor(
          { t: "rect", x0: g, y0: -t / 2, x1: g + ray.len, y1: t / 2, angle: ray.angle },
          ray.color,
        ),
      );
    case "dot":
      if (t <= 0) return [];
      return layer.round
        ? [{ t: "disc", x: 0, y: 0, r: t / 2 }]
        : [{ t: "rect", x0: -t / 2, y0: -t / 2, x1: t / 2, y1: t / 2, angle: layer.rotation }];
    case "dots":
      if (t <= 0) return [];
      return layerRays(layer).map((ray) => {
        const [x, y] = rotate(g + ray.len - L, 0, ray.angle);
        return withColor<LayerPrimitive>(
          layer.round
            ? { t: "disc", x, y, r: t / 2 }
            : { t: "rect", x0: x - t / 2, y0: y - t / 2, x1: x + t / 2, y1: y + t / 2, angle: 0 },
          ray.color,
        );
      });
    case "circle":
      return circleRings(layer);
    case "arrows":
      if (L <= 0 || t <= 0) return [];
      return drawnRays().map((ray) => {
        const tip = layer.direction === "in" ? g : g + ray.len;
        const base = layer.direction === "in" ? g + ray.len : g;
        const pts: Point[] = [
          [tip, 0],
          [base, -t / 2],
          [base, t / 2],
        ];
        return withColor({ t: "poly", pts: rotated(pts, ray.angle) }, ray.color);
      });
    case "chevrons":
      if (L <= 0 || t <= 0) return [];
      return drawnRays().map((ray) => {
        const dx = ray.len * CHEVRON_TRIG[0];
        const dy = ray.len * CHEVRON_TRIG[1];
        const pts: Point[] =
          layer.direction === "in"
            ? [
                [g + dx, -dy],
                [g, 0],
                [g + dx, dy],
              ]
            : [
                [g, -dy],
                [g + dx, 0],
                [g, dy],
              ];
        return openStroke(rotated(pts, ray.angle), t, layer.round, ray.color);
      });
    case "brackets":
      if (L <= 0 || t <= 0) return [];
      return drawnRays().map((ray) => {
        const d = ray.len * Math.SQRT1_2;
        const pts: Point[] = [
          [g - d, -d],
          [g, 0],
          [g - d, d],
        ];
        return openStroke(rotated(pts, ray.angle), t, layer.round, ray.color);
      });
    case "polygon": {
      if (g <= 0) return [];
      const m = Math.max(3, Math.round(layer.sides));
      const pts = Array.from({ length: m }, (_, k) =>
        rotate(g, 0, layer.rotation - 90 + (k * 360) / m),
      );
      if (layer.filled) return [{ t: "poly", pts }];
      return t > 0 ? [{ t: "stroke", pts, closed: true, width: t, round: layer.round }] : [];
    }
    case "image":
      return layer.image === undefined ? [] : [{ t: "image", src: layer.image }];
  }
}

function openStroke(
  pts: Point[],
  width: number,
  round: boolean,
  color: string | undefined,
): LayerPrimitive {
  return withColor({ t: "stroke", pts, closed: false, width, round }, color);
}

function circleRings(layer: CrosshairLayer): LayerPrimitive[] {
  const t = layer.thickness;
  const g = layer.gap;
  if (t <= 0 || g <= 0) return [];
  const n = rayCount(layer);
  const span = 360 / n;
  const s = Math.min(Math.max(layer.segmentGap, 0), span - 1);
  if (s <= 0 && n === 1) return [{ t: "ring", r: g, w: t, a0: 0, a1: 360, round: false }];
  const half = (span - s) / 2;
  return Array.from({ length: n }, (_, i) => {
    const centre = layer.rotation + i * span;
    return { t: "ring", r: g, w: t, a0: centre - half, a1: centre + half, round: layer.round };
  });
}

/** How far the layer reaches from the crosshair centre, before the crosshair scale. */
export function layerExtent(layer: CrosshairLayer): number {
  const t = layer.thickness;
  const g = layer.gap;
  let longest = 0;
  for (const override of Object.values(layer.rayOverrides ?? {})) {
    if (!override.hidden) longest = Math.max(longest, override.extra ?? 0);
  }
  const lmax = layer.length + longest;
  let reach: number;
  switch (layer.kind) {
    case "cross":
    case "arrows":
      reach = Math.hypot(g + lmax, t / 2);
      break;
    case "dot":
      reach = (t / 2) * Math.SQRT2;
      break;
    case "dots":
    case "polygon":
      reach = g + t;
      break;
    case "circle":
      reach = g + t / 2;
      break;
    case "chevrons":
    case "brackets":
      reach = g + lmax + t;
      break;
    case "image": {
      const size = layer.image === undefined ? undefined : pictureNaturalSize(layer.image);
      reach = size === undefined ? 32 : Math.hypot(size.w, size.h) / 2;
      break;
    }
  }
  const outline = layer.outline.enabled ? layer.outline.thickness + 2 * layer.outline.blur : 0;
  return reach * layer.scale + outline + 2 * layer.fill.blur + Math.hypot(layer.x, layer.y);
}

/** The reach of the visible layers times the crosshair scale; 0 without visible layers. */
export function crosshairExtent(
  layers: readonly CrosshairLayer[],
  adjust: CrosshairAdjust = DEFAULT_ADJUST,
): number {
  let reach = 0;
  for (const layer of layers) if (layer.visible) reach = Math.max(reach, layerExtent(layer));
  return reach * adjust.scale;
}
