// Poses drawn both in place and from sprites, compared pixel by pixel in the browser
// tests (Chromium) and in the overlay page of the real program (WebKitGTK).
import type { CrosshairAdjust, CrosshairLayer, LayerKind } from "../model/crosshair";
import type { Harness } from "./harness";

export type LayerSpec = Partial<CrosshairLayer> & { kind: LayerKind };

export interface SpriteCase {
  readonly name: string;
  readonly layers: readonly LayerSpec[];
  readonly adjust?: Partial<CrosshairAdjust>;
  readonly zoom?: number;
  /** The clock the layers are posed at (turns rainbows, picks picture frames). */
  readonly clock?: number;
  /** Pose alpha, as an opacity track gives it. */
  readonly alpha?: number;
  /** The last frame is drawn this many whole pixels away, reusing the sprites. */
  readonly shift?: readonly [number, number];
  /** Nothing blurred: painted in place, never from sprites. */
  readonly inPlace?: boolean;
}

export interface SpriteComparison {
  readonly name: string;
  /** Largest difference of a colour or alpha channel, over a clear and a coloured canvas. */
  readonly worst: number;
  /**
   * The same for the colour a pixel adds over what lies below it (colour times alpha):
   * what shows. Nearly clear pixels hold hardly any colour, which `worst` magnifies.
   */
  readonly worstAdded: number;
  /** Sprites kept after the last frame. */
  readonly sprites: number;
  /** Pixels painted at all. */
  readonly ink: number;
}

const OUTLINE = { enabled: true, color: "#101080", opacity: 0.8, thickness: 1.5, blur: 0 };
const fill = (blur = 0, opacity = 0.85) => ({ color: "#38f28b", opacity, blur });
const blurred = (blur: number) => ({ fill: fill(blur), outline: { ...OUTLINE, blur: blur / 2 } });
const KINDS: LayerKind[] = ["cross", "circle", "dots", "arrows", "chevrons", "brackets", "polygon", "dot"];

export const SPRITE_CASES: readonly SpriteCase[] = [
  ...KINDS.flatMap((kind) =>
    [0, 1.3].map((blur) => ({
      name: `${kind}, blur ${blur}, turned 33.3 degrees, off centre`,
      inPlace: blur === 0,
      layers: [
        { kind, gap: 6.3, length: 9.2, thickness: 2.6, rotation: 33.3, segmentGap: 12, x: 3.4, y: -2.2, ...blurred(blur) },
      ],
    })),
  ),
  ...[0, 90, 180, 270].flatMap((rotation) =>
    [false, true].map((halfPixel) => ({
      name: `blurred cross of thickness 3 turned ${rotation} degrees, halfPixel ${halfPixel}`,
      layers: [{ kind: "cross" as const, thickness: 3, gap: 3, length: 7, rotation, ...blurred(1) }],
      adjust: { halfPixel },
    })),
  ),
  {
    name: "round dots, round circle segments, round chevrons and an open polygon",
    layers: [
      { kind: "dots", round: true, gap: 14, thickness: 4, ...blurred(1) },
      { kind: "circle", round: true, rays: 3, segmentGap: 30, gap: 20, thickness: 3, ...blurred(0.7) },
      { kind: "chevrons", round: true, direction: "out", gap: 26, length: 6, ...blurred(0) },
      { kind: "polygon", sides: 6, gap: 34, thickness: 2, ...blurred(1.5) },
    ],
  },
  {
    name: "filled polygon and arrows pointing out",
    layers: [
      { kind: "polygon", filled: true, sides: 3, gap: 9, rotation: 10, ...blurred(1) },
      { kind: "arrows", direction: "out", gap: 14, length: 10, thickness: 6, ...blurred(0) },
    ],
  },
  {
    name: "tinted translucent layer at crosshair opacity 0.7 and pose alpha 0.6",
    layers: [{ kind: "brackets", gap: 12, length: 8, thickness: 3, opacity: 0.8, ...blurred(1.2) }],
    adjust: { tint: "#ff80c0", opacity: 0.7 },
    alpha: 0.6,
  },
  {
    name: "rainbow at 777 ms, with an outline that keeps its colour",
    layers: [{ kind: "chevrons", rainbow: 2, gap: 10, ...blurred(1) }],
    clock: 777,
  },
  {
    name: "ray colours, a hidden ray and a longer ray",
    layers: [
      {
        kind: "cross",
        rotation: 20,
        rayOverrides: { "1": { color: "#ff0000" }, "2": { hidden: true }, "3": { extra: 4, color: "#3050ff" } },
        ...blurred(1),
      },
    ],
  },
  {
    name: "zoom 2, layer scale 1.5, crosshair scale 1.25",
    layers: [{ kind: "arrows", scale: 1.5, gap: 5, length: 5, thickness: 3, x: 1.3, ...blurred(0.8) }],
    adjust: { scale: 1.25 },
    zoom: 2,
  },
  {
    name: "layers stacked over each other",
    layers: [
      { kind: "dot", round: true, thickness: 5, ...blurred(0.5) },
      { kind: "cross", gap: 2, length: 12, thickness: 2, rotation: 45, ...blurred(1) },
      { kind: "circle", gap: 8, thickness: 3, fill: fill(2, 0.5), outline: { ...OUTLINE, blur: 1 } },
      { kind: "polygon", filled: true, sides: 4, gap: 18, rotation: 45, fill: fill(3, 0.4), outline: OUTLINE },
    ],
  },
  {
    name: "moved by whole pixels after its sprites were made",
    layers: [{ kind: "circle", rays: 4, segmentGap: 20, gap: 12, thickness: 3, rotation: 10, ...blurred(1.1) }],
    shift: [3, -2],
  },
];

/**
 * Runs in the page with the harness loaded: draws each case once in place and in three
 * frames through a sprite cache (painted in place in the first, sprites made in the
 * second and copied in the third), on a clear canvas and on a coloured one, and compares
 * the pixels.
 */
export function compareWithSprites({ cases, size }: { cases: readonly SpriteCase[]; size: number }): SpriteComparison[] {
  const { animation, crosshair, render, spriteCache } = (window as unknown as { tarvex: Harness }).tarvex;
  return cases.map((spriteCase) => {
    const layers = spriteCase.layers.map(({ kind, ...rest }) => crosshair.newLayer(kind, rest));
    const poses = layers.map((layer) => ({
      ...animation.poseLayer(layer, undefined, spriteCase.clock ?? 0),
      alpha: spriteCase.alpha ?? 1,
    }));
    const adjust = { ...crosshair.DEFAULT_ADJUST, ...spriteCase.adjust };
    const [dx, dy] = spriteCase.shift ?? [0, 0];
    const at = (frame: number, frames: number) => {
      const last = frame === frames - 1;
      return { zoom: spriteCase.zoom ?? 1, cx: size / 2 + (last ? dx : 0), cy: size / 2 + (last ? dy : 0), adjust };
    };
    let worst = 0;
    let worstAdded = 0;
    let sprites = 0;
    let ink = 0;
    for (const background of [undefined, "rgba(200,40,90,0.5)"]) {
      const paint = (frames: number, cache?: InstanceType<typeof spriteCache.SpriteCache>) => {
        const canvas = document.createElement("canvas");
        canvas.width = canvas.height = size;
        const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
        for (let frame = 0; frame < frames; frame++) {
          ctx.clearRect(0, 0, size, size);
          if (background) {
            ctx.fillStyle = background;
            ctx.fillRect(0, 0, size, size);
          }
          render.drawCrosshair(ctx, poses, at(frame, frames), cache);
        }
        return ctx.getImageData(0, 0, size, size).data;
      };
      // Every sprite at once, so that the third frame is drawn from sprites alone.
      const cache = new spriteCache.SpriteCache({ newPerFrame: Infinity });
      const direct = paint(1);
      const composed = paint(3, cache);
      sprites = Math.max(sprites, cache.size);
      for (let i = 0; i < direct.length; i++) {
        worst = Math.max(worst, Math.abs(direct[i]! - composed[i]!));
        const alpha = i - (i % 4) + 3;
        const added = (data: Uint8ClampedArray) => (i === alpha ? data[i]! : (data[i]! * data[alpha]!) / 255);
        worstAdded = Math.max(worstAdded, Math.abs(added(direct) - added(composed)));
        if (!background && i === alpha && direct[i]! > 0) ink++;
      }
    }
    return { name: spriteCase.name, worst, worstAdded, sprites, ink };
  });
}

/** 1.4 s of frames of a crosshair reaching 110 pixels from its centre; every 15th on the sheet. */
export const SHEET = { size: 256, frames: 90, every: 15 };

export interface AnimationSheet {
  /** PNG data URL: one row per frame shown, drawn in place (left) and from sprites (right). */
  readonly png: string;
  /** Largest difference of a channel between the two over every frame drawn. */
  readonly worst: number;
  /** The same for the colour a pixel adds (see `SpriteComparison.worstAdded`). */
  readonly worstAdded: number;
  /** Sprites copied over all frames: the sheet shows frames drawn from them. */
  readonly copies: number;
}

/**
 * Runs in the page with the harness loaded: plays a crosshair (a crosshair record, as in
 * a file) frame by frame as the overlay does, once drawn in place and once through a
 * sprite cache kept from frame to frame, compares every frame and lays every `every`th
 * one side by side on a sheet.
 */
export function animationSheet({
  crosshair,
  size,
  frames,
  every,
}: {
  crosshair: unknown;
  size: number;
  frames: number;
  every: number;
}): AnimationSheet {
  const { animation, normalise, overlay, spriteCache } = (window as unknown as { tarvex: Harness }).tarvex;
  const { layers, adjust } = normalise.normaliseCrosshair(crosshair)!;
  const canvas = () => {
    const surface = document.createElement("canvas");
    surface.width = surface.height = size;
    return { surface, ctx: surface.getContext("2d", overlay.OVERLAY_CANVAS)! };
  };
  const ways = [
    { ...canvas(), player: new animation.AnimationPlayer(layers), cache: undefined },
    { ...canvas(), player: new animation.AnimationPlayer(layers), cache: new spriteCache.SpriteCache() },
  ];
  const sheet = document.createElement("canvas");
  sheet.width = 2 * size;
  sheet.height = Math.ceil(frames / every) * size;
  const sheetCtx = sheet.getContext("2d")!;
  sheetCtx.fillStyle = "#2b3340";
  sheetCtx.fillRect(0, 0, sheet.width, sheet.height);
  let worst = 0;
  let worstAdded = 0;
  let copies = 0;
  for (let frame = 0; frame < frames; frame++) {
    const [direct, composed] = ways.map(({ ctx, player, cache }) => {
      player.step(16);
      ctx.clearRect(0, 0, size, size);
      const drawImage = ctx.drawImage;
      ctx.drawImage = (...args: unknown[]) => {
        copies++;
        (drawImage as (...copied: unknown[]) => void).apply(ctx, args);
      };
      overlay.drawOverlayScene(ctx, size, size, { target: { poses: player.pose(), adjust }, hud: [], moveMode: false, moving: true }, cache);
      ctx.drawImage = drawImage;
      return ctx.getImageData(0, 0, size, size).data;
    });
    for (let i = 0; i < direct!.length; i++) {
      worst = Math.max(worst, Math.abs(direct![i]! - composed![i]!));
      const alpha = i - (i % 4) + 3;
      const added = (data: Uint8ClampedArray) => (i === alpha ? data[i]! : (data[i]! * data[alpha]!) / 255);
      worstAdded = Math.max(worstAdded, Math.abs(added(direct!) - added(composed!)));
    }
    if (frame % every === 0) {
      ways.forEach(({ surface }, column) => sheetCtx.drawImage(surface, column * size, (frame / every) * size));
    }
  }
  return { png: sheet.toDataURL("image/png"), worst, worstAdded, copies };
}
