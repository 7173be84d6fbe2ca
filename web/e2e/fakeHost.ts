import type { Page } from "playwright-core";

/*
 * A stand-in desktop host for browser tests: the page runs as in the program, with
 * command answers from the test, files in memory and events the test delivers through
 * `window.fakeHost.deliver(event, payload)`.
 */

export interface FakeHostOptions {
  /** Stored settings. */
  readonly settings?: Record<string, unknown>;
  /** Answers by command name; commands without one answer null. */
  readonly answers?: Record<string, unknown>;
  /** Files in the application-data folder by path ("library.json"). */
  readonly files?: Record<string, string>;
}

export const FAKE_HOST_ANSWERS: Record<string, unknown> = {
  overlay_status: {
    visible: true,
    enabled: true,
    foreground: "code",
    monitor: 0,
    hiddenReason: null,
    elevated: false,
    fullscreen: false,
  },
  list_monitors: [
    { index: 0, rect: { left: 0, top: 0, right: 2560, bottom: 1440 }, primary: false },
    { index: 1, rect: { left: 2560, top: 0, right: 4480, bottom: 1080 }, primary: true },
  ],
  is_elevated: false,
  "host.autostart.is_enabled": false,
  "host.window.is_maximized": false,
  list_running_apps: [
    { exe: "stand-in-game", path: "/usr/games/stand-in-game", title: "Stand-in game" },
    { exe: "cs2.exe", path: "C:\\Games\\cs2.exe", title: "Counter-Strike 2" },
  ],
  pick_exe: null,
  check_update: null,
  runtime_info: { platform: "linux", architecture: "x86_64" },
};

interface FakeHostSetup {
  readonly answers: Record<string, unknown>;
  readonly settings: Record<string, unknown> | undefined;
  readonly stored: Record<string, string>;
}

/** Runs in the page before its own scripts; self-contained, as it goes over as text. */
const defineFakeHost = ({ answers, settings, stored }: FakeHostSetup) => {
  if (settings) localStorage.setItem("tarvex.settings.v1", JSON.stringify({ tutorialDone: true, ...settings }));
  else if (!localStorage.getItem("tarvex.settings.v1")) {
    localStorage.setItem("tarvex.settings.v1", JSON.stringify({ tutorialDone: true }));
  }
  const files = new Map<string, string>(Object.entries(stored));
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: { command: string; args: unknown }[] = [];
  const file = (op: string, args: Record<string, unknown>): unknown => {
    const path = String(args.path ?? args.from);
    if (op === "exists") return files.has(path);
    if (op === "read_text_file") {
      if (!files.has(path)) throw "No such file or directory";
      const text = files.get(path) ?? "";
      if (args.offset === undefined) return text;
      // Asked for a piece: the rest of the file, in one.
      return { text: text.slice(Number(args.offset)), end: text.length, size: text.length, version: "" };
    }
    if (op === "write_text_file") {
      const before = args.append === true ? (files.get(path) ?? "") : "";
      files.set(path, before + String(args.contents));
    }
    if (op === "rename") {
      files.set(String(args.to), files.get(path) ?? "");
      files.delete(path);
    }
    return null;
  };
  const host = {
    invoke: async (command: string, args: Record<string, unknown>, text?: string) => {
      if (command.startsWith("plugin:fs|")) {
        return file(command.slice(10), text === undefined ? args : { ...args, contents: text });
      }
      calls.push({ command, args });
      const answer = (answers as Record<string, unknown>)[command];
      if (answer && typeof answer === "object" && "error" in answer && Object.keys(answer).length === 1) {
        throw (answer as { error: string }).error;
      }
      return answer === undefined ? null : answer;
    },
    listen: async (event: string, handler: (payload: unknown) => void) => {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    },
    emitTo: async () => {},
    version: async () => "1.2.3",
  };
  Object.assign(window, {
    __TARVEX__: host,
    fakeHost: {
      calls,
      answers,
      deliver(event: string, payload: unknown) {
        for (const handler of handlers.get(event) ?? []) handler(payload);
      },
    },
  });
};

/** The stand-in as a script that runs before the page's own: for a browser, or a window of the program. */
export function fakeHostScript(options: FakeHostOptions = {}): string {
  const setup: FakeHostSetup = {
    answers: { ...FAKE_HOST_ANSWERS, ...options.answers },
    settings: options.settings,
    stored: options.files ?? {},
  };
  return `(${defineFakeHost.toString()})(${JSON.stringify(setup)});`;
}

export async function installFakeHost(page: Page, options: FakeHostOptions = {}): Promise<void> {
  await page.addInitScript({ content: fakeHostScript(options) });
}
