import { describe, expect, it } from "vitest";
import { editorCrosshairId, goTo, openEditor, railPage, START_NAVIGATION, type Page } from "./navigation";

describe("navigation rule", () => {
  it("opens the editor on the active crosshair the first time, and keeps that one later", () => {
    const first = goTo(START_NAVIGATION, "editor", "a");
    expect(first).toEqual({ page: "editor", editingId: "a" });
    // Another crosshair became active in the library meanwhile.
    const back = goTo(goTo(first, "library", "b"), "editor", "b");
    expect(editorCrosshairId(back, "b")).toBe("a");
    // Until the library opens another one.
    expect(editorCrosshairId(goTo(openEditor("c"), "editor", "b"), "b")).toBe("c");
  });

  it("leaves the editing id alone on other pages and shows the active one while none is chosen", () => {
    const at = goTo(START_NAVIGATION, "hotkeys", "a");
    expect(at).toEqual({ page: "hotkeys", editingId: null });
    expect(editorCrosshairId(at, "a")).toBe("a");
    expect(goTo(START_NAVIGATION, "editor", null)).toEqual({ page: "editor", editingId: null });
  });

  it.each([
    ["library", "library"],
    ["settings", "settings"],
    ["filter", "settings"],
    ["feedback", "feedback"],
  ] as const)("on %s the rail lights %s", (page: Page, lit: Page) => {
    expect(railPage(page)).toBe(lit);
  });
});
