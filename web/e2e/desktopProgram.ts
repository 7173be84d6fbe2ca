import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createConnection, type Socket } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));
/** The test build of the program (`scripts/build app`), which carries the automation channel. */
export const PROGRAM = join(root, "build/app/src/program/tarvex");

/**
 * The real program on a private desktop (scripts/with-desktop) with fresh folders,
 * driven through its automation channel: one JSON request per line, one answer per
 * line (see src/platform/gtk/automation.h).
 */
export class DesktopProgram {
  private constructor(
    private readonly process: ChildProcess,
    private readonly socket: Socket,
    private readonly home: string,
    /** The private desktop it runs on. */
    readonly desktop: PrivateDesktop,
  ) {
    socket.setEncoding("utf8");
    socket.on("data", (chunk: string) => {
      this.buffered += chunk;
      for (let end = this.buffered.indexOf("\n"); end >= 0; end = this.buffered.indexOf("\n")) {
        const line = this.buffered.slice(0, end);
        this.buffered = this.buffered.slice(end + 1);
        this.waiting.shift()?.(JSON.parse(line) as Answer);
      }
    });
  }

  private buffered = "";
  private readonly waiting: ((answer: Answer) => void)[] = [];

  static async start(): Promise<DesktopProgram> {
    if (!existsSync(PROGRAM)) throw new Error(`${PROGRAM} is missing: build the program first (scripts/build app)`);
    const home = mkdtempSync(join(tmpdir(), "tarvex-webkit-"));
    for (const folder of ["run", "config", "data", "cache"]) mkdirSync(join(home, folder), { mode: 0o700 });
    const socketPath = join(home, "automation.sock");
    const desktopPath = join(home, "desktop.json");
    // The program's own start, after it has noted where the desktop is.
    const start = `printf '{"display":"%s","screen":"%s"}' "$DISPLAY" "$TARVEX_SCREEN_XWD" > "$1" && exec "$0"`;
    const child = spawn(join(root, "scripts/with-desktop"), ["--", "sh", "-c", start, PROGRAM, desktopPath], {
      detached: true,
      stdio: "ignore",
      env: {
        ...process.env,
        XDG_RUNTIME_DIR: join(home, "run"),
        XDG_CONFIG_HOME: join(home, "config"),
        XDG_DATA_HOME: join(home, "data"),
        XDG_CACHE_HOME: join(home, "cache"),
        TARVEX_AUTOMATION_SOCKET: socketPath,
        NO_AT_BRIDGE: "1",
      },
    });
    const socket = await connectWhenListening(socketPath, child);
    const desktop = JSON.parse(readFileSync(desktopPath, "utf8")) as PrivateDesktop;
    return new DesktopProgram(child, socket, home, desktop);
  }

  request(request: object): Promise<Answer> {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.socket.write(`${JSON.stringify(request)}\n`);
    });
  }

  /** Runs a script (the body of an async function) in a window's page; its result. */
  async eval(window: string, script: string): Promise<unknown> {
    const answer = await this.request({ op: "eval", window, script });
    if (!answer.ok) throw new Error(`script in ${window} failed: ${answer.error}`);
    return answer.value;
  }

  /**
   * Loads the window's page again with `script` run before the host's page interface, at
   * this and every later load: a stand-in host defined there takes the interface's place.
   */
  async preload(window: string, script: string): Promise<void> {
    const answer = await this.request({ op: "preload", window, script });
    if (!answer.ok) throw new Error(`preloading ${window} failed: ${answer.error}`);
  }

  /** The tooltip GTK shows over the window's page, in the page's coordinates, if one shows. */
  async tooltip(window: string): Promise<ShownTooltip | null> {
    const answer = await this.request({ op: "tooltip", window });
    if (!answer.ok) throw new Error(`no tooltip of ${window}: ${answer.error}`);
    return (answer.value as ShownTooltip | null) ?? null;
  }

  /** Waits until the window's page has loaded with its host interface. */
  async pageReady(window: string, limitMs = 60_000): Promise<void> {
    const end = Date.now() + limitMs;
    const script = "return document.readyState === 'complete' && typeof window.__TARVEX__ === 'object'";
    while (Date.now() < end) {
      const answer = await this.request({ op: "eval", window, script });
      if (answer.ok && answer.value === true) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`the ${window} page did not load`);
  }

  /** Quits the program (the desktop goes with it) and removes its folders. */
  async stop(): Promise<void> {
    const exited = new Promise<void>((resolve) => {
      if (this.process.exitCode !== null) resolve();
      else this.process.once("exit", () => resolve());
    });
    // The program may end before it answers.
    void this.request({ op: "eval", window: "main", script: "window.__TARVEX__.invoke('quit_app', {}); return true;" });
    const timer = setTimeout(() => this.process.pid && process.kill(-this.process.pid, "SIGTERM"), 10_000);
    await exited;
    clearTimeout(timer);
    this.socket.destroy();
    rmSync(this.home, { recursive: true, force: true });
  }
}

/** An X display of its own (scripts/with-desktop), and the file the server keeps its screen's pixels in (XWD). */
export interface PrivateDesktop {
  readonly display: string;
  readonly screen: string;
}

export interface ShownTooltip {
  readonly text: string;
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

interface Answer {
  readonly ok: boolean;
  readonly value?: unknown;
  readonly error?: string;
}

async function connectWhenListening(path: string, child: ChildProcess): Promise<Socket> {
  const end = Date.now() + 60_000;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
    if (existsSync(path)) {
      const socket = await new Promise<Socket | undefined>((resolve) => {
        const attempt = createConnection(path, () => resolve(attempt));
        attempt.once("error", () => resolve(undefined));
      });
      if (socket) return socket;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("the automation channel did not open");
}
