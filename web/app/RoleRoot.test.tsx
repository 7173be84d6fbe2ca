// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("main window root", () => {
  it("follows the stored theme and accent, and every later change of them", async () => {
    localStorage.setItem("tarvex.settings.v1", JSON.stringify({ theme: "light", accent: "amber" }));
    vi.resetModules();
    const { RoleRoot } = await import("./RoleRoot");
    const { updateSettings } = await import("./settings");
    const root = document.documentElement;
    await act(async () => void render(<RoleRoot role="main" />));
    expect(root.dataset).toMatchObject({ theme: "light", accent: "amber" });
    act(() => updateSettings({ theme: "dark", accent: "violet" }));
    expect(root.dataset).toMatchObject({ theme: "dark", accent: "violet" });
  });
});
