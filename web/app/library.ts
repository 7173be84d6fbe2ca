import { isDesktop, newId } from "../model/bridge";
import type { Crosshair } from "../model/crosshair";
import { normaliseCrosshair } from "../model/normalise";
import { createStore } from "../model/store";
import { isRecord, member, readString } from "../model/valueRules";
import * as files from "./appDataFiles";
import { buildBuiltinPresets } from "./presets";
import { pageStorage } from "../model/pageStorage";
import { debounce } from "../model/debounce";
import { nextTask } from "../model/nextTask";
import { reportSaveError, settingsStore, updateHotkeys } from "./settings";

export const LIBRARY_FILE = "library.json";
export const LIBRARY_STORAGE_KEY = "tarvex.library.v1";
export const LIBRARY_SAVE_DELAY_MS = 400;
export const LIBRARY_VERSION = 1;
/** Category names are cut to this length, as the crosshair's own category is. */
export const CATEGORY_NAME_LIMIT = 30;
/** Stored user categories read at most. */
const MAX_CATEGORIES = 50;
const FALLBACK_CATEGORY = "Custom";
/** Saves go here first, so the library file is replaced whole or not at all. */
const TEMP_FILE = `${LIBRARY_FILE}.tmp`;
/** The largest file the host lets the page read, in bytes: a larger library could not be loaded again. */
export const LIBRARY_FILE_LIMIT = 64 * 1024 * 1024;
/** The host's answer to a read beyond that limit. */
const HOST_TOO_LARGE = / is too large$/;
/**
 * The host's answer to a read of a link, symbolic or hard: it follows none out of the data
 * folder, where the page could otherwise read or, saving, write whatever a link named.
 */
const HOST_LINK = / is a (symbolic|hard) link$/;

export interface LibraryState {
  readonly loaded: boolean;
  readonly crosshairs: readonly Crosshair[];
  readonly activeId: string | null;
  readonly categories: readonly string[];
  readonly seenBuiltins: readonly string[];
}

export interface LibraryFile {
  readonly version: typeof LIBRARY_VERSION;
  readonly activeId: string | null;
  readonly categories: readonly string[];
  readonly seenBuiltins: readonly string[];
  readonly crosshairs: readonly Crosshair[];
}

const UNLOADED: LibraryState = Object.freeze({
  loaded: false,
  crosshairs: Object.freeze([]),
  activeId: null,
  categories: Object.freeze([]),
  seenBuiltins: Object.freeze([]),
});

export const libraryStore = createStore<LibraryState>(UNLOADED);

/** Why the stored library could not be used, and where its file went; for the window to say so. */
export interface UnreadableLibrary {
  /** Why, as a clause: "it isn't valid JSON". */
  readonly reason: string;
  /** The name the file was kept under, beside where it was; null while it still has its own. */
  readonly keptAs: string | null;
}

/** Set by a load that found a library file it could not use; null otherwise. */
export const unreadableLibraryStore = createStore<UnreadableLibrary | null>(null);

/** What the window says about a library file it could not use. */
export function unreadableLibraryText({ reason, keptAs }: UnreadableLibrary): string {
  const kept =
    keptAs === null
      ? `The file stays as ${LIBRARY_FILE} and is moved aside before your library is next saved.`
      : `The file was kept, unchanged, as ${keptAs} in Tarvex's data folder, beside ${LIBRARY_FILE}.`;
  return `Your library could not be read: ${reason}. ${kept} Until you bring it back, you see the built-in crosshairs.`;
}

export function activeCrosshair(state: LibraryState = libraryStore.get()): Crosshair | null {
  return state.crosshairs.find((crosshair) => crosshair.id === state.activeId) ?? null;
}

// ---- Loading -------------------------------------------------------------------------

function texts(value: unknown): string[] | undefined {
  return Array.isArray(value)
    ? value.filter((entry): entry is string => typeof entry === "string")
    : undefined;
}

/** The crosshairs a stored value lists, as stored; none when it lists none. */
function storedEntries(stored: unknown): readonly unknown[] {
  const list = isRecord(stored) ? member(stored, "crosshairs") : undefined;
  return Array.isArray(list) ? list : [];
}

function readable(crosshair: Crosshair | undefined): crosshair is Crosshair {
  return crosshair !== undefined;
}

/**
 * The library from a stored value (anything: what the file or browser storage held, or
 * undefined when there was nothing usable) and the current built-ins.
 */
export function mergeLibrary(stored: unknown, builtins: readonly Crosshair[]): LibraryState {
  return merge(stored, storedEntries(stored).map((entry) => normaliseCrosshair(entry)).filter(readable), builtins);
}

/**
 * The stored crosshairs through the normaliser, with the page let through now and then:
 * a thousand crosshairs of many layers take it the better part of a second.
 */
async function normaliseStored(entries: readonly unknown[]): Promise<Crosshair[]> {
  const crosshairs: Crosshair[] = [];
  const stretch = stretchTimer(nextTask);
  for (const entry of entries) {
    if (stretch.due()) await stretch.pause();
    const crosshair = normaliseCrosshair(entry);
    if (crosshair) crosshairs.push(crosshair);
  }
  return crosshairs;
}

/** The library from a stored value whose crosshairs have been through the normaliser, and the current built-ins. */
function merge(stored: unknown, crosshairs: readonly Crosshair[], builtins: readonly Crosshair[]): LibraryState {
  const builtinIds = builtins.map((crosshair) => crosshair.id);
  if (!isRecord(stored)) {
    return {
      loaded: true,
      crosshairs: builtins,
      activeId: builtins[0]?.id ?? null,
      categories: [],
      seenBuiltins: builtinIds,
    };
  }
  const ids = new Set(crosshairs.map((crosshair) => crosshair.id));
  const storedActive = member(stored, "activeId");
  const activeId =
    typeof storedActive === "string" && ids.has(storedActive)
      ? storedActive
      : (crosshairs[0]?.id ?? null);
  const seen = new Set(
    texts(member(stored, "seenBuiltins")) ??
      crosshairs.filter((crosshair) => crosshair.source === "builtin").map((c) => c.id),
  );
  const newBuiltins = builtins.filter(
    (crosshair) => !seen.has(crosshair.id) && !ids.has(crosshair.id),
  );
  return {
    loaded: true,
    crosshairs: [...crosshairs, ...newBuiltins],
    activeId,
    categories: (texts(member(stored, "categories")) ?? []).slice(0, MAX_CATEGORIES),
    seenBuiltins: builtinIds,
  };
}

/**
 * What the first save must do before it replaces the library file, so that a file
 * this version could not use is never lost.
 */
type FileGuard =
  | { readonly kind: "none" }
  /** The file could not be checked, read or parsed: move it aside if it is there. */
  | { readonly kind: "moveAside" }
  /** The file holds what this version cannot keep: save a copy of its text first. */
  | { readonly kind: "backup"; readonly text: string; readonly label: string };

const NO_GUARD: FileGuard = { kind: "none" };
let fileGuard: FileGuard = NO_GUARD;

interface StoredFile {
  readonly stored: unknown;
  readonly text?: string;
}

/** A host's read failure as a reason the user can act on. */
function readFailureReason(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  if (HOST_TOO_LARGE.test(text)) {
    return `the file is larger than the ${LIBRARY_FILE_LIMIT / 1024 / 1024} MiB Tarvex can read`;
  }
  if (HOST_LINK.test(text)) return "it is a link to another file, and Tarvex keeps its library only in a file of its own";
  return text;
}

async function readLibraryFile(): Promise<StoredFile & { unreadable?: string }> {
  let text: string;
  try {
    if (!(await files.exists(LIBRARY_FILE))) return { stored: undefined };
    text = await files.readText(LIBRARY_FILE);
    // The answer's arrival held the page up already: the parse takes a turn of its own.
    await nextTask();
  } catch (error) {
    console.error("reading the library", error);
    fileGuard = { kind: "moveAside" };
    return { stored: undefined, unreadable: readFailureReason(error) };
  }
  let stored: unknown;
  let parsed = true;
  try {
    stored = JSON.parse(text);
  } catch (error) {
    parsed = false;
    console.error("reading the library", error);
  }
  if (!isRecord(stored)) {
    fileGuard = { kind: "moveAside" };
    return { stored: undefined, unreadable: parsed ? "it doesn't hold a library" : "it isn't valid JSON" };
  }
  const version = member(stored, "version");
  if (typeof version === "number" && version > LIBRARY_VERSION) {
    fileGuard = { kind: "backup", text, label: `v${version}-backup` };
  }
  return { stored, text };
}

function readLibraryStorage(): unknown {
  try {
    return JSON.parse(pageStorage()?.getItem(LIBRARY_STORAGE_KEY) ?? "null");
  } catch {
    return undefined;
  }
}

/**
 * Reads the stored library, merges in new built-ins and sets the store once. Writes
 * nothing; a file it cannot use is moved aside, intact, so that the user can be told
 * where it is.
 */
export async function loadLibrary(): Promise<void> {
  fileGuard = NO_GUARD;
  unreadableLibraryStore.set(null);
  const { stored, text, unreadable } = isDesktop ? await readLibraryFile() : { stored: readLibraryStorage() };
  const entries = storedEntries(stored);
  const crosshairs = await normaliseStored(entries);
  const state = merge(stored, crosshairs, buildBuiltinPresets());
  const dropped = entries.length - crosshairs.length;
  // A crosshair this version cannot read would vanish with the next save; keep the file.
  if (dropped > 0 && text !== undefined && fileGuard.kind === "none") {
    fileGuard = { kind: "backup", text, label: "dropped-backup" };
  }
  if (unreadable !== undefined) {
    let keptAs: string | null = null;
    try {
      keptAs = await moveAside();
    } catch (error) {
      // The first save tries again before it writes anything.
      console.error("moving the unreadable library aside", error);
    }
    unreadableLibraryStore.set({ reason: unreadable, keptAs });
  }
  libraryStore.set(state);
}

// ---- Saving --------------------------------------------------------------------------

/** The length of a text in UTF-8, as it goes to disk. */
function utf8Length(text: string): number {
  // eslint-disable-next-line no-control-regex
  if (!/[^\x00-\x7f]/.test(text)) return text.length;
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.length) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}

/** The `LibraryFile` text of a library: compact JSON, members in their order. */
export function serialiseLibrary(state: LibraryState): string {
  const file: LibraryFile = {
    version: LIBRARY_VERSION,
    activeId: state.activeId,
    categories: state.categories,
    seenBuiltins: state.seenBuiltins,
    crosshairs: state.crosshairs,
  };
  return JSON.stringify(file);
}

/**
 * The longest stretch of the library's work (a load, a save) on the page thread before
 * the page is let through to draw a frame and answer the user.
 */
const STRETCH_MS = 8;

/**
 * The most characters of the file handed to the host in one call. A call's text is
 * copied whole on the page's thread and again on the host's, which draws the windows:
 * the file of a library of a hundred thousand crosshairs in one call held both up for
 * seconds, a piece this size for a few milliseconds.
 */
export const LIBRARY_WRITE_PIECE = 512 * 1024;

const letPageThrough = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * Set while a flush waits: the page is about to end, with no frame left to keep smooth, and
 * a hidden window's timers may be slowed to a crawl, so a save runs on without breaks.
 */
let hurrying = false;

/**
 * The pieces of a save that hurries: with no frame to keep, the round trips to the host
 * are what a larger piece saves.
 */
const HURRIED_WRITE_PIECE = 4 * 1024 * 1024;

/** Tells when the current stretch of work has had its time; `letThrough` gives the page its turn. */
function stretchTimer(letThrough: () => Promise<unknown> = letPageThrough): { due(): boolean; pause(): Promise<void> } {
  let since = performance.now();
  return {
    due: () => !hurrying && performance.now() - since >= STRETCH_MS,
    async pause() {
      await letThrough();
      since = performance.now();
    },
  };
}

/** The `LibraryFile` text of a library cut where its crosshairs begin: what goes before and after them. */
function fileFrame(state: LibraryState): { head: string; tail: string } {
  const frame = serialiseLibrary({ ...state, crosshairs: [] });
  const cut = frame.length - 2; // before the crosshairs' closing "]}"
  return { head: frame.slice(0, cut), tail: frame.slice(cut) };
}

/**
 * Consecutive crosshairs of the library and their text in the file: each crosshair's
 * text with a comma before it, its length in UTF-8 beside it.
 */
interface Run {
  readonly members: readonly Crosshair[];
  readonly text: string;
  readonly bytes: number;
}

/** A run ends once it has this many characters, a call's worth with room for its last crosshair. */
const RUN_MOST = LIBRARY_WRITE_PIECE / 2;
/** Before that, a run grows to at least this many characters, and ends at a crosshair that says so. */
const RUN_LEAST = (RUN_MOST * 3) / 4;
/** One crosshair in this many says so (by its id): where runs end depends on the crosshairs, not their places. */
const RUN_END_ODDS = 64;

/**
 * Whether a run that has grown to `length` characters ends after this crosshair. A run
 * ends at the first crosshair that says so past its least length, so an added or removed
 * crosshair changes only the runs around it, not every run after it.
 */
function runEndsAfter(crosshair: Crosshair, length: number): boolean {
  if (length >= RUN_MOST) return true;
  if (length < RUN_LEAST) return false;
  // The id's FNV-1a hash: a built-in's id is no random number.
  let hash = 0x811c9dc5;
  for (let i = 0; i < crosshair.id.length; i += 1) hash = Math.imul(hash ^ crosshair.id.charCodeAt(i), 0x01000193);
  return (hash >>> 0) % RUN_END_ODDS === 0;
}

/**
 * The runs of the last save, by their first crosshair. Records are replaced, never
 * changed, so a run whose crosshairs are all still there, in order, still has the right
 * text: a save writes out again only the runs with a crosshair changed since the last,
 * and makes no new string for the rest (a library of a hundred thousand written out whole
 * took the better part of a second and left sixty megabytes of strings behind, whose
 * collection held the page up); a save that would be refused for its size is known as
 * such at once.
 */
let lastRuns = new Map<Crosshair, Run>();

function sameRun(run: Run, crosshairs: readonly Crosshair[], start: number): boolean {
  const { members } = run;
  if (start + members.length > crosshairs.length) return false;
  for (let i = 0; i < members.length; i += 1) if (members[i] !== crosshairs[start + i]) return false;
  return true;
}

/** The library's crosshairs as runs, those of the last save taken again, with the page let through now and then. */
async function libraryRuns(crosshairs: readonly Crosshair[]): Promise<Run[]> {
  const runs: Run[] = [];
  const stretch = stretchTimer();
  let start = 0;
  while (start < crosshairs.length) {
    if (stretch.due()) await stretch.pause();
    const kept = lastRuns.get(crosshairs[start]!);
    if (kept && sameRun(kept, crosshairs, start)) {
      runs.push(kept);
      start += kept.members.length;
      continue;
    }
    const texts: string[] = [];
    let length = 0;
    let end = start;
    do {
      if (stretch.due()) await stretch.pause();
      const text = JSON.stringify(crosshairs[end]);
      texts.push(text);
      length += text.length + 1;
      end += 1;
    } while (end < crosshairs.length && !runEndsAfter(crosshairs[end - 1]!, length));
    const text = `,${texts.join(",")}`;
    runs.push({ members: crosshairs.slice(start, end), text, bytes: utf8Length(text) });
    start = end;
  }
  lastRuns = new Map(runs.map((run) => [run.members[0]!, run]));
  return runs;
}

/** The texts that make up the library's file, in order: the runs as they are, the frame around them. */
function fileTexts(state: LibraryState, runs: readonly Run[]): string[] {
  const { head, tail } = fileFrame(state);
  const texts = runs.map((run) => run.text);
  // No comma before the first crosshair.
  texts[0] = texts.length > 0 ? head + texts[0]!.slice(1) : head;
  texts.push(tail);
  return texts;
}

/** The length of the library's file in UTF-8, from its runs' own: counting the whole text again would hold the page up. */
function fileBytes(state: LibraryState, runs: readonly Run[]): number {
  const { head, tail } = fileFrame(state);
  const commas = runs.length > 0 ? 1 : 0; // the first run's, which the file leaves out
  return runs.reduce((bytes, run) => bytes + run.bytes, utf8Length(head) + utf8Length(tail) - commas);
}

/**
 * Hands `texts` to `write` one after another in pieces of at most `LIBRARY_WRITE_PIECE`
 * characters: a run as it is, without a new string; shorter texts together; a longer one
 * (a large picture) in parts, never cut between the halves of a surrogate pair, which
 * cannot be handed over as text on their own. A save that hurries hands over larger
 * pieces, runs together.
 */
async function writeInPieces(texts: readonly string[], write: (piece: string) => Promise<void>): Promise<void> {
  let batch: string[] = [];
  let length = 0;
  const writeBatch = async () => {
    if (batch.length > 0) await write(batch.length === 1 ? batch[0]! : batch.join(""));
    batch = [];
    length = 0;
  };
  for (const text of texts) {
    const gathered = hurrying ? HURRIED_WRITE_PIECE : RUN_LEAST;
    const most = hurrying ? HURRIED_WRITE_PIECE : LIBRARY_WRITE_PIECE;
    if (length + text.length > gathered) await writeBatch();
    if (text.length <= most) {
      batch.push(text);
      length += text.length;
      continue;
    }
    for (let start = 0; start < text.length; ) {
      let end = Math.min(text.length, start + most);
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last < 0xdc00) end -= 1;
      await write(text.slice(start, end));
      start = end;
    }
  }
  await writeBatch();
}

/** A name beside the library file that no other save will take. */
function keptName(label: string): string {
  const stamp = new Date().toISOString().replace(/[:.]/g, "-");
  return `library-${label}-${stamp}.json`;
}

/** Moves an unusable library file out of the way; its new name, or null when there was none. */
async function moveAside(): Promise<string | null> {
  let kept: string | null = null;
  if (await files.exists(LIBRARY_FILE)) {
    kept = keptName("unreadable");
    await files.rename(LIBRARY_FILE, kept);
  }
  fileGuard = NO_GUARD;
  return kept;
}

async function keepStoredFile(): Promise<void> {
  const guard = fileGuard;
  if (guard.kind === "moveAside") {
    await moveAside();
  } else if (guard.kind === "backup") {
    await files.writeText(keptName(guard.label), guard.text);
  }
  fileGuard = NO_GUARD;
}

/** A save refused because its file could not be read back. */
export class LibraryTooLargeError extends Error {}

function tooLargeMessage(bytes: number): string {
  const mib = (n: number) => Math.ceil(n / 1024 / 1024);
  return (
    `at ${mib(bytes)} MiB it would be larger than the ${mib(LIBRARY_FILE_LIMIT)} MiB Tarvex can read back, ` +
    "so the file on disk was left as it was. Delete some crosshairs (those with large pictures first) to save again."
  );
}

/**
 * Writes the library's texts to the temporary file a piece at a time, the first replacing
 * what it held. A write that fails part of the way leaves the file empty: a part of a
 * library on a full disk would keep it full until the next save.
 */
async function writeTemporaryFile(texts: readonly string[]): Promise<void> {
  let first = true;
  try {
    await writeInPieces(texts, async (piece) => {
      if (first) await files.writeText(TEMP_FILE, piece);
      else await files.appendText(TEMP_FILE, piece);
      first = false;
    });
  } catch (error) {
    if (!first) await files.writeText(TEMP_FILE, "").catch(() => undefined);
    throw error;
  }
}

async function writeLibrary(): Promise<void> {
  const state = libraryStore.get();
  // An unloaded store is empty; writing it would wipe the user's library.
  if (!state.loaded) return;
  const runs = await libraryRuns(state.crosshairs);
  const texts = fileTexts(state, runs);
  if (!isDesktop) {
    try {
      pageStorage()?.setItem(LIBRARY_STORAGE_KEY, texts.join(""));
    } catch {
      // Outside the desktop app the library is a convenience; a full storage is ignored.
    }
    return;
  }
  const bytes = fileBytes(state, runs);
  if (bytes > LIBRARY_FILE_LIMIT) throw new LibraryTooLargeError(tooLargeMessage(bytes));
  await keepStoredFile();
  await writeTemporaryFile(texts);
  await files.rename(TEMP_FILE, LIBRARY_FILE);
}

let saving: Promise<void> = Promise.resolve();
/** A save waiting for the one running to end; it will write the library as it is then. */
let waiting: Promise<void> | undefined;

/**
 * Writes the current library, after any save still running; a save already waiting for
 * its turn is that save. A failure is reported to the user (through the save-error
 * listeners) and the library stays in memory; the next change tries again.
 */
export function saveLibrary(): Promise<void> {
  if (waiting) return waiting;
  const save = saving
    .then(() => {
      waiting = undefined;
      return writeLibrary();
    })
    .catch((error: unknown) => {
      reportSaveError("library", error);
    });
  waiting = save;
  saving = save;
  return save;
}

/** (Re)starts the wait before the library is written; nothing is saved before it has loaded. */
export function scheduleLibrarySave(): void {
  if (!libraryStore.get().loaded) return;
  librarySave.schedule();
}

const librarySave = debounce(LIBRARY_SAVE_DELAY_MS, () => void saveLibrary());

/**
 * Starts a save that is still waiting now, and lets the saves run without breaks until
 * they have ended: for the page's last moments. Resolves once every save started so far
 * has ended.
 */
export async function flushLibrarySave(): Promise<void> {
  hurrying = true;
  librarySave.flush();
  const flushed = saving;
  await flushed;
  // A relaunch refused, say: the page goes on, and its saves keep to its frames again.
  if (saving === flushed) hurrying = false;
}

// ---- Actions -------------------------------------------------------------------------

function setLibrary(change: (state: LibraryState) => Partial<LibraryState>): void {
  libraryStore.set((state) => ({ ...state, ...change(state) }));
}

/** A category name as the crosshair records keep it, or empty. */
function categoryName(name: string): string {
  return readString(name.trim(), "", CATEGORY_NAME_LIMIT, true);
}

function setActive(id: string | null): void {
  setLibrary(() => ({ activeId: id }));
}

/**
 * The list with the crosshair of that id changed, the others kept; the same list when none
 * has the id. A copy and one new record: a library of a hundred thousand is not mapped
 * through a function for one edit.
 */
function changedOne(
  crosshairs: readonly Crosshair[],
  id: string,
  change: (crosshair: Crosshair) => Crosshair,
): readonly Crosshair[] {
  let changed: Crosshair[] | undefined;
  for (let index = 0; index < crosshairs.length; index += 1) {
    const crosshair = crosshairs[index]!;
    if (crosshair.id !== id) continue;
    changed ??= crosshairs.slice();
    changed[index] = change(crosshair);
  }
  return changed ?? crosshairs;
}

function update(id: string, change: (crosshair: Crosshair) => Crosshair): void {
  setLibrary((state) => ({
    crosshairs: changedOne(state.crosshairs, id, (crosshair) => ({ ...change(crosshair), modified: Date.now() })),
  }));
}

/** Puts a crosshair back as it was (undo and redo), its modified time included. */
function replace(crosshair: Crosshair): void {
  setLibrary((state) => ({
    crosshairs: changedOne(state.crosshairs, crosshair.id, () => crosshair),
  }));
}

function add(crosshair: Crosshair, activate = true): Crosshair {
  setLibrary((state) => ({
    crosshairs: [crosshair, ...state.crosshairs],
    ...(activate ? { activeId: crosshair.id } : {}),
  }));
  return crosshair;
}

function duplicate(id: string): Crosshair | null {
  const state = libraryStore.get();
  const index = state.crosshairs.findIndex((crosshair) => crosshair.id === id);
  const original = state.crosshairs[index];
  if (!original) return null;
  const now = Date.now();
  const deep = structuredClone(original);
  const copy: Crosshair = {
    ...deep,
    id: newId(),
    name: `${original.name} (copy)`,
    source: "local",
    author: "You",
    favorite: false,
    created: now,
    modified: now,
    layers: deep.layers.map((layer) => ({ ...layer, id: newId() })),
  };
  setLibrary(() => ({
    crosshairs: [
      ...state.crosshairs.slice(0, index + 1),
      copy,
      ...state.crosshairs.slice(index + 1),
    ],
  }));
  return copy;
}

function remove(id: string): void {
  setLibrary((state) => {
    const crosshairs = state.crosshairs.filter((crosshair) => crosshair.id !== id);
    return {
      crosshairs,
      activeId: state.activeId === id ? (crosshairs[0]?.id ?? null) : state.activeId,
    };
  });
  const { aimSwitchTo, switches } = settingsStore.get().hotkeys;
  const namedBySwitch = switches.some((binding) => binding.crosshairs.includes(id));
  if (aimSwitchTo !== id && !namedBySwitch) return;
  updateHotkeys({
    aimSwitchTo: aimSwitchTo === id ? null : aimSwitchTo,
    switches: switches.map((binding) =>
      binding.crosshairs.includes(id)
        ? { ...binding, crosshairs: binding.crosshairs.filter((other) => other !== id) }
        : binding,
    ),
  });
}

function toggleFavorite(id: string): void {
  setLibrary((state) => ({
    crosshairs: changedOne(state.crosshairs, id, (crosshair) => ({ ...crosshair, favorite: !crosshair.favorite })),
  }));
}

function addCategory(name: string): void {
  const category = categoryName(name);
  if (category === "" || libraryStore.get().categories.includes(category)) return;
  setLibrary((state) => ({ categories: [...state.categories, category] }));
}

function renameCategory(oldName: string, newName: string): void {
  const category = categoryName(newName);
  if (category === "" || category === oldName) return;
  setLibrary((state) => ({
    categories: [
      ...new Set(state.categories.map((name) => (name === oldName ? category : name))),
    ],
    crosshairs: state.crosshairs.map((crosshair) =>
      crosshair.category === oldName ? { ...crosshair, category } : crosshair,
    ),
  }));
}

function removeCategory(name: string): void {
  setLibrary((state) => ({
    categories: state.categories.filter((category) => category !== name),
    crosshairs: state.crosshairs.map((crosshair) =>
      crosshair.category === name ? { ...crosshair, category: FALLBACK_CATEGORY } : crosshair,
    ),
  }));
}

function restoreBuiltins(): void {
  const fresh = buildBuiltinPresets();
  const ids = new Set(fresh.map((crosshair) => crosshair.id));
  setLibrary((state) => ({
    crosshairs: [...state.crosshairs.filter((crosshair) => !ids.has(crosshair.id)), ...fresh],
  }));
}

/** The only writers of the library once it has loaded; each replaces the store's value. */
export const libraryActions = Object.freeze({
  setActive,
  update,
  replace,
  add,
  duplicate,
  remove,
  toggleFavorite,
  addCategory,
  renameCategory,
  removeCategory,
  restoreBuiltins,
});
