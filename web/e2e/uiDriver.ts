/*
 * What a browser test asks of a page, in the words of Playwright's own page and locators,
 * so that one test drives the page in Chromium (a Playwright page is one) and in a window
 * of the program (webkitPage.ts).
 */

export type UiRole =
  | "button"
  | "dialog"
  | "group"
  | "menuitem"
  | "menuitemradio"
  | "navigation"
  | "searchbox"
  | "tab"
  | "textbox";

export interface RoleOptions {
  /** A text the accessible name contains (any case), the whole name with `exact`, or a pattern. */
  readonly name?: string | RegExp;
  readonly exact?: boolean;
}

export interface WaitOptions {
  readonly state?: "attached" | "detached" | "visible";
  readonly timeout?: number;
}

/** Elements found from the page or from the elements before: every action finds them anew. */
export interface UiFinder {
  locator(selector: string, options?: { hasText?: string }): UiTarget;
  getByRole(role: UiRole, options?: RoleOptions): UiTarget;
  getByText(text: string): UiTarget;
}

export interface UiTarget extends UiFinder {
  first(): UiTarget;
  last(): UiTarget;
  nth(index: number): UiTarget;
  /** A click at the middle of the first element, once it is in view and nothing else would take the click. */
  click(options?: { button?: "left" | "right" }): Promise<void>;
  /** Replaces a field's text as typing would. */
  fill(value: string): Promise<void>;
  waitFor(options?: WaitOptions): Promise<void>;
  evaluate<R>(fn: (element: HTMLElement) => R): Promise<R>;
}

export interface UiDriver extends UiFinder {
  readonly keyboard: { press(key: "Escape"): Promise<void> };
  /** Runs a self-contained function in the page. */
  evaluate<R, A>(fn: (arg: A) => R, arg: A): Promise<R>;
  evaluate<R>(fn: () => R): Promise<R>;
  waitForTimeout(ms: number): Promise<void>;
}
