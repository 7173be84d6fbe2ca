import { execFile } from "node:child_process";
import { copyFileSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import type { DesktopProgram, ShownTooltip } from "./desktopProgram";
import type { RoleOptions, UiDriver, UiRole, UiTarget, WaitOptions } from "./uiDriver";

/*
 * A window of the program driven as a user drives it: the pointer and the keyboard of its
 * private desktop (xdotool) click and press, and scripts run through the automation channel
 * find the elements, as Playwright's locators do in Chromium.
 */

const run = promisify(execFile);

const DEFAULT_TIMEOUT_MS = 20_000;
const RETRY_MS = 50;
// GTK shows a tooltip half a second after the pointer last moved over its control; a
// machine busy with builds may take a while longer to draw it.
const TOOLTIP_DELAY_MS = 500;
const TOOLTIP_PATIENCE_MS = 1_000;

type Step =
  | { readonly css: string; readonly hasText?: string }
  | { readonly role: UiRole; readonly name?: string | { source: string; flags: string }; readonly exact?: boolean }
  | { readonly text: string }
  | { readonly nth: number };

/** A point in the page, in CSS pixels from its top left corner. */
export interface PagePoint {
  readonly x: number;
  readonly y: number;
}

export class WebKitPage implements UiDriver {
  /** Where the pointer rests, once a click has put it on the page, and when it last moved. */
  private pointer: PagePoint | undefined;
  private movedAt = 0;
  private shots = 0;

  constructor(
    readonly program: DesktopProgram,
    readonly window = "main",
  ) {}

  readonly keyboard = { press: async (key: "Escape") => void (await this.xdotool("key", key)) };

  locator(selector: string, options?: { hasText?: string }): UiTarget {
    return new WebKitTarget(this, [{ css: selector, hasText: options?.hasText }]);
  }

  getByRole(role: UiRole, options?: RoleOptions): UiTarget {
    return new WebKitTarget(this, [roleStep(role, options)]);
  }

  getByText(text: string): UiTarget {
    return new WebKitTarget(this, [{ text }]);
  }

  async evaluate<R, A>(fn: ((arg: A) => R) | (() => R), arg?: A): Promise<R> {
    const argument = arg === undefined ? "" : JSON.stringify(arg);
    return (await this.program.eval(this.window, `return await (${fn.toString()})(${argument});`)) as R;
  }

  waitForTimeout(ms: number): Promise<void> {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  /** Notes where the pointer was moved to, now. */
  movedTo(point: PagePoint): void {
    this.pointer = point;
    this.movedAt = Date.now();
  }

  /** Runs xdotool on the program's desktop. */
  async xdotool(...args: string[]): Promise<string> {
    const { stdout } = await run("xdotool", args, { env: { ...process.env, DISPLAY: this.program.desktop.display } });
    return stdout;
  }

  /** Gives the window the size of its page, as a user drags its edges. */
  async resize(width: number, height: number): Promise<void> {
    const windows = (await this.program.request({ op: "windows" })).value as { label: string; handle: number }[];
    const handle = windows.find((window) => window.label === this.window)?.handle;
    if (!handle) throw new Error(`no ${this.window} window to resize`);
    await this.xdotool("windowsize", String(handle), String(width), String(height));
    await this.until(`the page at ${width} x ${height}`, async () => {
      const size = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }));
      return size.width === width && size.height === height;
    });
  }

  /** The tooltip on the screen over the page now: one the resting pointer has called up is waited for. */
  async tooltip(): Promise<ShownTooltip | null> {
    const shown = await this.program.tooltip(this.window);
    if (shown || !this.pointer) return shown;
    const hinted = await this.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest("[title]")?.getAttribute("title") ?? "",
      this.pointer,
    );
    if (!hinted) return null;
    await this.waitForTimeout(this.movedAt + TOOLTIP_DELAY_MS - Date.now());
    for (;;) {
      const due = await this.program.tooltip(this.window);
      if (due || Date.now() > this.movedAt + TOOLTIP_PATIENCE_MS) return due;
      await this.waitForTimeout(RETRY_MS);
    }
  }

  /**
   * Saves the part of the screen at `box` (the window, tooltips and all) as a PNG: the
   * pixels are those of the moment of the call, the file is written once the promise is done.
   */
  screenshot(path: string, box: { left: number; top: number; width: number; height: number }): Promise<void> {
    // The server rewrites its screen file as it draws: the picture is of this moment's copy,
    // kept beside it (in memory where the desktop keeps its screen there).
    const copy = join(dirname(this.program.desktop.screen), `shot-${++this.shots}.xwd`);
    copyFileSync(this.program.desktop.screen, copy);
    const crop = `${box.width}x${box.height}+${box.left}+${box.top}`;
    return run("convert", [`xwd:${copy}`, "-crop", crop, "+repage", path]).then(
      () => rmSync(copy, { force: true }),
      (error: unknown) => {
        rmSync(copy, { force: true });
        throw error;
      },
    );
  }

  /** Polls `ready` until it holds; fails with what it waited for after the time limit. */
  async until(what: string, ready: () => Promise<boolean | string>, timeout = DEFAULT_TIMEOUT_MS): Promise<void> {
    const end = Date.now() + timeout;
    let last: boolean | string = false;
    while (Date.now() < end) {
      last = await ready();
      if (last === true) return;
      await this.waitForTimeout(RETRY_MS);
    }
    throw new Error(`timed out waiting for ${what}${typeof last === "string" ? `: ${last}` : ""}`);
  }
}

function roleStep(role: UiRole, options: RoleOptions = {}): Step {
  const { name, exact } = options;
  return {
    role,
    exact,
    name: name instanceof RegExp ? { source: name.source, flags: name.flags } : name,
  };
}

class WebKitTarget implements UiTarget {
  constructor(
    private readonly page: WebKitPage,
    private readonly steps: readonly Step[],
  ) {}

  private and(step: Step): UiTarget {
    return new WebKitTarget(this.page, [...this.steps, step]);
  }

  locator(selector: string, options?: { hasText?: string }): UiTarget {
    return this.and({ css: selector, hasText: options?.hasText });
  }

  getByRole(role: UiRole, options?: RoleOptions): UiTarget {
    return this.and(roleStep(role, options));
  }

  getByText(text: string): UiTarget {
    return this.and({ text });
  }

  first(): UiTarget {
    return this.and({ nth: 0 });
  }

  last(): UiTarget {
    return this.and({ nth: -1 });
  }

  nth(index: number): UiTarget {
    return this.and({ nth: index });
  }

  /** Runs `body` in the page with `element` bound to the first element found, or null. */
  private inPage<R>(body: string): Promise<R> {
    const script = `const element = (${findElements.toString()})(${JSON.stringify(this.steps)})[0] ?? null;\n${body}`;
    return this.page.program.eval(this.page.window, script) as Promise<R>;
  }

  private describe(): string {
    return JSON.stringify(this.steps);
  }

  async click(options: { button?: "left" | "right" } = {}): Promise<void> {
    let aim: { x: number; y: number; screenX: number; screenY: number } | undefined;
    await this.page.until(`${this.describe()} to take a click`, async () => {
      const answer = await this.inPage<string | typeof aim>(`return await (${aimAt.toString()})(element);`);
      if (typeof answer === "string") return answer;
      aim = answer;
      return true;
    });
    const { x, y, screenX, screenY } = aim!;
    const [atX, atY] = [String(Math.round(screenX + x)), String(Math.round(screenY + y))];
    await this.page.xdotool("mousemove", atX, atY);
    // A tooltip of the page's own window over the point takes the click: it goes once the
    // pointer has left the view for it, as a user's next move would make it go.
    await this.page.until("the tooltip over the point to go", async () => {
      const tooltip = await this.page.program.tooltip(this.page.window);
      return !tooltip || x < tooltip.left || x >= tooltip.right || y < tooltip.top || y >= tooltip.bottom;
    });
    // The hand that clicked moves on by a pixel, as a hand on a mouse does.
    await this.page.xdotool("click", options.button === "right" ? "3" : "1", "mousemove_relative", "1", "0");
    this.page.movedTo({ x: x + 1, y });
  }

  async fill(value: string): Promise<void> {
    await this.waitFor({ state: "visible" });
    const filled = await this.inPage<boolean>(`if (!element) return false;
      element.focus();
      element.select?.();
      return document.execCommand(${JSON.stringify(value)} ? "insertText" : "delete", false, ${JSON.stringify(value)});`);
    if (!filled) throw new Error(`could not type into ${this.describe()}`);
  }

  async waitFor(options: WaitOptions = {}): Promise<void> {
    const state = options.state ?? "visible";
    await this.page.until(
      `${this.describe()} ${state}`,
      async () => {
        const found = await this.inPage<"none" | "hidden" | "visible">(
          `return !element ? "none" : element.checkVisibility() ? "visible" : "hidden";`,
        );
        if (state === "detached") return found === "none";
        return state === "attached" ? found !== "none" : found === "visible";
      },
      options.timeout,
    );
  }

  async evaluate<R>(fn: (element: HTMLElement) => R): Promise<R> {
    await this.waitFor({ state: "attached" });
    return this.inPage<R>(`return await (${fn.toString()})(element);`);
  }
}

/**
 * Where a click on the element lands, in the page: its middle once it is in view, laid out
 * still and the first thing there; or what the click waits for.
 */
async function aimAt(element: HTMLElement | null) {
  if (!element) return "no such element";
  if (!element.checkVisibility()) return "the element is hidden";
  if ((element as HTMLButtonElement).disabled) return "the element is disabled";
  // Brought into sight through every box that scrolls it, where it is not in sight yet.
  (element as HTMLElement & { scrollIntoViewIfNeeded(centre: boolean): void }).scrollIntoViewIfNeeded(true);
  const before = element.getBoundingClientRect();
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const rect = element.getBoundingClientRect();
  if (rect.x !== before.x || rect.y !== before.y || rect.width !== before.width || rect.height !== before.height) {
    return "the element moves";
  }
  const x = rect.left + rect.width / 2;
  const y = rect.top + rect.height / 2;
  const hit = document.elementFromPoint(x, y);
  if (!hit || !(hit === element || element.contains(hit))) {
    return `${hit ? hit.tagName.toLowerCase() + [...hit.classList].map((name) => `.${name}`).join("") : "nothing"} would take the click`;
  }
  return { x, y, screenX, screenY };
}

/**
 * The elements the steps find, in document order: CSS selectors, roles with accessible
 * names and texts as Playwright matches them, each step within what the steps before found.
 * Runs in the page; self-contained, as it goes over as text.
 */
function findElements(steps: readonly Step[]): Element[] {
  const squeeze = (text: string) => text.replace(/\s+/g, " ").trim();
  const hidden = (element: Element) => !element.checkVisibility() || element.closest("[aria-hidden=true]") !== null;

  const roleOf = (element: Element): string | null => {
    const explicit = element.getAttribute("role");
    if (explicit) return explicit.split(" ")[0]!;
    const tag = element.tagName.toLowerCase();
    if (tag === "button" || tag === "summary") return "button";
    if (tag === "nav") return "navigation";
    if (tag === "dialog") return "dialog";
    if (tag === "fieldset") return "group";
    if (tag === "textarea") return "textbox";
    if (tag === "a" && element.hasAttribute("href")) return "link";
    if (tag !== "input") return null;
    const type = (element as HTMLInputElement).type;
    if (["button", "submit", "reset", "image"].includes(type)) return "button";
    if (type === "search") return "searchbox";
    return ["text", "email", "tel", "url", "password"].includes(type) ? "textbox" : type;
  };

  // The text a control takes its name from: its texts and the names of what it holds.
  const contentText = (node: Node): string => {
    if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? "";
    if (!(node instanceof Element) || node.getAttribute("aria-hidden") === "true") return "";
    const style = getComputedStyle(node);
    if (style.display === "none" || style.visibility === "hidden") return "";
    const label = node.getAttribute("aria-label");
    if (label) return ` ${label} `;
    if (node instanceof HTMLImageElement) return node.alt;
    return [...node.childNodes].map(contentText).join("");
  };

  const NAMED_BY_CONTENT = ["button", "link", "menuitem", "menuitemradio", "menuitemcheckbox", "tab", "option", "switch"];
  const nameOf = (element: Element): string => {
    const labelledBy = element.getAttribute("aria-labelledby");
    if (labelledBy) {
      return squeeze(labelledBy.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? "").join(" "));
    }
    const label = element.getAttribute("aria-label");
    if (label && label.trim()) return squeeze(label);
    if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement) {
      const labels = [...(element.labels ?? [])].map((node) => node.textContent ?? "").join(" ");
      if (squeeze(labels)) return squeeze(labels);
      return squeeze(element.title || element.placeholder || "");
    }
    const role = roleOf(element);
    if (role && NAMED_BY_CONTENT.includes(role)) {
      const content = squeeze(contentText(element));
      if (content) return content;
    }
    return squeeze(element.getAttribute("title") ?? "");
  };

  const nameMatches = (name: string, wanted: Extract<Step, { role: UiRole }>): boolean => {
    const pattern = wanted.name;
    if (pattern === undefined) return true;
    if (typeof pattern !== "string") return new RegExp(pattern.source, pattern.flags).test(name);
    return wanted.exact ? name === squeeze(pattern) : name.toLowerCase().includes(squeeze(pattern).toLowerCase());
  };

  const within = (roots: readonly Element[]) => {
    const found = new Set<Element>();
    for (const root of roots) for (const element of root.querySelectorAll("*")) found.add(element);
    return [...found];
  };

  let current: Element[] = [document.documentElement];
  for (const step of steps) {
    if ("nth" in step) {
      const picked = step.nth < 0 ? current[current.length + step.nth] : current[step.nth];
      current = picked ? [picked] : [];
    } else if ("css" in step) {
      const found = new Set<Element>();
      for (const root of current) for (const element of root.querySelectorAll(step.css)) found.add(element);
      const text = step.hasText === undefined ? undefined : squeeze(step.hasText).toLowerCase();
      current = [...found].filter((element) => text === undefined || squeeze(element.textContent ?? "").toLowerCase().includes(text));
    } else if ("role" in step) {
      current = within(current).filter((element) => roleOf(element) === step.role && !hidden(element) && nameMatches(nameOf(element), step));
    } else {
      const text = squeeze(step.text).toLowerCase();
      const holds = (element: Element) => squeeze(element.textContent ?? "").toLowerCase().includes(text);
      current = within(current).filter((element) => holds(element) && ![...element.children].some(holds) && !hidden(element));
    }
  }
  return current;
}
