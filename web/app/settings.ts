import { newId } from "../model/bridge";
import type { HotkeyCode } from "../model/hotkeys";
import { createStore } from "../model/store";
import { debounce } from "../model/debounce";
import { pageStorage } from "../model/pageStorage";
import { AIM_MODES } from "../overlay/activePayload";
import {
  cutText,
  isRecord,
  member,
  readBoolean,
  readChoice,
  readPicture,
  readRecord,
} from "../model/valueRules";
import { normaliseHud, type HudItem } from "../model/hud";

export const SETTINGS_STORAGE_KEY = "tarvex.settings.v1";
export const SETTINGS_SAVE_DELAY_MS = 150;

export const THEMES = ["dark", "light", "system"] as const;
export const ACCENTS = ["laser", "mint", "sky", "amber", "violet"] as const;
export const CENTER_MODES = ["screen", "window"] as const;
export const FILTER_MODES = ["blacklist", "whitelist"] as const;
export const LIBRARY_SORTS = ["default", "name", "modified"] as const;
export const SWITCH_MODES = ["press", "cycle"] as const;
export const BACKDROP_IDS = [
  "studio",
  "sky",
  "grass",
  "desert",
  "snow",
  "night",
  "urban",
  "foliage",
  "sunset",
  "white",
  "black",
  "checker",
  "custom",
] as const;

/** A saved position's name is at most this long. */
export const POSITION_NAME_LIMIT = 30;
/** The native side keeps the nudge within this many pixels of the centre. */
export const NUDGE_LIMIT = 4000;
/** Virtual-key code in bits 0-15, modifiers in bits 16-19. */
const MAX_HOTKEY = 0xfffff;

export interface SwitchBinding {
  readonly id: string;
  readonly vk: HotkeyCode;
  readonly mode: (typeof SWITCH_MODES)[number];
  readonly crosshairs: readonly string[];
}

export interface HotkeySettings {
  readonly toggle: HotkeyCode;
  readonly moveMode: HotkeyCode;
  readonly fire: HotkeyCode;
  readonly aim: HotkeyCode;
  readonly aimToggle: boolean;
  readonly aimMode: (typeof AIM_MODES)[number];
  readonly aimSwitchTo: string | null;
  readonly arcade: HotkeyCode;
  readonly nextPosition: HotkeyCode;
  readonly switches: readonly SwitchBinding[];
}

export interface AppCrosshair {
  readonly exe: string;
  readonly crosshairId: string;
}

export interface SavedPosition {
  readonly id: string;
  readonly name: string;
  readonly x: number;
  readonly y: number;
}

export interface NudgeOffset {
  readonly x: number;
  readonly y: number;
}

export interface Settings {
  readonly theme: (typeof THEMES)[number];
  readonly accent: (typeof ACCENTS)[number];
  readonly closeToTray: boolean;
  readonly startAsAdmin: boolean;
  readonly monitor: number;
  readonly center: (typeof CENTER_MODES)[number];
  readonly hideFromCapture: boolean;
  readonly filterMode: (typeof FILTER_MODES)[number];
  readonly filter: readonly string[];
  readonly overlayEnabled: boolean;
  readonly nudge: NudgeOffset;
  readonly hotkeys: HotkeySettings;
  readonly tutorialDone: boolean;
  readonly sort: (typeof LIBRARY_SORTS)[number];
  readonly compact: boolean;
  readonly fullscreenOnly: boolean;
  readonly hideWithCursor: boolean;
  readonly appCrosshairs: readonly AppCrosshair[];
  readonly backdrop: (typeof BACKDROP_IDS)[number];
  readonly customBackdrop: string | null;
  readonly positions: readonly SavedPosition[];
  readonly hud: readonly HudItem[];
}

export const DEFAULT_HOTKEYS: HotkeySettings = Object.freeze({
  toggle: 118, // F7
  moveMode: 33, // Page Up
  fire: 1, // left mouse button
  aim: 2, // right mouse button
  aimToggle: false,
  aimMode: "none",
  aimSwitchTo: null,
  arcade: 119, // F8
  nextPosition: 0,
  switches: Object.freeze([]),
});

export const DEFAULT_SETTINGS: Settings = Object.freeze({
  theme: "dark",
  accent: "laser",
  closeToTray: true,
  startAsAdmin: false,
  monitor: -1,
  center: "screen",
  hideFromCapture: false,
  filterMode: "blacklist",
  filter: Object.freeze([]),
  overlayEnabled: true,
  nudge: Object.freeze({ x: 0, y: 0 }),
  hotkeys: DEFAULT_HOTKEYS,
  tutorialDone: false,
  sort: "default",
  compact: false,
  fullscreenOnly: false,
  hideWithCursor: false,
  appCrosshairs: Object.freeze([]),
  backdrop: "studio",
  customBackdrop: null,
  positions: Object.freeze([]),
  hud: Object.freeze([]),
});

// ---- Reading stored settings -------------------------------------------------------

/** A stored field's value, or the fallback when it has the wrong type or an unknown value. */
type Check<T> = (value: unknown, fallback: T) => T;

function choice<T extends string>(choices: readonly T[]): Check<T> {
  return (value, fallback) => readChoice(value, choices, fallback);
}

function integer(min: number, max: number): Check<number> {
  return (value, fallback) =>
    typeof value === "number" && Number.isInteger(value) && value >= min && value <= max
      ? value
      : fallback;
}

const flag: Check<boolean> = readBoolean;
const hotkey = integer(0, MAX_HOTKEY);
const offset = integer(-NUDGE_LIMIT, NUDGE_LIMIT);

function textOrNull(value: unknown, fallback: string | null): string | null {
  return value === null || typeof value === "string" ? value : fallback;
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** A list keeps its usable entries; anything else falls back whole. */
function listOf<T>(entry: (value: unknown) => T | undefined): Check<readonly T[]> {
  return (value, fallback) =>
    Array.isArray(value)
      ? Array.from(value, entry).filter((item): item is T => item !== undefined)
      : fallback;
}

/** A record whose own fields are checked one by one; members it does not know are kept. */
function recordOf<T extends object>(checks: { readonly [K in keyof T]: Check<T[K]> }): Check<T> {
  return (value, fallback) => {
    if (!isRecord(value)) return fallback;
    const checked: Record<string, unknown> = {};
    for (const key of Object.keys(checks) as (keyof T & string)[]) {
      checked[key] = checks[key](member(value, key), fallback[key]);
    }
    return { ...fallback, ...value, ...checked } as T;
  };
}

const texts = listOf(nonEmptyText);

function switchBinding(value: unknown): SwitchBinding | undefined {
  if (!isRecord(value)) return undefined;
  return {
    id: nonEmptyText(member(value, "id")) ?? newId(),
    vk: hotkey(member(value, "vk"), 0),
    mode: readChoice(member(value, "mode"), SWITCH_MODES, "press"),
    crosshairs: texts(member(value, "crosshairs"), []),
  };
}

function appCrosshair(value: unknown): AppCrosshair | undefined {
  const record = readRecord(value);
  const exe = nonEmptyText(member(record, "exe"));
  const crosshairId = nonEmptyText(member(record, "crosshairId"));
  return exe !== undefined && crosshairId !== undefined ? { exe, crosshairId } : undefined;
}

function savedPosition(value: unknown): SavedPosition | undefined {
  const record = readRecord(value);
  const name = member(record, "name");
  if (typeof name !== "string") return undefined;
  return {
    id: nonEmptyText(member(record, "id")) ?? newId(),
    name: cutText(name, POSITION_NAME_LIMIT),
    x: offset(member(record, "x"), 0),
    y: offset(member(record, "y"), 0),
  };
}

const checkHotkeys = recordOf<HotkeySettings>({
  toggle: hotkey,
  moveMode: hotkey,
  fire: hotkey,
  aim: hotkey,
  aimToggle: flag,
  aimMode: choice(AIM_MODES),
  aimSwitchTo: textOrNull,
  arcade: hotkey,
  nextPosition: hotkey,
  switches: listOf(switchBinding),
});

const checkSettings = recordOf<Settings>({
  theme: choice(THEMES),
  accent: choice(ACCENTS),
  closeToTray: flag,
  startAsAdmin: flag,
  monitor: integer(-1, Number.MAX_SAFE_INTEGER),
  center: choice(CENTER_MODES),
  hideFromCapture: flag,
  filterMode: choice(FILTER_MODES),
  filter: texts,
  overlayEnabled: flag,
  nudge: recordOf<NudgeOffset>({ x: offset, y: offset }),
  hotkeys: checkHotkeys,
  tutorialDone: flag,
  sort: choice(LIBRARY_SORTS),
  compact: flag,
  fullscreenOnly: flag,
  hideWithCursor: flag,
  appCrosshairs: listOf(appCrosshair),
  backdrop: choice(BACKDROP_IDS),
  customBackdrop: (value, fallback) => (value === null ? null : (readPicture(value) ?? fallback)),
  positions: listOf(savedPosition),
  hud: (value) => normaliseHud(value),
});

/**
 * The stored settings over the defaults. Every field is checked on its own: one that
 * has the wrong type or an unknown value takes its default, so a damaged entry can
 * never break the readers of the others.
 */
export function loadSettings(): Settings {
  let stored: unknown = null;
  try {
    stored = JSON.parse(pageStorage()?.getItem(SETTINGS_STORAGE_KEY) ?? "null");
  } catch {
    return DEFAULT_SETTINGS;
  }
  return isRecord(stored) ? checkSettings(stored, DEFAULT_SETTINGS) : DEFAULT_SETTINGS;
}

// ---- The store -----------------------------------------------------------------------

export const settingsStore = createStore<Settings>(loadSettings());

export type SettingsPatch = Partial<Settings> | ((current: Settings) => Partial<Settings>);

/** Replaces the patched fields (a nested field is replaced whole) and always notifies. */
export function updateSettings(patch: SettingsPatch): void {
  settingsStore.set((current) => ({
    ...current,
    ...(typeof patch === "function" ? patch(current) : patch),
  }));
}

/** Replaces the patched bindings and keeps the others. */
export function updateHotkeys(patch: Partial<HotkeySettings>): void {
  updateSettings((current) => ({ hotkeys: { ...current.hotkeys, ...patch } }));
}

// ---- Saving --------------------------------------------------------------------------

export type SaveErrorListener = (error: Error) => void;

const saveErrorListeners = new Set<SaveErrorListener>();

/**
 * Lets the page show a failed save of the settings or the library (an error toast,
 * say). The listener gets an error whose message is meant for the user. Returns the
 * unsubscribe function.
 */
export function onSaveError(listener: SaveErrorListener): () => void {
  saveErrorListeners.add(listener);
  return () => {
    saveErrorListeners.delete(listener);
  };
}

/**
 * (Re)starts the wait before the settings are written. Called on every change of the
 * settings store once the library has loaded, so a burst of changes writes once and
 * changes made before that are written with the first save after it.
 */
export function scheduleSettingsSave(): void {
  settingsSave.schedule();
}

const settingsSave = debounce(SETTINGS_SAVE_DELAY_MS, () => saveSettings());

/** Writes a save that is still waiting now. */
export function flushSettingsSave(): void {
  settingsSave.flush();
}

/**
 * Writes the current settings now. A failure (storage full) leaves the record in
 * memory and is reported, never thrown, so the next change simply tries again.
 */
export function saveSettings(): void {
  try {
    writeSettings(settingsStore.get());
  } catch (cause) {
    reportSaveError("settings", cause);
  }
}

/**
 * Applies the patch only once the settings with it are written. For a change that may
 * not fit into storage (a picture): kept in memory after a failed write, it would make
 * every later save fail and so lose every later change. Throws what the write threw and
 * leaves the settings as they were.
 */
export function updateSettingsStored(patch: SettingsPatch): void {
  const current = settingsStore.get();
  const next = { ...current, ...(typeof patch === "function" ? patch(current) : patch) };
  writeSettings(next);
  settingsStore.set(next);
}

function writeSettings(settings: Settings): void {
  const storage = pageStorage();
  if (!storage) throw new Error("browser storage is not available");
  storage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(settings));
}

/** Tells the save-error listeners that the user's settings or library were not saved. */
export function reportSaveError(what: "settings" | "library", cause: unknown): void {
  const detail = cause instanceof Error ? cause.message : String(cause);
  const error = new Error(`Could not save your ${what}: ${detail}`, { cause });
  console.error(`saving the ${what}`, cause);
  for (const listener of saveErrorListeners) {
    try {
      listener(error);
    } catch (failure) {
      console.error(`reporting a failed ${what} save`, failure);
    }
  }
}
