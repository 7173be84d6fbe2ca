import { buildBuiltinPresets } from "../app/presets";

/*
 * A large stored library for the library page's browser tests and benchmark: `count`
 * crosshairs of a few shapes and colours over a handful of categories. The built-ins count as seen and deleted, so the
 * library holds exactly `count`.
 */

const KINDS = ["cross", "dot", "circle", "arrows", "chevrons", "brackets", "dots", "polygon"] as const;
const COLORS = ["#38f28b", "#22e3ff", "#ff3b4a", "#ffffff", "#ffe14a", "#ff5fd2"] as const;
const CATEGORIES = ["Cross", "Dot", "Circle", "Neon", "Scopes", "Mine"] as const;

export function largeLibraryFile(count: number): string {
  const crosshairs = Array.from({ length: count }, (_, n) => {
    const kind = KINDS[n % KINDS.length]!;
    const color = COLORS[n % COLORS.length]!;
    return {
      id: `big-${n}`,
      name: `${kind[0]!.toUpperCase()}${kind.slice(1)} ${n + 1}`,
      category: CATEGORIES[n % CATEGORIES.length],
      favorite: n % 17 === 0,
      author: "You",
      source: "local",
      created: 1_700_000_000_000 + n,
      modified: 1_700_000_000_000 + n,
      layers: [
        { kind: "dot", thickness: 2, fill: { color, opacity: 1, blur: 0 } },
        { kind, gap: 4 + (n % 5), length: 6 + (n % 7), thickness: 2, fill: { color, opacity: 1, blur: 0 }, rainbow: n % 50 === 0 ? 3 : 0 },
      ],
    };
  });
  return JSON.stringify({ version: 1, activeId: "big-0", categories: ["Mine"], seenBuiltins: buildBuiltinPresets().map((c) => c.id), crosshairs });
}
