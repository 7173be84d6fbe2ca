import { newId } from "../../model/bridge";
import {
  DEFAULT_ADJUST,
  newLayer,
  type Crosshair,
  type CrosshairLayer,
  type LayerOutline,
  type LayerPaint,
} from "../../model/crosshair";
import { loadPictureSize, pictureFitScale } from "../../model/pictures";
import { FALLBACK_CATEGORY } from "./libraryView";

/*
 * The crosshairs a user starts from: the templates, a copy of a library crosshair, and a
 * picture. Each factory hands back a finished crosshair; the caller adds it.
 */

export interface CrosshairTemplate {
  readonly name: string;
  readonly description: string;
  /** A fresh set of the template's layers, top first, each with its own id. */
  readonly layers: () => CrosshairLayer[];
}

const BLACK_OUTLINE: LayerOutline = { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 0 };
const OUTLINE_OFF: LayerOutline = { ...BLACK_OUTLINE, enabled: false };
const fill = (color: string): LayerPaint => ({ color, opacity: 1, blur: 0 });

export const NEW_CROSSHAIR_TEMPLATES: readonly CrosshairTemplate[] = [
  { name: "Blank", description: "An empty canvas", layers: () => [] },
  {
    name: "Cross",
    description: "Four rays with a gap",
    layers: () => [newLayer("cross", { fill: fill("#38f28b"), outline: BLACK_OUTLINE })],
  },
  {
    name: "Cross + dot",
    description: "The classic",
    layers: () => [
      newLayer("dot", { fill: fill("#38f28b"), outline: BLACK_OUTLINE }),
      newLayer("cross", { fill: fill("#38f28b"), outline: BLACK_OUTLINE }),
    ],
  },
  {
    name: "Dot",
    description: "A single round dot",
    layers: () => [newLayer("dot", { thickness: 4, round: true, fill: fill("#ff3b4a"), outline: BLACK_OUTLINE })],
  },
  {
    name: "Ring",
    description: "A circle with a dot",
    layers: () => [
      newLayer("dot", { fill: fill("#22e3ff"), outline: BLACK_OUTLINE }),
      newLayer("circle", { name: "Ring", gap: 9, thickness: 1.5, fill: fill("#22e3ff"), outline: BLACK_OUTLINE }),
    ],
  },
  {
    name: "Scope",
    description: "Long hairlines and a ring",
    layers: () => [
      newLayer("dot", { round: true, fill: fill("#ff3b4a"), outline: OUTLINE_OFF }),
      newLayer("cross", {
        name: "Hairlines",
        gap: 14,
        length: 30,
        thickness: 1,
        fill: fill("#ffffff"),
        outline: OUTLINE_OFF,
      }),
      newLayer("circle", { name: "Ring", gap: 46, thickness: 1, fill: fill("#ffffff"), outline: OUTLINE_OFF }),
    ],
  },
  {
    name: "Arrows",
    description: "Four arrows pointing in",
    layers: () => [
      newLayer("dot", { fill: fill("#ffffff"), outline: BLACK_OUTLINE }),
      newLayer("arrows", { fill: fill("#ffe14a"), outline: BLACK_OUTLINE, gap: 6 }),
    ],
  },
  {
    name: "Brackets",
    description: "Corner brackets around a dot",
    layers: () => [
      newLayer("dot", { fill: fill("#ffffff"), outline: BLACK_OUTLINE }),
      newLayer("brackets", { fill: fill("#ffffff"), outline: BLACK_OUTLINE }),
    ],
  },
];

/** The name a template's crosshair gets: "New crosshair" for the blank one, else "My cross" and so on. */
const previews = new WeakMap<CrosshairTemplate, readonly CrosshairLayer[]>();

/** The layers a template's picture shows: the same record at every opening, so that its drawing is shown again. */
export function templatePreview(template: CrosshairTemplate): readonly CrosshairLayer[] {
  let layers = previews.get(template);
  if (!layers) previews.set(template, (layers = template.layers()));
  return layers;
}

export function templateCrosshairName(template: CrosshairTemplate): string {
  return template.name === "Blank" ? "New crosshair" : `My ${template.name.toLowerCase()}`;
}

/** A deep copy of a record tree of plain data (layers hold nothing else). */
function copyOf<T>(value: T): T {
  return structuredClone(value);
}

/** A new crosshair of the user's own, with copies of the layers under new ids. Not normalised. */
export function newOwnCrosshair(name: string, layers: readonly CrosshairLayer[]): Crosshair {
  const now = Date.now();
  return {
    id: newId(),
    name,
    category: FALLBACK_CATEGORY,
    favorite: false,
    author: "You",
    source: "local",
    created: now,
    modified: now,
    layers: layers.map((layer) => ({ ...copyOf(layer), id: newId() })),
    adjust: { ...DEFAULT_ADJUST },
  };
}

/** The crosshair a template starts, with layers built now. */
export function templateCrosshair(template: CrosshairTemplate): Crosshair {
  return newOwnCrosshair(templateCrosshairName(template), template.layers());
}

/** A crosshair of the user's own copied from one in the library: its layers, category and adjustments. */
export function copiedCrosshair(original: Crosshair): Crosshair {
  return {
    ...newOwnCrosshair(`${original.name} (copy)`, original.layers),
    category: original.category,
    adjust: { ...original.adjust },
  };
}

/** One picture layer whose longer side is about 64 pixels. */
export async function pictureCrosshair(dataUrl: string): Promise<Crosshair> {
  const size = await loadPictureSize(dataUrl);
  const layer = newLayer("image", { name: "Picture", image: dataUrl, scale: pictureFitScale(size, 64) });
  return newOwnCrosshair("My picture", [layer]);
}

/** The copy list holds at most this many crosshairs. */
export const COPY_LIST_LIMIT = 60;

/** The library's crosshairs whose name holds the search text (trimmed, any case), the first 60. */
export function copyCandidates(crosshairs: readonly Crosshair[], search: string): readonly Crosshair[] {
  const needle = search.trim().toLowerCase();
  const matches = needle === "" ? crosshairs : crosshairs.filter((c) => c.name.toLowerCase().includes(needle));
  return matches.slice(0, COPY_LIST_LIMIT);
}
