export const TEXT_FIELD_SELECTOR =
  "input:not([type=checkbox]):not([type=radio]):not([type=range]):not([type=color]), textarea, [contenteditable=true]";

/** Whether the event target is, or lies inside, a field the user types text into. */
export function isTextField(target: EventTarget | null): boolean {
  return (
    typeof Element !== "undefined" &&
    target instanceof Element &&
    target.closest(TEXT_FIELD_SELECTOR) !== null
  );
}

const ALWAYS_BLOCKED = new Set([
  "f3",
  "f5",
  "f7",
  "f12",
  "browserback",
  "browserforward",
  "browserrefresh",
  "browsersearch",
]);
const CTRL_BLOCKED = new Set(["r", "p", "f", "g", "u", "s", "j", "h", "o", "n", "t", "w", "l", "d"]);
const CTRL_SHIFT_BLOCKED = new Set(["i", "c", "r", "delete"]);
const ALT_BLOCKED = new Set(["arrowleft", "arrowright"]);

/** Keys that would reload, print, search, navigate or open tools in a browser. */
export function isBrowserKey(event: KeyboardEvent): boolean {
  const key = (event.key ?? "").toLowerCase();
  const ctrl = event.ctrlKey || event.metaKey;
  if (ALWAYS_BLOCKED.has(key)) return true;
  if (ctrl && CTRL_BLOCKED.has(key)) return true;
  if (ctrl && event.shiftKey && CTRL_SHIFT_BLOCKED.has(key)) return true;
  if (event.altKey && ALT_BLOCKED.has(key)) return true;
  // Select-all belongs to text fields; elsewhere it would select the whole window.
  return ctrl && key === "a" && !isTextField(event.target);
}

const BACK_BUTTON = 3;
const FORWARD_BUTTON = 4;

/**
 * Stops the webview from behaving like a browser: no reload, print, find, developer
 * tools, history navigation, zoom, page menu or file drop. The page's own handlers
 * still receive every event; only the default action is cancelled.
 */
export function installBrowserGuard(target: Window = window): void {
  const capture = { capture: true };
  target.addEventListener(
    "contextmenu",
    (event) => {
      if (!isTextField(event.target)) event.preventDefault();
    },
    capture,
  );
  target.addEventListener(
    "keydown",
    (event) => {
      if (isBrowserKey(event)) event.preventDefault();
    },
    capture,
  );
  const historyButtons = (event: MouseEvent) => {
    if (event.button === BACK_BUTTON || event.button === FORWARD_BUTTON) event.preventDefault();
  };
  for (const type of ["mousedown", "mouseup", "auxclick"] as const) {
    target.addEventListener(type, historyButtons, capture);
  }
  target.addEventListener("dragover", (event) => {
    // A view that accepts drops has already prevented the event nearer its target.
    if (event.defaultPrevented) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "none";
  });
  target.addEventListener("drop", (event) => event.preventDefault());
  target.addEventListener(
    "wheel",
    (event) => {
      if (event.ctrlKey) event.preventDefault();
    },
    { capture: true, passive: false },
  );
}
