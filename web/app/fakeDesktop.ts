import { afterEach, beforeEach, vi } from "vitest";
import type { HostInterface } from "../model/hostInterface";

/*
 * A desktop host for page tests: records every command and event send, answers the
 * application-data file operations from memory, and lets a test deliver native events.
 */

export interface Sent {
  readonly kind: "invoke" | "emit";
  /** Command name, or "label event" for an event send. */
  readonly name: string;
  readonly payload: unknown;
}

/** Browser storage in memory; `failWrites` makes every write throw as a full storage does. */
export class FakeStorage {
  readonly items = new Map<string, string>();
  failWrites = false;
  /** Write attempts, failed ones included. */
  writes = 0;
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.writes += 1;
    if (this.failWrites) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  get length(): number {
    return this.items.size;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
}

export class FakeDesktop {
  readonly files = new Map<string, string>();
  readonly sent: Sent[] = [];
  /** Answers of commands other than the file operations, by name; a function answers from the arguments. */
  readonly answers = new Map<string, unknown>();
  /** File operations tried, in order ("rename a -> b"), failed ones included. */
  readonly fileCalls: string[] = [];
  /** File operations ("exists", "rename", ...) that fail while listed. */
  readonly failing = new Set<string>();
  /** The longest text a read returns; a longer file is refused as the host refuses it. */
  readLimit = Number.POSITIVE_INFINITY;
  /** What a read of the file at a path fails with, as the host's answer. */
  readonly readErrors = new Map<string, string>();
  /** The most characters a read of a piece answers, however many the page asks for. */
  pieceLimit = Number.POSITIVE_INFINITY;
  /** Runs before each read of a piece, with where it begins: a test changes the file there. */
  beforePiece: ((path: string, offset: number) => void) | undefined;
  /** How often each file was touched: its times changed, its text not. */
  readonly touches = new Map<string, number>();
  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();

  readonly host: HostInterface = {
    invoke: async (command, args, text) => this.invoke(command, text === undefined ? args : { ...args, contents: text }),
    listen: async (event, handler) => {
      let set = this.handlers.get(event);
      if (!set) this.handlers.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    },
    emitTo: async (label, event, payload) => {
      this.sent.push({ kind: "emit", name: `${label} ${event}`, payload });
    },
    version: async () => "1.2.3",
  };

  private invoke(command: string, args: Record<string, unknown>): unknown {
    if (command.startsWith("plugin:fs|")) return this.file(command.slice(10), args);
    this.sent.push({ kind: "invoke", name: command, payload: args });
    if (!this.answers.has(command)) throw `unknown command ${command}`;
    const answer = this.answers.get(command);
    return typeof answer === "function" ? (answer as (args: Record<string, unknown>) => unknown)(args) : answer;
  }

  /** A write with `append` is listed, and fails, as "append_text_file". */
  private file(command: string, args: Record<string, unknown>): unknown {
    const op = command === "write_text_file" && args.append === true ? "append_text_file" : command;
    const path = String(args.path ?? args.from);
    this.fileCalls.push(args.to === undefined ? `${op} ${path}` : `${op} ${path} -> ${String(args.to)}`);
    if (this.failing.has(op)) throw `${op} failed`;
    if (op === "read_text_file" && (this.files.get(path)?.length ?? 0) > this.readLimit) {
      throw `the file ${path} is too large`;
    }
    if (op === "read_text_file" && this.readErrors.has(path)) throw this.readErrors.get(path);
    if (op === "read_text_file" && args.offset !== undefined) {
      this.beforePiece?.(path, Number(args.offset));
      return applyFileOperation(
        this.files,
        command,
        { ...args, length: Math.min(Number(args.length), this.pieceLimit) },
        this.touches,
      );
    }
    return applyFileOperation(this.files, command, args);
  }

  /** Changes the file's times and not its text, as a program that touches it does: another version. */
  touch(path: string): void {
    this.touches.set(path, (this.touches.get(path) ?? 0) + 1);
  }

  /** The file operations tried so far that change the folder. */
  fileWrites(): string[] {
    return this.fileCalls.filter((call) => !call.startsWith("exists") && !call.startsWith("read"));
  }

  /** Delivers a native event to the page's listeners. */
  deliver(event: string, payload: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) handler(payload);
  }

  listenerCount(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }

  /** The sends so far with that name, and forgets all of them. */
  take(name?: string): Sent[] {
    const matching = this.sent.filter((sent) => name === undefined || sent.name === name);
    this.sent.length = 0;
    return matching;
  }

  /** The names of the sends so far, in order, and forgets them. */
  takeNames(): string[] {
    return this.take().map((sent) => sent.name);
  }
}

/**
 * Installs the host and the storage as the page's globals; modules must be imported after.
 * Without a desktop the page runs as in a plain browser, with no host. `search` is the
 * page's query, which chooses the window.
 */
export function installDesktop(desktop: FakeDesktop | null, storage: FakeStorage, search = ""): void {
  vi.resetModules();
  const win: Record<string, unknown> = { location: { search } };
  if (desktop) win.__TARVEX__ = desktop.host;
  vi.stubGlobal("window", win);
  vi.stubGlobal("localStorage", storage);
}

/** Lets every pending host call and promise callback finish (safe under fake timers). */
export async function flush(): Promise<void> {
  for (let i = 0; i < 50; i += 1) await Promise.resolve();
}

/** Fake timers for each test (optionally from a fixed time) and globals undone after it. */
export function usePageTestHooks(now?: number): void {
  beforeEach(() => {
    vi.useFakeTimers(now === undefined ? undefined : { now });
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
}

/** A name for a text as the host names a version of a file: another text, another name. */
function versionOf(text: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return `${text.length}:${hash >>> 0}`;
}

/**
 * A piece of a file's text as the host answers a read from an offset, counted here in
 * characters (UTF-16 code units) where the host counts bytes.
 */
function filePiece(path: string, text: string, args: Record<string, unknown>, touches: number): unknown {
  const version = `${versionOf(text)}:${touches}`;
  if (args.version !== undefined && args.version !== version) throw `the file ${path} changed while it was read`;
  const offset = Number(args.offset);
  const end = Math.min(text.length, offset + Number(args.length));
  return { text: text.slice(offset, end), end, size: text.length, version };
}

/** One page file operation ("exists", "rename", ...) on an in-memory folder. */
export function applyFileOperation(
  files: Map<string, string>,
  op: string,
  args: Record<string, unknown>,
  touches: ReadonlyMap<string, number> = new Map(),
): unknown {
  const path = String(args.path ?? args.from);
  switch (op) {
    case "exists":
      return files.has(path);
    case "read_text_file":
      if (!files.has(path)) throw "No such file or directory";
      return args.offset === undefined
        ? files.get(path)
        : filePiece(path, files.get(path)!, args, touches.get(path) ?? 0);
    case "write_text_file":
      if (args.append === true) {
        if (!files.has(path)) throw "No such file or directory";
        files.set(path, files.get(path)! + String(args.contents));
      } else {
        files.set(path, String(args.contents));
      }
      return null;
    case "rename":
      if (!files.has(path)) throw "No such file or directory";
      files.set(String(args.to), files.get(path)!);
      files.delete(path);
      return null;
    default:
      throw `unknown file operation ${op}`;
  }
}
