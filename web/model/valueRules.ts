import { MAX_IMAGE_CHARS } from "./crosshair";

/** A JSON object's members, read as own properties only. */
export type JsonRecord = Readonly<Record<string, unknown>>;

const EMPTY: JsonRecord = Object.freeze({});

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Deep equality of JSON-like data: records by their own members, arrays item by item. */
export function sameData(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((item, index) => sameData(item, b[index]));
  }
  if (!isRecord(a) || !isRecord(b)) return false;
  const keys = Object.keys(a);
  return (
    keys.length === Object.keys(b).length &&
    keys.every((key) => Object.hasOwn(b, key) && sameData(a[key], b[key]))
  );
}

/** An object is used as it is; anything else reads as an object without members. */
export function readRecord(value: unknown): JsonRecord {
  return isRecord(value) ? value : EMPTY;
}

/** A member of a record; inherited properties (say "constructor") never count. */
export function member(record: object, key: string): unknown {
  return Object.hasOwn(record, key) ? (record as Record<string, unknown>)[key] : undefined;
}

/** Numbers as they are, strings by the language's own conversion, everything else not a number. */
export function toNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string") return Number(value);
  return Number.NaN;
}

export interface NumberRange {
  readonly min: number;
  readonly max: number;
  /** Rounded after clamping, halves towards positive infinity. */
  readonly round?: boolean;
}

/** Clamped into the range; the default (not clamped) for anything not finite. */
export function readNumber(value: unknown, fallback: number, range: NumberRange): number {
  const n = toNumber(value);
  if (!Number.isFinite(n)) return fallback;
  const clamped = Math.min(range.max, Math.max(range.min, n));
  const result = range.round ? Math.round(clamped) : clamped;
  // Keep a single zero: -0 would otherwise survive clamping and rounding.
  return result === 0 ? 0 : result;
}

export function readBoolean(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

const CONTROL_CHARS = /[\u0000-\u001f]/g;

/** The first `limit` code units, one fewer where the cut would split a surrogate pair. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  const next = text.charCodeAt(limit);
  const splitsPair = last >= 0xd800 && last <= 0xdbff && next >= 0xdc00 && next <= 0xdfff;
  return text.slice(0, splitsPair ? limit - 1 : limit);
}

/** Control characters removed, cut to the limit, optionally trimmed; empty gives the default. */
export function readString(
  value: unknown,
  fallback: string,
  limit: number,
  trim = false,
): string {
  if (typeof value !== "string") return fallback;
  let text = cutText(value.replace(CONTROL_CHARS, ""), limit);
  if (trim) text = text.trim();
  return text === "" ? fallback : text;
}

const COLOR = /^#[0-9a-f]{6}$/i;

/** "#rrggbb" in either case, stored lower-cased. */
export function readColor<F extends string | undefined>(value: unknown, fallback: F): string | F {
  return typeof value === "string" && COLOR.test(value) ? value.toLowerCase() : fallback;
}

export function readChoice<T extends string>(
  value: unknown,
  choices: readonly T[],
  fallback: T,
): T {
  return typeof value === "string" && (choices as readonly string[]).includes(value)
    ? (value as T)
    : fallback;
}

const PICTURE = /^data:image\/(?:png|jpeg|gif|webp);base64,[A-Za-z0-9+/=]+$/i;

/** A picture data URL, or undefined when the value is none. */
export function readPicture(value: unknown): string | undefined {
  return typeof value === "string" && value.length <= MAX_IMAGE_CHARS && PICTURE.test(value)
    ? value
    : undefined;
}
