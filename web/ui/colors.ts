import { pageStorage } from "../model/pageStorage";
import { readColor } from "../model/valueRules";

/** The colour popover's palette, in order. */
export const COLOR_SWATCHES: readonly string[] = [
  "#ffffff",
  "#000000",
  "#38f28b",
  "#b4ff3d",
  "#22e3ff",
  "#3aa8ff",
  "#a47bff",
  "#ff3df0",
  "#ff6fae",
  "#ff3b4a",
  "#ff7a1a",
  "#ffe14a",
];

export const RECENT_COLORS_KEY = "tarvex.recentColors.v1";
const MAX_RECENT = 12;

/** The stored recent colours, most recent first: valid "#rrggbb" texts only, at most 12. */
export function readRecentColors(): string[] {
  try {
    const stored: unknown = JSON.parse(pageStorage()?.getItem(RECENT_COLORS_KEY) ?? "[]");
    if (!Array.isArray(stored)) return [];
    return stored.filter((entry): entry is string => readColor(entry, undefined) !== undefined).slice(0, MAX_RECENT);
  } catch {
    return [];
  }
}

/** Puts the colour first in the recent list, once, and writes the list back (a failed write is not caught). */
export function addRecentColor(color: string): void {
  const first = color.toLowerCase();
  const rest = readRecentColors().filter((entry) => entry.toLowerCase() !== first);
  pageStorage()?.setItem(RECENT_COLORS_KEY, JSON.stringify([first, ...rest].slice(0, MAX_RECENT)));
}

/** A typed hex colour: hex digits only, the first six; exactly six give "#rrggbb", else nothing. */
export function hexEntry(text: string): string | undefined {
  const digits = text.replace(/[^0-9a-f]/gi, "").slice(0, 6);
  return digits.length === 6 ? `#${digits.toLowerCase()}` : undefined;
}

/** The six hex digits of a colour in upper case, as the colour field shows them. */
export function hexDigits(color: string): string {
  return color.replace(/^#/, "").toUpperCase();
}
