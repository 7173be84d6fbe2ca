import { useEffect } from "react";
import { invokeQuiet, isDesktop } from "../model/bridge";
import { useStore } from "../model/store";
import { settingsStore, type Settings } from "./settings";

export type ThemeChoice = "dark" | "light" | "system";
export type ResolvedTheme = "dark" | "light";

const LIGHT_QUERY = "(prefers-color-scheme: light)";

type MatchMedia = (query: string) => MediaQueryList;

/** "system" follows the colour-scheme preference; an unknown value draws dark. */
export function resolveTheme(theme: string, prefersLight: boolean): ResolvedTheme {
  if (theme === "light") return "light";
  if (theme === "system") return prefersLight ? "light" : "dark";
  return "dark";
}

/**
 * Writes the theme and accent to the document root now and again on every change
 * of the system colour scheme, until the returned function is called.
 */
export function applyTheme(
  root: HTMLElement,
  theme: string,
  accent: string,
  matchMedia: MatchMedia | undefined,
  onWritten: () => void = () => {},
): () => void {
  const query = matchMedia?.(LIGHT_QUERY);
  const write = () => {
    root.setAttribute("data-theme", resolveTheme(theme, query?.matches ?? false));
    root.setAttribute("data-accent", accent);
    onWritten();
  };
  write();
  query?.addEventListener("change", write);
  return () => query?.removeEventListener("change", write);
}

const HEX_COLOUR = /^#[0-9a-f]{6}$/;
let toldBackground: string | undefined;

/**
 * Tells the desktop host the window's background as the theme paints it: the window shows
 * it before the page paints, and from its first frame at the next start, when the stored
 * theme is still out of the host's reach.
 */
export function tellHostBackground(root: HTMLElement): void {
  if (!isDesktop) return;
  const color = getComputedStyle(root).getPropertyValue("--bg").trim().toLowerCase();
  if (!HEX_COLOUR.test(color) || color === toldBackground) return;
  toldBackground = color;
  void invokeQuiet("host.window.set_background", { color });
}

function windowMatchMedia(): MatchMedia | undefined {
  return typeof window.matchMedia === "function" ? window.matchMedia.bind(window) : undefined;
}

/** Keeps the main window's `data-theme` and `data-accent` in step with the settings. */
export function useTheme(theme: string, accent: string): void {
  useEffect(() => {
    const root = document.documentElement;
    return applyTheme(root, theme, accent, windowMatchMedia(), () => tellHostBackground(root));
  }, [theme, accent]);
}

/**
 * Writes the stored theme and accent to the document root once, so that the main window's
 * first frame is drawn in them rather than in the stylesheet's default theme.
 */
export function showStoredTheme(root: HTMLElement): void {
  const { theme, accent } = settingsStore.get();
  applyTheme(root, theme, accent, windowMatchMedia())();
}

const selectTheme = (settings: Settings) => settings.theme;
const selectAccent = (settings: Settings) => settings.accent;

/**
 * Keeps the document root on the stored theme and accent. It draws nothing, so a switch
 * re-renders only this: the stylesheet's tokens restyle the rest.
 */
export function SettingsTheme(): null {
  useTheme(useStore(settingsStore, selectTheme), useStore(settingsStore, selectAccent));
  return null;
}
