import { forwardRef, type ReactNode } from "react";
import type { LucideIcon, LucideProps } from "lucide-react";
import type { LayerKind } from "../../model/crosshair";

const STROKE = { fill: "none", stroke: "currentColor", strokeWidth: 1.6, strokeLinecap: "round", strokeLinejoin: "round" } as const;
const FILL = { fill: "currentColor", stroke: "none" } as const;

/** The four points (8, 8 ∓ r) and (8 ∓ r, 8), top, bottom, left, right. */
const around = (r: number): [number, number][] => [
  [8, 8 - r],
  [8, 8 + r],
  [8 - r, 8],
  [8 + r, 8],
];

/** Four triangles with their tips at distance 2 from the centre and 2.8-wide bases at the edges. */
const arrows = around(2).map(([x, y], n) => {
  const points =
    n < 2
      ? [[x, y], [6.6, n === 0 ? 1.5 : 14.5], [9.4, n === 0 ? 1.5 : 14.5]]
      : [[x, y], [n === 2 ? 1.5 : 14.5, 6.6], [n === 2 ? 1.5 : 14.5, 9.4]];
  return <polygon key={n} points={points.map((p) => p.join(",")).join(" ")} {...FILL} />;
});

/** Four V strokes with their vertices at distance 2 and 2.5-long arms on each axis. */
const chevrons = around(2).map(([x, y], n) => {
  const out = n === 0 || n === 2 ? -2.5 : 2.5;
  const d =
    n < 2
      ? `M${x - 2.5} ${y + out}L${x} ${y}L${x + 2.5} ${y + out}`
      : `M${x + out} ${y - 2.5}L${x} ${y}L${x + out} ${y + 2.5}`;
  return <path key={n} d={d} {...STROKE} />;
});

const DRAWINGS: Readonly<Record<LayerKind, ReactNode>> = {
  cross: <path d="M8 1.5v4M8 10.5v4M1.5 8h4M10.5 8h4" {...STROKE} />,
  dot: <circle cx={8} cy={8} r={2.4} {...FILL} />,
  circle: <circle cx={8} cy={8} r={5.5} {...STROKE} />,
  arrows,
  chevrons,
  brackets: <path d="M2 5V2h3M11 2h3v3M14 11v3h-3M5 14H2v-3" {...STROKE} />,
  dots: around(5.5).map(([x, y], n) => <circle key={n} cx={x} cy={y} r={1.3} {...FILL} />),
  polygon: <path d="M8 2.2L13.8 8L8 13.8L2.2 8Z" {...STROKE} />,
  image: (
    <>
      <rect x={2.5} y={3.5} width={11} height={9} {...STROKE} />
      <path d="M2.5 10.5L5.5 7.5L8.5 10.5L10.5 8.5L13.5 11.5" {...STROKE} />
    </>
  ),
};

function shapeIcon(kind: LayerKind): LucideIcon {
  const icon = forwardRef<SVGSVGElement, Omit<LucideProps, "ref">>(function ShapeIcon(
    { size = 16, color, absoluteStrokeWidth: _a, nonScalingStroke: _n, ...rest },
    ref,
  ) {
    return (
      <svg ref={ref} width={size} height={size} viewBox="0 0 16 16" style={color ? { color } : undefined} {...rest}>
        {DRAWINGS[kind]}
      </svg>
    );
  });
  return icon;
}

/** The kind icons of the New layer menu, drawn on a 16 × 16 grid in the current text colour. */
export const SHAPE_ICONS: Readonly<Record<LayerKind, LucideIcon>> = {
  cross: shapeIcon("cross"),
  dot: shapeIcon("dot"),
  circle: shapeIcon("circle"),
  arrows: shapeIcon("arrows"),
  chevrons: shapeIcon("chevrons"),
  brackets: shapeIcon("brackets"),
  dots: shapeIcon("dots"),
  polygon: shapeIcon("polygon"),
  image: shapeIcon("image"),
};

export function ShapeIcon({ kind, size, color }: { kind: LayerKind; size?: number; color?: string }) {
  const Icon = SHAPE_ICONS[kind];
  return <Icon aria-hidden size={size} color={color} />;
}
