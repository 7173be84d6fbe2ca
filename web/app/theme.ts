import { useEffect } from "react";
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
): () => void {
  const query = matchMedia?.(LIGHT_QUERY);
  const write = () => {
    root.setAttribute("data-theme", resolveTheme(theme, query?.matches ?? false));
    root.setAttribute("data-accent", accent);
  };
  write();
  query?.addEventListener("change", write);
  return () => query?.removeEventListener("change", write);
}

/** Keeps the main window's `data-theme` and `data-accent` in step with the settings. */
export function useTheme(theme: string, accent: string): void {
  useEffect(
    () =>
      applyTheme(
        document.documentElement,
        theme,
        accent,
        typeof window.matchMedia === "function" ? window.matchMedia.bind(window) : undefined,
      ),
    [theme, accent],
  );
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
