import { Gamepad2, Keyboard, Layers, Library, Type, type LucideIcon } from "lucide-react";

/** The main window's pages; exactly one is shown at a time. */
export type Page = "library" | "editor" | "hud" | "hotkeys" | "fun" | "settings" | "filter" | "feedback";

export interface NavPage {
  readonly page: Page;
  readonly label: string;
  readonly icon: LucideIcon;
}

/** The rail's page buttons, top to bottom; Feedback and Settings sit apart at its foot. */
export const NAV_PAGES: readonly NavPage[] = [
  { page: "library", label: "Library", icon: Library },
  { page: "editor", label: "Editor", icon: Layers },
  { page: "hud", label: "HUD", icon: Type },
  { page: "hotkeys", label: "Hotkeys", icon: Keyboard },
  { page: "fun", label: "Arcade", icon: Gamepad2 },
];

/** Where the main window is: the page, and the crosshair the editor shows. */
export interface Navigation {
  readonly page: Page;
  /** The crosshair chosen for the editor; none until one is opened or the editor is first shown. */
  readonly editingId: string | null;
}

export const START_NAVIGATION: Navigation = { page: "library", editingId: null };

/**
 * Going to a page. The editor keeps the crosshair it was opened on; shown for the first
 * time it takes the active one.
 */
export function goTo(at: Navigation, page: Page, activeId: string | null): Navigation {
  const editingId = page === "editor" && at.editingId === null ? activeId : at.editingId;
  return { page, editingId };
}

/** Opening the editor on a crosshair (from the library, or another from the editor). */
export function openEditor(id: string): Navigation {
  return { page: "editor", editingId: id };
}

/** The crosshair the editor shows: the one it was opened on, else the active one. */
export function editorCrosshairId(at: Navigation, activeId: string | null): string | null {
  return at.editingId ?? activeId;
}

/** The rail button lit for a page: Settings also for its Apps and games page. */
export function railPage(page: Page): Page {
  return page === "filter" ? "settings" : page;
}
