/*
 * The stack of open floating layers (popovers, menus, dialogs, the tour). Escape,
 * presses outside and the window losing focus go to the topmost layer only: a child
 * popover closes before its parent, a popover before the dialog it sits in, a dialog
 * before the tour. A press inside a child popover is inside the topmost layer, so its
 * parent never hears of it.
 */

export interface Layer {
  /** True when the node belongs to this layer (its panel or its anchor). */
  contains(node: Node): boolean;
  /** Escape reached this layer; it usually closes. */
  onEscape(): void;
  /** The mouse was pressed outside this layer while it was on top. */
  onOutsidePress(event: Event): void;
  /**
   * The window lost focus while this layer was on top: "close" closes it and passes the
   * loss on to the layer below, "stay" keeps it and everything below it open.
   */
  onWindowBlur(): "close" | "stay";
  /**
   * The layer's own surface (a popover's panel, a dialog's box): while the layer is on
   * top, only the controls inside it show their tooltips.
   */
  panel?(): Element | null;
}

/**
 * Controls that handle Escape themselves while they have the focus (a typed entry, a
 * rename field) carry this attribute; Escape then reaches them instead of the layer.
 */
export const KEEPS_ESCAPE_ATTRIBUTE = "data-keeps-escape";

const stack: Layer[] = [];
const watchers = new Set<() => void>();

function top(): Layer | undefined {
  return stack[stack.length - 1];
}

function keepsEscape(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(`[${KEEPS_ESCAPE_ATTRIBUTE}]`) !== null;
}

// On the document in the capture phase: before the page's own handlers, but after the
// window-level capture of a listening hotkey field, which must see Escape first.
function onKeyDown(event: KeyboardEvent): void {
  const layer = top();
  if (!layer || event.key !== "Escape" || event.isComposing || keepsEscape(event.target)) return;
  // Handled here: nothing below (a page shortcut, the tour) reacts to the same press.
  event.preventDefault();
  event.stopPropagation();
  layer.onEscape();
}

function onPointerDown(event: PointerEvent): void {
  const layer = top();
  if (!layer || !(event.target instanceof Node) || layer.contains(event.target)) return;
  layer.onOutsidePress(event);
}

function onWindowBlur(): void {
  for (const layer of [...stack].reverse()) {
    if (layer.onWindowBlur() === "stay") return;
  }
}

function listen(on: boolean): void {
  if (on) {
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("blur", onWindowBlur);
  } else {
    document.removeEventListener("keydown", onKeyDown, true);
    document.removeEventListener("pointerdown", onPointerDown, true);
    window.removeEventListener("blur", onWindowBlur);
  }
}

/** Puts a layer on top of the stack; the returned function takes it off again. */
export function pushLayer(layer: Layer): () => void {
  if (stack.length === 0) listen(true);
  stack.push(layer);
  tellWatchers();
  return () => {
    const index = stack.indexOf(layer);
    if (index < 0) return;
    stack.splice(index, 1);
    if (stack.length === 0) listen(false);
    tellWatchers();
  };
}

function tellWatchers(): void {
  for (const watcher of [...watchers]) watcher();
}

/** Calls `watcher` whenever a layer opens or closes, until the returned function is called. */
export function watchLayers(watcher: () => void): () => void {
  watchers.add(watcher);
  return () => watchers.delete(watcher);
}

/**
 * Whether a control may show its tooltip now: no layer is open, or the control is inside
 * the topmost layer's surface. A popover's own opener is outside its panel, so its hint
 * never stands over the first entries of the menu it opened.
 */
export function tooltipAllowed(control: Element): boolean {
  const layer = top();
  if (!layer?.panel) return true;
  return layer.panel()?.contains(control) ?? false;
}

/** How many layers are open (for tests and the tour). */
export function openLayerCount(): number {
  return stack.length;
}
