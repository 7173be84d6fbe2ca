// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { applyTheme, resolveTheme } from "./theme";

/** A colour-scheme query whose answer the test flips. */
function fakeScheme(light: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: light,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  return {
    matchMedia: (q: string) => {
      expect(q).toBe("(prefers-color-scheme: light)");
      return query as unknown as MediaQueryList;
    },
    flip(next: boolean) {
      query.matches = next;
      for (const listener of listeners) listener();
    },
    listeners,
  };
}

describe("theme", () => {
  it.each([
    ["dark", true, "dark"],
    ["light", false, "light"],
    ["system", true, "light"],
    ["system", false, "dark"],
    ["purple", true, "dark"],
  ])("%s with a light preference %s resolves to %s", (theme, light, expected) => {
    expect(resolveTheme(theme, light)).toBe(expected);
  });

  it("follows the system scheme while set to system, and stops when dropped", () => {
    const root = document.createElement("html");
    const scheme = fakeScheme(false);
    const stop = applyTheme(root, "system", "mint", scheme.matchMedia);
    expect(root.dataset).toMatchObject({ theme: "dark", accent: "mint" });
    scheme.flip(true);
    expect(root.dataset.theme).toBe("light");
    stop();
    expect(scheme.listeners.size).toBe(0);
    scheme.flip(false);
    expect(root.dataset.theme).toBe("light");
  });

  it("ignores scheme changes for a fixed theme", () => {
    const root = document.createElement("html");
    const scheme = fakeScheme(false);
    applyTheme(root, "light", "sky", scheme.matchMedia);
    scheme.flip(false);
    expect(root.dataset).toMatchObject({ theme: "light", accent: "sky" });
  });

  it("works without a colour-scheme query", () => {
    const root = document.createElement("html");
    applyTheme(root, "system", "laser", undefined)();
    expect(root.dataset.theme).toBe("dark");
  });
});
