import { cutText, isRecord, member } from "../../model/valueRules";
import {
  POSITION_NAME_LIMIT,
  type AppCrosshair,
  type NudgeOffset,
  type SavedPosition,
} from "../../app/settings";

/*
 * The rules by which programs and positions are added to the settings: pure, so every
 * view that adds one (this page, the settings page, the library) adds it the same way.
 */

/**
 * The one form in which a program name is stored: trimmed, lower-case, without its
 * folder, and with ".exe" where programs carry it (Windows; a Wine or Proton game reports
 * "name.exe" itself). Empty means no program.
 */
export function normaliseExeName(text: string, appendExe: boolean): string {
  const lower = text.trim().toLowerCase();
  const name = lower.slice(Math.max(lower.lastIndexOf("/"), lower.lastIndexOf("\\")) + 1).trim();
  if (name === "") return "";
  return appendExe && !name.endsWith(".exe") ? `${name}.exe` : name;
}

/** The list with the program added, sorted by code units; the same list when it is empty or listed. */
export function addToFilter(filter: readonly string[], exe: string): readonly string[] {
  if (exe === "" || filter.includes(exe)) return filter;
  return [...filter, exe].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** The listed programs whose name contains the search text, lower-cased but not trimmed. */
export function searchFilter(filter: readonly string[], search: string): readonly string[] {
  const needle = search.toLowerCase();
  return needle === "" ? filter : filter.filter((exe) => exe.includes(needle));
}

/**
 * The per-app entries with one for the program, showing the active crosshair; the same
 * entries when there is no program or no active crosshair, or the program has one.
 */
export function addAppCrosshair(
  entries: readonly AppCrosshair[],
  exe: string,
  activeId: string | null,
): readonly AppCrosshair[] {
  if (exe === "" || activeId === null || entries.some((entry) => entry.exe === exe)) return entries;
  return [...entries, { exe, crosshairId: activeId }];
}

/** The entries with the program's crosshair replaced. */
export function assignAppCrosshair(
  entries: readonly AppCrosshair[],
  exe: string,
  crosshairId: string,
): readonly AppCrosshair[] {
  return entries.map((entry) => (entry.exe === exe ? { exe, crosshairId } : entry));
}

/** The capital on a program's round tile. */
export function avatarLetter(exe: string): string {
  const first = [...exe][0];
  return first ? first.toUpperCase() : "?";
}

/**
 * The name a position is saved under: the trimmed text, else "Position n" with the
 * smallest n past the count whose name is free, so an unnamed save never replaces another.
 */
export function positionName(text: string, positions: readonly SavedPosition[]): string {
  const typed = cutText(text.trim(), POSITION_NAME_LIMIT);
  if (typed !== "") return typed;
  const taken = new Set(positions.map((position) => position.name));
  let n = positions.length + 1;
  while (taken.has(`Position ${n}`)) n += 1;
  return `Position ${n}`;
}

/** The positions with `name` saved at the nudge, last; a position of that name goes. */
export function savePosition(
  positions: readonly SavedPosition[],
  name: string,
  nudge: NudgeOffset,
  id: string,
): readonly SavedPosition[] {
  return [...positions.filter((position) => position.name !== name), { id, name, x: nudge.x, y: nudge.y }];
}

export function positionDescription(nudge: NudgeOffset): string {
  return nudge.x === 0 && nudge.y === 0
    ? "Centered. Hold the move key (Hotkeys) and press the arrow keys to move it."
    : `Moved ${nudge.x} px across and ${nudge.y} px down from the center (with the arrow keys).`;
}

export interface RunningApp {
  readonly exe: string;
  readonly path: string;
  readonly title: string;
}

/** The running programs of a `list_running_apps` answer; anything unreadable counts as none. */
export function readRunningApps(answer: unknown): readonly RunningApp[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((item: unknown) => {
    if (!isRecord(item)) return [];
    const text = (key: string) => {
      const value = member(item, key);
      return typeof value === "string" ? value : "";
    };
    const exe = text("exe");
    return exe === "" ? [] : [{ exe, path: text("path"), title: text("title") }];
  });
}
