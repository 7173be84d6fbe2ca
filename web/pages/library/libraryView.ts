import { PRESET_CATEGORIES } from "../../app/presets";
import type { AppCrosshair } from "../../app/settings";
import {
  DEFAULT_ADJUST,
  type Crosshair,
  type CrosshairAdjust,
  type CrosshairLayer,
  type CrosshairSource,
} from "../../model/crosshair";
import { crosshairExtent } from "../../model/geometry";
import { pictureRefusal } from "../../model/pictures";

/*
 * What the library page shows, worked out from the library and the settings: pure, so
 * the page stays a thin view over these rules.
 */

export const ALL_FILTER = "__all";
export const FAVORITES_FILTER = "__favorites";
/** Where a crosshair goes when it has no category of its own. */
export const FALLBACK_CATEGORY = "Custom";

export type LibrarySort = "default" | "name" | "modified";

export interface CategoryEntry {
  readonly name: string;
  readonly count: number;
  /** One of the user's own categories. */
  readonly custom: boolean;
}

/**
 * The chips' categories: built-ins in use, in their order; then other categories in use,
 * by code units; then every custom category in its stored order, empty ones too. A name
 * is listed once, at its first place.
 */
export function categoryList(
  crosshairs: readonly Crosshair[],
  customCategories: readonly string[],
): readonly CategoryEntry[] {
  // The page asks again each time it opens; the library is most often the one it saw.
  if (lastCategories?.crosshairs === crosshairs && lastCategories.custom === customCategories) {
    return lastCategories.entries;
  }
  const entries = countCategories(crosshairs, customCategories);
  lastCategories = { crosshairs, custom: customCategories, entries };
  return entries;
}

let lastCategories:
  | {
      readonly crosshairs: readonly Crosshair[];
      readonly custom: readonly string[];
      readonly entries: readonly CategoryEntry[];
    }
  | undefined;

function countCategories(crosshairs: readonly Crosshair[], customCategories: readonly string[]): readonly CategoryEntry[] {
  const counts = new Map<string, number>();
  for (const crosshair of crosshairs) counts.set(crosshair.category, (counts.get(crosshair.category) ?? 0) + 1);
  const custom = new Set(customCategories);
  const builtin = new Set(PRESET_CATEGORIES);
  const names: string[] = PRESET_CATEGORIES.filter((name) => counts.has(name));
  const others = [...counts.keys()]
    .filter((name) => !builtin.has(name) && !custom.has(name))
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  names.push(...others, ...customCategories);
  const seen = new Set<string>();
  const entries: CategoryEntry[] = [];
  for (const name of names) {
    if (seen.has(name)) continue;
    seen.add(name);
    entries.push({ name, count: counts.get(name) ?? 0, custom: custom.has(name) });
  }
  return entries;
}

let lastFavorites: { readonly crosshairs: readonly Crosshair[]; readonly count: number } | undefined;

/**
 * How many of the crosshairs are favourites. The page asks each time it opens and on
 * every change, and a change most often replaces a record or two of the list it saw last:
 * then only the replaced records are looked at.
 */
export function favoriteCount(crosshairs: readonly Crosshair[]): number {
  const last = lastFavorites;
  if (last?.crosshairs === crosshairs) return last.count;
  let count = 0;
  if (last && last.crosshairs.length === crosshairs.length) {
    count = last.count;
    for (let index = 0; index < crosshairs.length; index += 1) {
      const before = last.crosshairs[index]!;
      const now = crosshairs[index]!;
      if (before !== now) count += Number(now.favorite) - Number(before.favorite);
    }
  } else {
    for (const crosshair of crosshairs) if (crosshair.favorite) count += 1;
  }
  lastFavorites = { crosshairs, count };
  return count;
}

/** The filter in force: a category that is no longer listed falls back to all. */
export function effectiveFilter(filter: string, categories: readonly CategoryEntry[]): string {
  if (filter === ALL_FILTER || filter === FAVORITES_FILTER) return filter;
  return categories.some((entry) => entry.name === filter) ? filter : ALL_FILTER;
}

const nameCollator = new Intl.Collator(undefined, { sensitivity: "base" });

// Lower-cased once per record (records are replaced, never changed): every key typed in
// the search field goes through the whole library.
const lowerCased = new WeakMap<Crosshair, { readonly name: string; readonly category: string }>();

function searchedText(crosshair: Crosshair): { readonly name: string; readonly category: string } {
  let text = lowerCased.get(crosshair);
  if (!text) {
    text = { name: crosshair.name.toLowerCase(), category: crosshair.category.toLowerCase() };
    lowerCased.set(crosshair, text);
  }
  return text;
}

/**
 * The grid's crosshairs: the library order narrowed by the filter and the search text
 * (trimmed, any case, in the name or the category), then sorted (both sorts stable).
 */
export function visibleCrosshairs(
  crosshairs: readonly Crosshair[],
  filter: string,
  search: string,
  sort: LibrarySort,
): readonly Crosshair[] {
  const needle = search.trim().toLowerCase();
  // The whole library in its order needs no pass over it (and no copy of it).
  if (filter === ALL_FILTER && needle === "" && sort === "default") return crosshairs;
  const shown = crosshairs.filter((crosshair) => {
    if (filter === FAVORITES_FILTER ? !crosshair.favorite : filter !== ALL_FILTER && crosshair.category !== filter) {
      return false;
    }
    if (needle === "") return true;
    const { name, category } = searchedText(crosshair);
    return name.includes(needle) || category.includes(needle);
  });
  if (sort === "name") return shown.sort((a, b) => nameCollator.compare(a.name, b.name));
  if (sort === "modified") return shown.sort((a, b) => b.modified - a.modified);
  return shown;
}

/** What the empty grid says. */
export function emptyGridText(filter: string, search: string): string {
  if (search.trim() !== "") return "No crosshair matches your search.";
  if (filter === FAVORITES_FILTER) return "No favorites yet. Star a crosshair to find it here.";
  return "Nothing in this category yet.";
}

/** A crosshair moves: some layer cycles through the rainbow or has a keyed animation track. */
/** Why a picture of the crosshair is not shown, for the first such picture; undefined when all are. */
export function refusedPictureText(crosshair: Pick<Crosshair, "layers">): string | undefined {
  for (const layer of crosshair.layers) {
    const refused = layer.kind === "image" ? pictureRefusal(layer.image) : undefined;
    if (refused) return refused;
  }
  return undefined;
}

export function isAnimatedCrosshair(crosshair: Pick<Crosshair, "layers">): boolean {
  return crosshair.layers.some(
    (layer) => layer.rainbow > 0 || (layer.anim?.tracks.some((track) => track.keys.length > 0) ?? false),
  );
}

export function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

/** "Size" in the details: the drawn square in pixels, with the crosshair's scale, and the layer count. */
export function sizeText(crosshair: Pick<Crosshair, "layers" | "adjust">): string {
  const side = Math.ceil(2 * crosshairExtent(crosshair.layers, crosshair.adjust));
  return `${side} × ${side} px · ${plural(crosshair.layers.length, "layer")}`;
}

/** "Animation" in the details: the longest duration and the triggers, or "None". */
export function animationText(layers: readonly CrosshairLayer[]): string {
  let longest = 0;
  const triggers: string[] = [];
  let any = false;
  for (const layer of layers) {
    const anim = layer.anim;
    if (!anim || anim.tracks.length === 0) continue;
    any = true;
    longest = Math.max(longest, anim.duration);
    const trigger = anim.trigger === "autoplay" ? "auto" : anim.trigger;
    if (!triggers.includes(trigger)) triggers.push(trigger);
  }
  return any ? `${longest / 1000} s · ${triggers.join(", ")}` : "None";
}

const SOURCE_LABELS: Readonly<Record<CrosshairSource, string>> = {
  builtin: "Built-in",
  local: "Made here",
  imported: "Imported file",
  code: "Share code",
  ai: "Made with AI",
};

export function sourceLabel(source: CrosshairSource): string {
  return SOURCE_LABELS[source];
}

/** The details' category choices: the page's categories, the crosshair's own and "Custom", each once. */
export function categoryChoices(pageCategories: readonly string[], own: string): readonly string[] {
  return [...new Set([...pageCategories, own, FALLBACK_CATEGORY])];
}

/** Some quick setting differs from its default. */
export function adjustChanged(adjust: CrosshairAdjust): boolean {
  return (Object.keys(DEFAULT_ADJUST) as (keyof CrosshairAdjust)[]).some((key) => adjust[key] !== DEFAULT_ADJUST[key]);
}

/** The programs that switch this crosshair in, in the order they were added. */
export function programsUsing(entries: readonly AppCrosshair[], crosshairId: string): readonly string[] {
  return entries.filter((entry) => entry.crosshairId === crosshairId).map((entry) => entry.exe);
}

/** "Switches in by itself while a.exe, b.exe are in front." */
export function switchesInText(programs: readonly string[]): string {
  return `Switches in by itself while ${programs.join(", ")} ${programs.length === 1 ? "is" : "are"} in front.`;
}

/**
 * The per-app entries with the program showing this crosshair: any entry of the program
 * is replaced by one at the end. An empty name changes nothing.
 */
export function assignProgram(
  entries: readonly AppCrosshair[],
  exe: string,
  crosshairId: string,
): readonly AppCrosshair[] {
  if (exe === "") return entries;
  return [...entries.filter((entry) => entry.exe !== exe), { exe, crosshairId }];
}

/** The per-app entries without this crosshair's. */
export function unassignCrosshair(entries: readonly AppCrosshair[], crosshairId: string): readonly AppCrosshair[] {
  return entries.filter((entry) => entry.crosshairId !== crosshairId);
}

// Building a format is far dearer than using one; the details ask on every change.
const modifiedFormats = new Map<string | undefined, Intl.DateTimeFormat>();

/** The modification time in the user's locale, or "Never" for an untouched built-in. */
export function modifiedText(modified: number, locale?: string): string {
  if (modified === 0) return "Never";
  let format = modifiedFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { dateStyle: "short", timeStyle: "short" });
    modifiedFormats.set(locale, format);
  }
  return format.format(modified);
}
