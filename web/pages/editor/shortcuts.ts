import type { EditorTab } from "./stagePose";

export type EditorAction = "undo" | "redo" | "copy" | "cut" | "duplicate" | "delete" | "showAll";

export interface KeyPress {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
}

export interface ShortcutContext {
  readonly hasSelection: boolean;
  readonly tab: EditorTab;
  readonly solo: boolean;
}

export interface Shortcut {
  readonly action: EditorAction;
  /** Whether the browser's own action for the key is cancelled. */
  readonly cancelDefault: boolean;
}

/** The editor's action for a key press, if any. Ctrl is Ctrl or Command. */
export function editorShortcut(press: KeyPress, context: ShortcutContext): Shortcut | undefined {
  const ctrl = press.ctrlKey || press.metaKey;
  const key = press.key.toLowerCase();
  if (ctrl && !press.altKey) {
    if (key === "z") return { action: press.shiftKey ? "redo" : "undo", cancelDefault: true };
    if (key === "y") return { action: "redo", cancelDefault: true };
    if (key === "c") return { action: "copy", cancelDefault: false };
    if (key === "x") return { action: "cut", cancelDefault: false };
    if (key === "d" && context.hasSelection) return { action: "duplicate", cancelDefault: true };
    return undefined;
  }
  if (ctrl || press.altKey) return undefined;
  if (press.key === "Delete" && context.hasSelection && context.tab === "constructor") {
    return { action: "delete", cancelDefault: false };
  }
  if (press.key === "Escape" && context.solo) return { action: "showAll", cancelDefault: false };
  return undefined;
}
