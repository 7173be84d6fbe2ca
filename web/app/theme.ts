import { useEffect } from "react";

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
