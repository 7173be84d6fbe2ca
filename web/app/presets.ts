import {
  DEFAULT_ADJUST,
  newLayer,
  type AnimParam,
  type Crosshair,
  type CrosshairLayer,
  type LayerAnimation,
  type LayerKind,
  type LayerOutline,
  type LayerPaint,
} from "../model/crosshair";

export const PRESET_COLORS = Object.freeze({
  Green: "#38f28b",
  Cyan: "#22e3ff",
  Red: "#ff3b4a",
  Yellow: "#ffe14a",
  White: "#ffffff",
  Magenta: "#ff3df0",
  Orange: "#ff7a1a",
  Lime: "#b4ff3d",
  Violet: "#a47bff",
  Pink: "#ff6fae",
} as const);
export type PresetColorName = keyof typeof PRESET_COLORS;

/** The category order of the library page. */
export const PRESET_CATEGORIES: readonly string[] = Object.freeze([
  "Cross",
  "Cross-Dot",
  "Dot",
  "Circle",
  "Arrows",
  "Chevrons",
  "Brackets",
  "X-Cross",
  "T-Shape",
  "Shapes",
  "Combo",
  "Minimal",
  "Scopes",
  "Neon",
  "Rainbow",
  "Animated",
]);

export const BLACK_OUTLINE: LayerOutline = Object.freeze({
  enabled: true,
  color: "#000000",
  opacity: 1,
  thickness: 1,
  blur: 0,
});
export const NO_OUTLINE: LayerOutline = Object.freeze({ ...BLACK_OUTLINE, enabled: false });

const { Green, Cyan, Red, Yellow, White, Orange, Violet, Pink } = PRESET_COLORS;
/** The warm end of the hue cycle that rainbow layers start from. */
const RAINBOW_RED = "#ff3b4a";

type Members = Partial<CrosshairLayer>;

function paint(color: string, opacity = 1, blur = 0): LayerPaint {
  return { color, opacity, blur };
}

function glow(color: string, opacity: number, thickness: number, blur: number): LayerOutline {
  return { enabled: true, color, opacity, thickness, blur };
}

function cross(color: string, members: Members = {}): CrosshairLayer {
  return newLayer("cross", {
    name: "Cross",
    fill: paint(color),
    outline: BLACK_OUTLINE,
    length: 6,
    thickness: 2,
    gap: 4,
    ...members,
  });
}

function dot(color: string, size = 2, members: Members = {}): CrosshairLayer {
  return newLayer("dot", {
    name: "Dot",
    fill: paint(color),
    outline: BLACK_OUTLINE,
    thickness: size,
    ...members,
  });
}

/** A layer of the kind filled with the colour, outlined in black unless the members say otherwise. */
function shape(kind: LayerKind, name: string, color: string, members: Members): CrosshairLayer {
  return newLayer(kind, { name, fill: paint(color), outline: BLACK_OUTLINE, ...members });
}

type Keys = readonly (readonly [t: number, v: number])[];

function animation(
  trigger: LayerAnimation["trigger"],
  tracks: Partial<Record<AnimParam, Keys>>,
  members: Partial<Omit<LayerAnimation, "trigger" | "tracks">> = {},
): LayerAnimation {
  return {
    activation: "hold",
    onRelease: "reverse",
    loop: false,
    duration: 300,
    ...members,
    trigger,
    tracks: Object.entries(tracks).map(([param, keys]) => ({
      param: param as AnimParam,
      keys: keys.map(([t, v]) => ({ t, v })),
    })),
  };
}

interface PresetDef {
  readonly name: string;
  readonly category: string;
  readonly layers: readonly CrosshairLayer[];
}

type ColorRow = readonly (readonly [name: string, color: string])[];

function named(names: readonly PresetColorName[]): ColorRow {
  return names.map((name) => [name, PRESET_COLORS[name]] as const);
}

function crossPresets(): PresetDef[] {
  const category = "Cross";
  const defs: PresetDef[] = named([
    "Green",
    "Cyan",
    "Red",
    "Yellow",
    "White",
    "Magenta",
    "Orange",
    "Lime",
  ]).map(([name, color]) => ({ name: `${name} | Cross`, category, layers: [cross(color)] }));
  for (const [name, color] of named(["Green", "Cyan", "Red", "White"])) {
    defs.push(
      { name: `${name}-Thin | Cross`, category, layers: [cross(color, { thickness: 1, length: 8, gap: 5 })] },
      { name: `${name}-Bold | Cross`, category, layers: [cross(color, { thickness: 4, length: 8, gap: 6 })] },
    );
  }
  for (const [name, color] of named(["Cyan", "Yellow", "Pink"])) {
    defs.push({ name: `${name}-Tiny | Cross`, category, layers: [cross(color, { length: 3, gap: 2 })] });
  }
  defs.push(
    {
      name: "Hairline | Cross",
      category,
      layers: [
        cross(White, { thickness: 1, length: 16, gap: 8, outline: NO_OUTLINE, fill: paint(White, 0.85) }),
      ],
    },
    { name: "Solid-Green | Cross", category, layers: [cross(Green, { gap: 0, length: 9, thickness: 2 })] },
    { name: "Neon-Cyan | Cross", category, layers: [cross(Cyan, { outline: glow(Cyan, 0.6, 1, 2) })] },
    { name: "Inverse | Cross", category, layers: [cross("#000000", { outline: glow(White, 1, 1, 0) })] },
  );
  return defs;
}

function simplePresets(): PresetDef[] {
  const defs: PresetDef[] = [];
  for (const [name, color] of named(["Orange", "Red", "Cyan", "White"])) {
    defs.push({
      name: `${name} | X-Cross`,
      category: "X-Cross",
      layers: [cross(color, { rotation: 45, length: 6, gap: 4 })],
    });
  }
  for (const [name, color] of named(["Green", "Yellow", "White"])) {
    defs.push({
      name: `${name} | T-Shape`,
      category: "T-Shape",
      layers: [cross(color, { tStyle: true, length: 7, gap: 3 })],
    });
  }
  for (const [name, color] of named(["Green", "Cyan", "Red", "Yellow", "White", "Magenta"])) {
    defs.push({ name: `${name} | Cross-Dot`, category: "Cross-Dot", layers: [dot(color), cross(color)] });
  }
  defs.push(
    { name: "Red-on-White | Cross-Dot", category: "Cross-Dot", layers: [dot(Red), cross(White, { gap: 5 })] },
    {
      name: "Cyan-on-Black | Cross-Dot",
      category: "Cross-Dot",
      layers: [dot(Cyan), cross("#111111", { gap: 5, outline: glow(White, 0.6, 1, 0) })],
    },
  );
  for (const [name, color] of named(["Green", "Cyan", "Red", "Yellow", "White", "Magenta", "Lime"])) {
    defs.push({ name: `${name} | Dot`, category: "Dot", layers: [dot(color, 4, { round: true })] });
  }
  for (const [name, color] of named(["Green", "Cyan", "Red", "White"])) {
    defs.push({ name: `${name}-Square 2\u00d72 | Dot`, category: "Dot", layers: [dot(color, 2)] });
  }
  defs.push(
    { name: "Big-Red | Dot", category: "Dot", layers: [dot(Red, 8, { round: true })] },
    {
      name: "Glow-Pink | Dot",
      category: "Dot",
      layers: [dot(Pink, 4, { round: true, outline: glow(Pink, 0.5, 2, 3) })],
    },
  );
  return defs;
}

function ringPresets(): PresetDef[] {
  const category = "Circle";
  const defs: PresetDef[] = named(["Green", "Cyan", "Red", "White", "Violet"]).map(([name, color]) => ({
    name: `${name} | Ring`,
    category,
    layers: [dot(color), shape("circle", "Ring", color, { gap: 9, thickness: 1.5 })],
  }));
  for (const [name, color] of named(["Cyan", "Orange", "Magenta"])) {
    defs.push({
      name: `${name} | Split Ring`,
      category,
      layers: [
        dot(color),
        shape("circle", "Arcs", color, { gap: 11, thickness: 2, rays: 4, segmentGap: 40, rotation: 45 }),
      ],
    });
  }
  defs.push(
    {
      name: "Scope | Circle",
      category,
      layers: [
        dot(Red, 2, { round: true }),
        cross(White, { gap: 14, length: 30, thickness: 1, outline: NO_OUTLINE, fill: paint(White, 0.9) }),
        shape("circle", "Ring", White, { outline: NO_OUTLINE, gap: 46, thickness: 1 }),
      ],
    },
    {
      name: "Double | Ring",
      category,
      layers: [
        dot(Cyan),
        shape("circle", "Inner", Cyan, { gap: 6, thickness: 1 }),
        shape("circle", "Outer", Cyan, { gap: 13, thickness: 1, rays: 8, segmentGap: 20 }),
      ],
    },
  );
  return defs;
}

function pointerPresets(): PresetDef[] {
  const defs: PresetDef[] = named(["Cyan", "Red", "Yellow", "Violet"]).map(([name, color]) => ({
    name: `${name} | Arrows`,
    category: "Arrows",
    layers: [dot(color), shape("arrows", "Arrows", color, { rays: 4, length: 8, thickness: 6, gap: 6 })],
  }));
  for (const [name, color] of named(["Green", "Magenta"])) {
    defs.push({
      name: `${name}-Trident | Arrows`,
      category: "Arrows",
      layers: [
        dot(color),
        shape("arrows", "Arrows", color, { rays: 3, length: 9, thickness: 6, gap: 6, rotation: 90 }),
      ],
    });
  }
  defs.push({
    name: "White-Out | Arrows",
    category: "Arrows",
    layers: [
      dot(White),
      shape("arrows", "Arrows", White, { rays: 4, length: 6, thickness: 6, gap: 8, direction: "out" }),
    ],
  });
  for (const [name, color] of named(["Cyan", "Orange", "Lime"])) {
    defs.push({
      name: `${name} | Chevrons`,
      category: "Chevrons",
      layers: [dot(color), shape("chevrons", "Chevrons", color, { rays: 4, length: 5, thickness: 2, gap: 7 })],
    });
  }
  for (const [name, color] of named(["White", "Red", "Cyan", "Yellow"])) {
    defs.push({
      name: `${name} | Brackets`,
      category: "Brackets",
      layers: [
        dot(color),
        shape("brackets", "Brackets", color, { rays: 4, length: 6, thickness: 2, gap: 12, rotation: 45 }),
      ],
    });
  }
  defs.push({
    name: "Angle | Brackets",
    category: "Brackets",
    layers: [
      dot(Orange),
      shape("brackets", "Sides", Orange, { rays: 2, length: 7, thickness: 2, gap: 12, rotation: 0 }),
    ],
  });
  return defs;
}

function shapePresets(): PresetDef[] {
  const category = "Shapes";
  return [
    {
      name: "Diamond | Shape",
      category,
      layers: [dot(Cyan), shape("polygon", "Diamond", Cyan, { sides: 4, gap: 8, thickness: 1.5, rotation: 0 })],
    },
    {
      name: "Box | Shape",
      category,
      layers: [dot(Green), shape("polygon", "Box", Green, { sides: 4, gap: 9, thickness: 1.5, rotation: 45 })],
    },
    {
      name: "Delta | Shape",
      category,
      layers: [shape("polygon", "Triangle", Yellow, { sides: 3, gap: 6, filled: true, rotation: 180 })],
    },
    {
      name: "Dots-Ring | Shape",
      category,
      layers: [dot(White), shape("dots", "Dots", White, { rays: 8, gap: 9, thickness: 2 })],
    },
  ];
}

function firstAnimatedPresets(): PresetDef[] {
  const category = "Animated";
  return [
    {
      name: "Recoil | Cross",
      category,
      layers: [
        dot(Green),
        cross(Green, { anim: animation("fire", { gap: [[0, 4], [160, 10]] }, { duration: 160 }) }),
      ],
    },
    {
      name: "Focus | Brackets",
      category,
      layers: [
        dot(Cyan),
        shape("brackets", "Brackets", Cyan, {
          rays: 4,
          length: 6,
          thickness: 2,
          gap: 18,
          rotation: 45,
          anim: animation("aim", { gap: [[0, 18], [220, 10]] }, { duration: 220 }),
        }),
      ],
    },
    {
      name: "Pulse | Ring",
      category,
      layers: [
        dot(Red, 2, { round: true }),
        shape("circle", "Pulse", Red, {
          outline: NO_OUTLINE,
          gap: 8,
          thickness: 1.5,
          anim: animation(
            "autoplay",
            { scale: [[0, 0.6], [1400, 1.6]], opacity: [[0, 1], [1400, 0]] },
            { loop: true, duration: 1400 },
          ),
        }),
      ],
    },
    {
      name: "Spin | X-Cross",
      category,
      layers: [
        dot(Orange),
        cross(Orange, {
          rotation: 45,
          anim: animation(
            "fire",
            { rotation: [[0, 45], [240, 135]] },
            { activation: "press", onRelease: "reset", duration: 240 },
          ),
        }),
      ],
    },
  ];
}

function rainbowPresets(): PresetDef[] {
  const category = "Rainbow";
  return [
    { name: "Rainbow | Cross", category, layers: [cross(RAINBOW_RED, { rainbow: 3 })] },
    {
      name: "Rainbow-Thin | Cross",
      category,
      layers: [cross(RAINBOW_RED, { rainbow: 3, thickness: 1, length: 9, gap: 5 })],
    },
    {
      name: "Rainbow-Fat | Cross",
      category,
      layers: [cross(RAINBOW_RED, { rainbow: 3, thickness: 4, length: 8, gap: 5 })],
    },
    { name: "Rainbow | Dot", category, layers: [dot(RAINBOW_RED, 5, { round: true, rainbow: 3 })] },
    {
      name: "Rainbow | Ring",
      category,
      layers: [dot(White), shape("circle", "Ring", RAINBOW_RED, { gap: 10, thickness: 2, rainbow: 3 })],
    },
    {
      name: "Rainbow | Arrows",
      category,
      layers: [
        dot(White),
        shape("arrows", "Arrows", RAINBOW_RED, { rays: 4, length: 8, thickness: 6, gap: 6, rainbow: 3 }),
      ],
    },
    {
      name: "Rainbow | Brackets",
      category,
      layers: [
        dot(White),
        shape("brackets", "Brackets", RAINBOW_RED, {
          rays: 4,
          length: 6,
          thickness: 2,
          gap: 12,
          rotation: 45,
          rainbow: 4,
        }),
      ],
    },
    {
      name: "Slow-Rainbow | Cross-Dot",
      category,
      layers: [dot(White), cross(RAINBOW_RED, { rainbow: 8 })],
    },
  ];
}

function minimalPresets(): PresetDef[] {
  const category = "Minimal";
  return [
    { name: "Pinpoint | Dot", category, layers: [dot(White, 1, { outline: NO_OUTLINE })] },
    { name: "Pinpoint-Outlined | Dot", category, layers: [dot(White, 1)] },
    { name: "Micro-Green | Cross", category, layers: [cross(Green, { length: 2, gap: 1, thickness: 1 })] },
    { name: "Micro-Cyan | Cross", category, layers: [cross(Cyan, { length: 2, gap: 1, thickness: 1 })] },
    {
      name: "Plus-White | Cross",
      category,
      layers: [cross(White, { length: 3, gap: 0, thickness: 1, outline: NO_OUTLINE })],
    },
    {
      name: "Soft-White | Dot",
      category,
      layers: [dot(White, 3, { round: true, outline: NO_OUTLINE, fill: paint(White, 0.7) })],
    },
    {
      name: "Ghost | Ring",
      category,
      layers: [
        shape("circle", "Ring", White, { fill: paint(White, 0.55), outline: NO_OUTLINE, gap: 6, thickness: 1 }),
      ],
    },
    {
      name: "Gap-Only | Cross",
      category,
      layers: [cross(White, { length: 4, gap: 7, thickness: 1, outline: NO_OUTLINE })],
    },
  ];
}

function scopePresets(): PresetDef[] {
  const category = "Scopes";
  const black = "#000000";
  const mils = [20, 40, 60].map((gap, i) =>
    shape("dots", `Mils ${i + 1}`, black, { outline: NO_OUTLINE, rays: 4, thickness: 3, round: true, gap }),
  );
  const ticks = [
    ["Ticks", 6, 10],
    ["Ticks 2", 4, 18],
    ["Ticks 3", 2, 26],
  ] as const;
  return [
    {
      name: "Mil-Dot | Scope",
      category,
      layers: [
        cross(black, { gap: 0, length: 120, thickness: 1, outline: NO_OUTLINE, fill: paint(black, 0.85) }),
        ...mils,
      ],
    },
    {
      name: "Duplex | Scope",
      category,
      layers: [
        cross("#111111", { gap: 0, length: 30, thickness: 1, outline: NO_OUTLINE }),
        cross("#111111", { name: "Posts", gap: 30, length: 90, thickness: 4, outline: NO_OUTLINE }),
      ],
    },
    {
      name: "Red-Chevron | Scope",
      category,
      layers: [
        shape("chevrons", "Chevron", Red, {
          rays: 1,
          length: 7,
          thickness: 2,
          gap: 2,
          rotation: 90,
          direction: "in",
        }),
        cross(White, { gap: 18, length: 40, thickness: 1, outline: NO_OUTLINE, fill: paint(White, 0.8) }),
      ],
    },
    {
      name: "Holo | Scope",
      category,
      layers: [
        dot(Red, 2, { round: true, outline: NO_OUTLINE, fill: paint(Red, 1, 0.5) }),
        shape("circle", "Ring", Red, {
          fill: paint(Red, 0.9, 0.5),
          outline: NO_OUTLINE,
          gap: 24,
          thickness: 1.5,
          rays: 4,
          segmentGap: 30,
        }),
      ],
    },
    {
      name: "Range | Scope",
      category,
      layers: [
        dot(Green),
        ...ticks.map(([name, thickness, gap]) =>
          shape("cross", name, Green, { rays: 1, length: 1, rotation: 90, thickness, gap }),
        ),
      ],
    },
  ];
}

function comboPresets(): PresetDef[] {
  const category = "Combo";
  const defs: PresetDef[] = named(["Cyan", "Green", "Magenta"]).map(([name, color]) => ({
    name: `${name}-Halo | Combo`,
    category,
    layers: [
      dot(color),
      shape("circle", "Halo", color, { gap: 7, thickness: 1 }),
      cross(color, { gap: 11, length: 5 }),
    ],
  }));
  defs.push(
    {
      name: "Target | Combo",
      category,
      layers: [
        dot(Red, 2, { round: true }),
        shape("circle", "Inner", White, { gap: 6, thickness: 1 }),
        shape("circle", "Outer", Red, { gap: 12, thickness: 1.5 }),
      ],
    },
    {
      name: "Compass | Combo",
      category,
      layers: [
        dot(White),
        cross(White, { gap: 5, length: 5 }),
        shape("dots", "Corners", Yellow, { rays: 4, gap: 9, thickness: 2, rotation: 45 }),
      ],
    },
    {
      name: "Box-Lock | Combo",
      category,
      layers: [
        dot(Green),
        shape("brackets", "Box", Green, { rays: 4, length: 5, thickness: 1.5, gap: 9, rotation: 45 }),
        cross(Green, { gap: 15, length: 6, thickness: 1 }),
      ],
    },
    {
      name: "Fangs | Combo",
      category,
      layers: [
        dot(Orange),
        shape("chevrons", "Fangs", Orange, { rays: 2, length: 6, thickness: 2, gap: 8, direction: "in" }),
      ],
    },
    {
      name: "Tri-Lock | Combo",
      category,
      layers: [
        dot(Cyan),
        shape("arrows", "Arrows", Cyan, { rays: 3, length: 7, thickness: 5, gap: 9, rotation: -90 }),
        shape("circle", "Ring", Cyan, { fill: paint(Cyan, 0.6), outline: NO_OUTLINE, gap: 20, thickness: 1 }),
      ],
    },
    {
      name: "Hex | Combo",
      category,
      layers: [dot(White), shape("polygon", "Hex", Violet, { sides: 6, gap: 10, thickness: 1.5, rotation: 30 })],
    },
    {
      name: "Square-Dot | Combo",
      category,
      layers: [dot(Yellow), shape("polygon", "Box", Yellow, { sides: 4, gap: 7, thickness: 1, rotation: 45 })],
    },
    {
      name: "T-Sight | Combo",
      category,
      layers: [dot(Red), cross(Red, { tStyle: true, gap: 6, length: 12, thickness: 1 })],
    },
    {
      name: "Dotted | Combo",
      category,
      layers: [
        dot(White),
        ...[6, 11, 16].map((gap, i) => shape("dots", `Dots ${i + 1}`, White, { rays: 4, thickness: 2, gap })),
      ],
    },
  );
  return defs;
}

function neonPresets(): PresetDef[] {
  const category = "Neon";
  const defs: PresetDef[] = named(["Cyan", "Magenta", "Lime", "Orange", "Violet"]).map(([name, color]) => ({
    name: `Neon-${name} | Neon`,
    category,
    layers: [dot(White, 2, { outline: NO_OUTLINE }), cross(color, { outline: glow(color, 0.7, 1.5, 3) })],
  }));
  defs.push({
    name: "Neon-Ring | Neon",
    category,
    layers: [
      dot(White, 2, { round: true, outline: NO_OUTLINE }),
      shape("circle", "Ring", Pink, { outline: glow(Pink, 0.7, 1.5, 4), gap: 9, thickness: 1.5 }),
    ],
  });
  return defs;
}

function lastAnimatedPresets(): PresetDef[] {
  const category = "Animated";
  const pressed = { activation: "press", onRelease: "reverse" } as const;
  return [
    {
      name: "Breathing | Dot",
      category,
      layers: [
        dot(Cyan, 4, {
          round: true,
          anim: animation(
            "autoplay",
            { scale: [[0, 1], [1000, 1.5], [2000, 1]] },
            { loop: true, duration: 2000 },
          ),
        }),
      ],
    },
    {
      name: "Spread | Cross",
      category,
      layers: [
        dot(Yellow),
        cross(Yellow, {
          anim: animation(
            "fire",
            { gap: [[0, 4], [120, 12]], length: [[0, 6], [120, 8]] },
            { ...pressed, duration: 120 },
          ),
        }),
      ],
    },
    {
      name: "Tighten | Ring",
      category,
      layers: [
        dot(Green),
        shape("circle", "Ring", Green, {
          gap: 14,
          thickness: 1.5,
          anim: animation("aim", { scale: [[0, 1], [200, 0.5]] }, { duration: 200 }),
        }),
      ],
    },
    {
      name: "Orbit | Brackets",
      category,
      layers: [
        dot(White),
        shape("brackets", "Orbit", Violet, {
          rays: 4,
          length: 5,
          thickness: 2,
          gap: 12,
          rotation: 45,
          anim: animation("autoplay", { rotation: [[0, 45], [4000, 405]] }, { loop: true, duration: 4000 }),
        }),
      ],
    },
    {
      name: "Hit-Flash | Cross",
      category,
      layers: [
        dot(Red, 3, {
          round: true,
          anim: animation("fire", { opacity: [[0, 0], [90, 1]] }, { ...pressed, duration: 90 }),
        }),
        cross(White),
      ],
    },
    {
      name: "Fade-In | Ring",
      category,
      layers: [
        dot(Cyan),
        shape("circle", "Ring", Cyan, {
          gap: 9,
          thickness: 1.5,
          anim: animation("aim", { opacity: [[0, 0], [160, 1]] }, { duration: 160 }),
        }),
      ],
    },
  ];
}

/**
 * The built-in crosshairs, made afresh on each call. Their ids come from their
 * position, and the library recognises built-ins by id across versions, so new
 * presets may only ever be appended.
 */
export function buildBuiltinPresets(): Crosshair[] {
  const defs = [
    ...crossPresets(),
    ...simplePresets(),
    ...ringPresets(),
    ...pointerPresets(),
    ...shapePresets(),
    ...firstAnimatedPresets(),
    ...rainbowPresets(),
    ...minimalPresets(),
    ...scopePresets(),
    ...comboPresets(),
    ...neonPresets(),
    ...lastAnimatedPresets(),
  ];
  return defs.map((def, index) => {
    const number = index + 1;
    return {
      id: builtinId(number),
      name: def.name,
      category: def.category,
      favorite: false,
      author: "Tarvex",
      source: "builtin",
      created: 0,
      modified: 0,
      layers: def.layers.map((layer, position) => ({ ...layer, id: `b${number}-${position}` })),
      adjust: { ...DEFAULT_ADJUST },
    };
  });
}

function builtinId(number: number): string {
  return `builtin-${String(number).padStart(3, "0")}`;
}
