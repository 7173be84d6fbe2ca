// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { leaveMainWindow, mountMainWindow } from "../../app/mainWindowTesting";
import { getByTooltip } from "../../ui/tooltipTesting";

afterEach(leaveMainWindow);

const RUNNING = [
  { exe: "cs2.exe", path: "C:\\Games\\cs2.exe", title: "Counter-Strike 2" },
  { exe: "stand-in-game", path: "/usr/games/stand-in-game", title: "Stand-in game" },
];

async function openApps(options: Parameters<typeof mountMainWindow>[0] = {}) {
  const mounted = await mountMainWindow(options);
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Settings" }));
  await user.click(await screen.findByRole("button", { name: "Configure" }));
  await screen.findByRole("heading", { name: "Apps and games" });
  await act(async () => {});
  return { ...mounted, user };
}

const section = (title: string) => screen.getByRole("region", { name: title });

describe("apps and games page", () => {
  it("adds typed, chosen and picked programs by the platform's naming, sorted and once each", async () => {
    let answerRunning: (apps: unknown) => void = () => {};
    const m = await openApps({
      answers: {
        runtime_info: { platform: "linux" },
        list_running_apps: () => new Promise((resolve) => (answerRunning = resolve)),
        pick_exe: "cs2.exe",
      },
    });
    const blocked = section("Blocked games and apps");
    await m.user.click(within(blocked).getByRole("button", { name: "Add a running app" }));
    const chooser = screen.getByRole("dialog", { name: "Add an app" });
    expect(chooser.textContent).toContain("Looking…");
    await act(async () => answerRunning(RUNNING));
    await m.user.click(getByTooltip(chooser, "/usr/games/stand-in-game"));
    expect(screen.queryByRole("dialog", { name: "Add an app" })).toBeNull();

    await m.user.click(within(blocked).getByRole("button", { name: "Add a running app" }));
    // Programs here carry no ".exe": the example names one as this system does.
    const field = screen.getByPlaceholderText("game");
    expect(document.activeElement).toBe(field);
    await m.user.type(field, "  /opt/Games/Apex {Enter}");
    await m.user.click(within(blocked).getByRole("button", { name: "Add a program file" }));
    await m.user.click(within(blocked).getByRole("button", { name: "Add a program file" }));
    expect(m.settings.settingsStore.get().filter).toEqual(["apex", "cs2.exe", "stand-in-game"]);
    expect(within(blocked).getAllByRole("listitem").map((item) => item.textContent)).toEqual([
      "AapexCrosshair blocked",
      "Ccs2.exeCrosshair blocked",
      "Sstand-in-gameCrosshair blocked",
    ]);
    await m.user.click(screen.getByRole("button", { name: "Remove cs2.exe" }));
    expect(m.settings.settingsStore.get().filter).toEqual(["apex", "stand-in-game"]);
  });

  it("adds .exe where the platform's programs carry it, and nothing for an empty name", async () => {
    const m = await openApps({ answers: { runtime_info: { platform: "windows" }, list_running_apps: [] } });
    const blocked = section("Blocked games and apps");
    for (const typed of ["C:\\Games\\Foo.EXE", "Foo", "   "]) {
      await m.user.click(within(blocked).getByRole("button", { name: "Add a running app" }));
      await m.user.type(screen.getByPlaceholderText("game.exe"), `${typed}{Enter}`);
    }
    expect(m.settings.settingsStore.get().filter).toEqual(["foo.exe"]);
    expect(screen.queryByRole("dialog", { name: "Add an app" })).toBeNull();
    await m.user.click(within(blocked).getByRole("button", { name: "Add a running app" }));
    expect(screen.getByRole("dialog", { name: "Add an app" }).textContent).toContain("No apps with a window found.");
  });

  it("switches to the allowed list with its texts, warning while it is empty, and searches", async () => {
    const m = await openApps({ settings: { filter: ["apex.exe", "cs2.exe"] } });
    expect(section("Blocked games and apps").textContent).not.toContain("Nothing blocked");
    await m.user.click(screen.getByRole("button", { name: "List mode: Blocked list" }));
    await m.user.click(screen.getByRole("menuitemradio", { name: /Allowed list/ }));
    expect(m.settings.settingsStore.get().filterMode).toBe("whitelist");
    const allowed = section("Allowed games and apps");
    expect(within(allowed).getAllByRole("listitem")[0]!.textContent).toContain("Crosshair allowed");
    expect(screen.queryByRole("alert")).toBeNull();
    await m.user.type(screen.getByRole("searchbox", { name: "Search" }), "CS");
    expect(within(allowed).getAllByRole("listitem").map((item) => item.textContent)).toEqual([
      "Ccs2.exeCrosshair allowed",
    ]);
    await m.user.type(screen.getByRole("searchbox", { name: "Search" }), "x");
    expect(allowed.textContent).toContain("No match.");
    act(() => m.settings.updateSettings({ filter: [] }));
    expect(screen.getByRole("alert").textContent).toBe(
      "The allowed list is empty, so the crosshair is hidden everywhere.",
    );
    await m.user.clear(screen.getByRole("searchbox", { name: "Search" }));
    expect(allowed.textContent).toContain(
      "Add the games the crosshair should appear in. With an empty allowed list it shows nowhere.",
    );
    await m.user.click(screen.getByRole("button", { name: "Back to settings" }));
    expect(screen.getByRole("heading", { name: "Settings" })).toBeTruthy();
  });

  it("gives a program the active crosshair once, lets it change, and adds nothing without an active one", async () => {
    const m = await openApps({ answers: { list_running_apps: RUNNING } });
    const perApp = section("Crosshair per app");
    expect(perApp.textContent).toContain("No app has its own crosshair yet.");
    const crosshairs = m.library.libraryStore.get().crosshairs;
    const active = crosshairs.find((c) => c.id === m.library.libraryStore.get().activeId)!;
    for (let i = 0; i < 2; i += 1) {
      await m.user.click(within(perApp).getByRole("button", { name: "Add a running app" }));
      await m.user.click(getByTooltip(screen.getByRole("dialog", { name: "Add an app" }), "C:\\Games\\cs2.exe"));
    }
    expect(m.settings.settingsStore.get().appCrosshairs).toEqual([{ exe: "cs2.exe", crosshairId: active.id }]);

    // The row's picker: one choice with thumbnails and a search; a new choice replaces, none keeps.
    const picker = () => within(perApp).getByRole("button", { name: /^Crosshair for cs2.exe/ });
    expect(picker().getAttribute("aria-label")).toBe(`Crosshair for cs2.exe: ${active.name}`);
    expect(picker().querySelectorAll(".picker-thumb")).toHaveLength(1);
    await m.user.click(picker());
    const list = screen.getByRole("listbox", { name: "Crosshairs" });
    expect(list.getAttribute("aria-multiselectable")).toBe("false");
    expect(within(list).getAllByRole("option")).toHaveLength(crosshairs.length);
    expect(within(list).getByRole("option", { selected: true }).textContent).toBe(active.name);
    expect(list.querySelector(".picker-number")).toBeNull();
    await m.user.keyboard("{Escape}");
    await m.user.click(picker());
    await m.user.click(screen.getByRole("option", { name: active.name }));
    expect(m.settings.settingsStore.get().appCrosshairs).toEqual([{ exe: "cs2.exe", crosshairId: active.id }]);
    const other = crosshairs.find((c) => c.id !== active.id)!;
    await m.user.click(picker());
    await m.user.type(screen.getByRole("textbox", { name: "Search crosshairs" }), other.name.toUpperCase());
    await m.user.click(screen.getByRole("option", { name: other.name }));
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(m.settings.settingsStore.get().appCrosshairs).toEqual([{ exe: "cs2.exe", crosshairId: other.id }]);
    expect(picker().getAttribute("aria-label")).toBe(`Crosshair for cs2.exe: ${other.name}`);

    act(() => m.library.libraryStore.set((state) => ({ ...state, activeId: null })));
    await m.user.click(within(perApp).getByRole("button", { name: "Add a running app" }));
    await m.user.type(screen.getByPlaceholderText("game.exe"), "apex{Enter}");
    expect(m.settings.settingsStore.get().appCrosshairs).toHaveLength(1);
    await m.user.click(within(perApp).getByRole("button", { name: "Remove cs2.exe" }));
    expect(m.settings.settingsStore.get().appCrosshairs).toEqual([]);
  });

  it("offers no running apps outside the desktop app", async () => {
    const m = await openApps({ browser: true });
    const blocked = section("Blocked games and apps");
    expect(within(blocked).getByRole("button", { name: "Add a program file (.exe)" }).hasAttribute("disabled")).toBe(true);
    await m.user.click(within(blocked).getByRole("button", { name: "Add a running app" }));
    expect(await screen.findByText("Available in the desktop app.")).toBeTruthy();
  });
});
