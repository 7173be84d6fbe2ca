import { pageStorage } from "../model/pageStorage";
import { isRecord } from "../model/valueRules";

export interface ArcadeGame {
  readonly id: string;
  readonly name: string;
}

/** The games in the order of the arcade's menu and the records page. */
export const ARCADE_GAMES: readonly ArcadeGame[] = [
  { id: "snake", name: "Snake" },
  { id: "glide", name: "Glide" },
  { id: "bricks", name: "Bricks" },
  { id: "meteors", name: "Meteor Rain" },
];

export interface ArcadeRecord {
  readonly score: number;
  /** ISO-8601 time the score was made. */
  readonly date: string;
}

/** Best first, at most `ARCADE_RECORDS_PER_GAME` per game id. */
export type ArcadeRecords = Readonly<Record<string, readonly ArcadeRecord[]>>;

export const ARCADE_RECORDS_PER_GAME = 5;

/** The part of browser storage the records use. */
export type RecordStorage = Pick<Storage, "getItem" | "setItem">;
export const RECORDS_STORAGE_KEY = "tarvex.arcade.records.v1";

/** Higher score first; for equal scores the later date. */
function recordOrder(a: ArcadeRecord, b: ArcadeRecord): number {
  if (a.score !== b.score) return b.score - a.score;
  if (a.date === b.date) return 0;
  return a.date > b.date ? -1 : 1;
}

function readRecordList(value: readonly unknown[]): ArcadeRecord[] {
  const records: ArcadeRecord[] = [];
  for (const entry of value) {
    if (!isRecord(entry) || typeof entry.date !== "string") continue;
    if (typeof entry.score === "number" && Number.isFinite(entry.score)) records.push({ score: entry.score, date: entry.date });
  }
  return records.sort(recordOrder).slice(0, ARCADE_RECORDS_PER_GAME);
}

/** The stored records, every malformed entry left out. */
export function readArcadeRecords(storage: RecordStorage | undefined = pageStorage()): ArcadeRecords {
  let parsed: unknown;
  try {
    const text = storage?.getItem(RECORDS_STORAGE_KEY);
    if (!text) return {};
    parsed = JSON.parse(text);
  } catch {
    return {};
  }
  if (!isRecord(parsed)) return {};
  // fromEntries defines own members, so a game id such as "__proto__" stays a plain key.
  return Object.fromEntries(
    Object.entries(parsed)
      .filter((member): member is [string, unknown[]] => Array.isArray(member[1]))
      .map(([game, list]) => [game, readRecordList(list)]),
  );
}

export function arcadeRecordsOf(
  game: string,
  storage: RecordStorage | undefined = pageStorage(),
): readonly ArcadeRecord[] {
  const records = readArcadeRecords(storage);
  return Object.hasOwn(records, game) ? records[game]! : [];
}

export function bestScore(game: string, storage: RecordStorage | undefined = pageStorage()): number {
  return arcadeRecordsOf(game, storage)[0]?.score ?? 0;
}

/** Keeps the score when it makes the game's records; returns its place 0 to 4, or -1. */
export function submitScore(
  game: string,
  score: number,
  time: Date = new Date(),
  storage: RecordStorage | undefined = pageStorage(),
): number {
  if (!(score > 0)) return -1;
  const records = readArcadeRecords(storage);
  const entry: ArcadeRecord = { score, date: time.toISOString() };
  const own = Object.hasOwn(records, game) ? records[game]! : [];
  // A stable sort keeps the new record ahead of an equal one.
  const sorted = [entry, ...own].sort(recordOrder);
  const rank = sorted.indexOf(entry);
  if (rank >= ARCADE_RECORDS_PER_GAME) return -1;
  const next = { ...records, [game]: sorted.slice(0, ARCADE_RECORDS_PER_GAME) };
  try {
    storage?.setItem(RECORDS_STORAGE_KEY, JSON.stringify(next));
  } catch {
    // The score is simply not kept.
  }
  return rank;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** The local date of an ISO-8601 time as "2026-03-07", or "" when it does not parse. */
export function formatRecordDate(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  const year = String(date.getFullYear()).padStart(4, "0");
  return `${year}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}
