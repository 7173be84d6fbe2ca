// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop } from "./fakeDesktop";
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

describe("the window's background in the desktop host", () => {
  afterEach(() => {
    delete window.__TARVEX__;
    document.documentElement.removeAttribute("style");
    localStorage.clear();
  });

  async function themeInHost() {
    vi.resetModules();
    const desktop = new FakeDesktop();
    desktop.answers.set("host.window.set_background", null);
    window.__TARVEX__ = desktop.host;
    const theme = await import("./theme");
    const backgrounds = () => desktop.sent.filter((sent) => sent.name === "host.window.set_background").map((sent) => sent.payload);
    return { ...theme, backgrounds };
  }

  it("is the colour the theme paints, told each time it changes and not otherwise", async () => {
    const { tellHostBackground, backgrounds } = await themeInHost();
    const root = document.documentElement;
    root.style.setProperty("--bg", " #0E0F12");
    tellHostBackground(root);
    tellHostBackground(root);
    root.style.setProperty("--bg", "#f3f4f7");
    tellHostBackground(root);
    // Not a plain colour: nothing the host could show.
    root.style.setProperty("--bg", "var(--panel)");
    tellHostBackground(root);
    await Promise.resolve();
    expect(backgrounds()).toEqual([{ color: "#0e0f12" }, { color: "#f3f4f7" }]);
  });

  it("starts in the stored theme before the page renders", async () => {
    localStorage.setItem("tarvex.settings.v1", JSON.stringify({ theme: "light", accent: "sky" }));
    const { showStoredTheme } = await themeInHost();
    const root = document.createElement("html");
    showStoredTheme(root);
    expect(root.dataset).toMatchObject({ theme: "light", accent: "sky" });
  });
});
