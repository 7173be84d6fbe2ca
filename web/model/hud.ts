import { newId } from "./bridge";
import type { HotkeyCode } from "./hotkeys";
import {
  cutText,
  isRecord,
  member,
  readBoolean,
  readChoice,
  readNumber,
  type NumberRange,
} from "./valueRules";

export const HUD_KINDS = ["text", "counter", "timer", "clock"] as const;
export type HudKind = (typeof HUD_KINDS)[number];

export const HUD_SIDES = ["below", "above", "left", "right"] as const;
export type HudSide = (typeof HUD_SIDES)[number];

export type HudAction = "inc" | "dec" | "reset" | "toggle";

/** Items kept per list. */
export const MAX_HUD_ITEMS = 12;
export const MAX_COUNTER = 99999;

/** A short text drawn beside the crosshair: a label, a counter, a timer or the time of day. */
export interface HudItem {
  readonly id: string;
  readonly kind: HudKind;
  readonly enabled: boolean;
  readonly label: string;
  readonly side: HudSide;
  readonly distance: number;
  readonly size: number;
  readonly color: string;
  readonly outline: boolean;
  readonly opacity: number;
  readonly bold: boolean;
  readonly value: number;
  readonly incKey: HotkeyCode;
  readonly decKey: HotkeyCode;
  readonly resetKey: HotkeyCode;
  readonly running: boolean;
  /** Start of the current running stretch, ms since the epoch. */
  readonly startedAt: number;
  /** Time accumulated before the current running stretch, ms. */
  readonly elapsed: number;
  readonly toggleKey: HotkeyCode;
  readonly hour12: boolean;
}

/** One key the enabled items need; its position in the list is what the poller reports. */
export interface HudBinding {
  readonly vk: HotkeyCode;
  readonly itemId: string;
  readonly action: HudAction;
}

const KIND_DEFAULTS: Readonly<
  Record<HudKind, Pick<HudItem, "label" | "size" | "color" | "bold" | "incKey" | "decKey" | "toggleKey">>
> = {
  text: { label: "gg", size: 14, color: "#ffffff", bold: false, incKey: 0, decKey: 0, toggleKey: 0 },
  counter: { label: "Kills", size: 15, color: "#38f28b", bold: true, incKey: 107, decKey: 109, toggleKey: 0 },
  timer: { label: "", size: 15, color: "#ffffff", bold: true, incKey: 0, decKey: 0, toggleKey: 19 },
  clock: { label: "", size: 15, color: "#ffffff", bold: true, incKey: 0, decKey: 0, toggleKey: 0 },
};

export function newHudItem(kind: HudKind, side: HudSide = "below"): HudItem {
  const defaults = KIND_DEFAULTS[kind];
  return {
    id: newId(),
    kind,
    enabled: true,
    label: defaults.label,
    side,
    distance: 26,
    size: defaults.size,
    color: defaults.color,
    outline: true,
    opacity: 0.95,
    bold: defaults.bold,
    value: 0,
    incKey: defaults.incKey,
    decKey: defaults.decKey,
    resetKey: 0,
    running: false,
    startedAt: 0,
    elapsed: 0,
    toggleKey: defaults.toggleKey,
    hour12: false,
  };
}

const TEXT_LIMIT = 40;
const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;
const KEY_RANGE: NumberRange = { min: 0, max: 1048575, round: true };
const TIME_RANGE: NumberRange = { min: 0, max: 8.64e15 };

/** Only real numbers count here: a numeric text is as good as missing. */
function finiteNumber(value: unknown, fallback: number, range: NumberRange): number {
  return typeof value === "number" ? readNumber(value, fallback, range) : fallback;
}

function normaliseHudItem(value: unknown): HudItem | undefined {
  if (!isRecord(value)) return undefined;
  const kind = member(value, "kind");
  if (typeof kind !== "string" || !(HUD_KINDS as readonly string[]).includes(kind)) return undefined;
  const base = newHudItem(kind as HudKind);
  const get = (key: keyof HudItem) => member(value, key);
  const text = (key: "id" | "label") => {
    const given = get(key);
    return typeof given === "string" ? cutText(given, TEXT_LIMIT) : base[key];
  };
  const number = (key: keyof HudItem, range: NumberRange) =>
    finiteNumber(get(key), base[key] as number, range);
  const color = get("color");
  return {
    id: text("id"),
    kind: base.kind,
    enabled: readBoolean(get("enabled"), true),
    label: text("label"),
    side: readChoice(get("side"), HUD_SIDES, "below"),
    distance: number("distance", { min: 0, max: 240 }),
    size: number("size", { min: 8, max: 48 }),
    color: typeof color === "string" && HEX_COLOR.test(color) ? color : base.color,
    outline: readBoolean(get("outline"), true),
    opacity: number("opacity", { min: 0.1, max: 1 }),
    bold: readBoolean(get("bold"), base.bold),
    value: number("value", { min: 0, max: MAX_COUNTER, round: true }),
    incKey: number("incKey", KEY_RANGE),
    decKey: number("decKey", KEY_RANGE),
    resetKey: number("resetKey", KEY_RANGE),
    running: readBoolean(get("running"), false),
    startedAt: number("startedAt", TIME_RANGE),
    elapsed: number("elapsed", TIME_RANGE),
    toggleKey: number("toggleKey", KEY_RANGE),
    hour12: readBoolean(get("hour12"), false),
  };
}

/** Stored or received items, repaired; unusable entries are dropped silently. */
export function normaliseHud(value: unknown): HudItem[] {
  if (!Array.isArray(value)) return [];
  // Dropped entries still count towards the limit.
  const items: HudItem[] = [];
  for (const entry of Array.from(value.slice(0, MAX_HUD_ITEMS))) {
    const item = normaliseHudItem(entry);
    if (item) items.push(item);
  }
  return items;
}

/** Milliseconds the timer has run up to `now`. */
export function hudElapsed(item: HudItem, now: number): number {
  return item.elapsed + (item.running ? Math.max(0, now - item.startedAt) : 0);
}

const two = (n: number) => String(n).padStart(2, "0");

function timerText(ms: number): string {
  const total = Math.floor(ms / 1000);
  const seconds = total % 60;
  const minutes = Math.floor(total / 60) % 60;
  const hours = Math.floor(total / 3600);
  return hours > 0
    ? `${hours}:${two(minutes)}:${two(seconds)}`
    : `${two(minutes)}:${two(seconds)}`;
}

function clockText(now: number, hour12: boolean): string {
  const time = new Date(now);
  const hours = time.getHours();
  const minutes = two(time.getMinutes());
  if (!hour12) return `${two(hours)}:${minutes}`;
  return `${hours % 12 || 12}:${minutes} ${hours < 12 ? "AM" : "PM"}`;
}

function hudValue(item: HudItem, now: number): string {
  switch (item.kind) {
    case "counter":
      return String(item.value);
    case "timer":
      return timerText(hudElapsed(item, now));
    case "clock":
      return clockText(now, item.hour12);
    case "text":
      return "";
  }
}

/** What the item shows at `now`; empty for a text item without a label. */
export function hudText(item: HudItem, now: number = Date.now()): string {
  const label = item.label.trim();
  if (item.kind === "text") return label;
  const value = hudValue(item, now);
  return label === "" ? value : `${label} ${value}`;
}

/**
 * Everything the enabled items show at `now`, as one text: a page that ticks with the
 * time redraws only when it differs from what the screen shows.
 */
export function hudShownText(items: readonly HudItem[], now: number): string {
  return items
    .filter((item) => item.enabled)
    .map((item) => hudText(item, now))
    .join("\n");
}

/** Whether some shown item changes with time, so the page must redraw it periodically. */
export function hudNeedsTick(items: readonly HudItem[]): boolean {
  return items.some(
    (item) => item.enabled && (item.kind === "clock" || (item.kind === "timer" && item.running)),
  );
}

function itemKeys(item: HudItem): [HudAction, HotkeyCode][] {
  switch (item.kind) {
    case "counter":
      return [
        ["inc", item.incKey],
        ["dec", item.decKey],
        ["reset", item.resetKey],
      ];
    case "timer":
      return [
        ["toggle", item.toggleKey],
        ["reset", item.resetKey],
      ];
    default:
      return [];
  }
}

/** The keys of the enabled items, in list order; unbound keys are left out. */
export function hudKeyBindings(items: readonly HudItem[]): HudBinding[] {
  return items
    .filter((item) => item.enabled)
    .flatMap((item) =>
      itemKeys(item)
        .filter(([, vk]) => vk !== 0)
        .map(([action, vk]) => ({ vk, itemId: item.id, action })),
    );
}

/** The item after a key or button action; the given record is left as it is. */
export function applyHudAction(item: HudItem, action: HudAction, now: number = Date.now()): HudItem {
  if (item.kind === "counter") {
    switch (action) {
      case "inc":
        return { ...item, value: Math.min(MAX_COUNTER, item.value + 1) };
      case "dec":
        return { ...item, value: Math.max(0, item.value - 1) };
      case "reset":
        return { ...item, value: 0 };
      default:
        return item;
    }
  }
  if (item.kind === "timer") {
    switch (action) {
      case "toggle":
        return item.running
          ? { ...item, running: false, elapsed: hudElapsed(item, now) }
          : { ...item, running: true, startedAt: now };
      case "reset":
        return { ...item, elapsed: 0, startedAt: now };
      default:
        return item;
    }
  }
  return item;
}
