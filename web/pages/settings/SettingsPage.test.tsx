// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { leaveMainWindow, mountMainWindow } from "../../app/mainWindowTesting";
import { platformText } from "../../app/platformTexts";
import { getByTooltip } from "../../ui/tooltipTesting";

afterEach(leaveMainWindow);

async function openSettings(options: Parameters<typeof mountMainWindow>[0] = {}) {
  const mounted = await mountMainWindow(options);
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Settings" }));
  await screen.findByRole("heading", { name: "Settings" });
  await act(async () => {});
  mounted.desktop.take();
  return { ...mounted, user };
}

const toastTexts = (m: { toasts: { toastStore: { get(): readonly { text: string; tone?: string }[] } } }) =>
  m.toasts.toastStore.get().map((toast) => `${toast.tone ?? "plain"}: ${toast.text}`);

const row = (title: string) => screen.getByText(title, { selector: ".settings-row-title" }).closest(".settings-row") as HTMLElement;

describe("settings page", () => {
  it("shows the monitors with the stored one that is not connected, and sets the screen", async () => {
    const m = await openSettings({
      settings: { monitor: 2 },
      answers: {
        list_monitors: [
          { index: 0, rect: { left: 0, top: 0, right: 1920, bottom: 1080 }, primary: false },
          { index: 1, rect: { left: 1920, top: 0, right: 4480, bottom: 1440 }, primary: true },
        ],
      },
    });
    const select = within(row("Screen")).getByRole("button", { name: "Screen: Screen #3" });
    await m.user.click(select);
    const options = screen.getAllByRole("menuitemradio").map((item) => item.textContent);
    expect(options).toEqual([
      "AutoThe screen of the game in front",
      "Screen #11920 × 1080",
      "Screen #2 (main)2560 × 1440",
      "Screen #3Not connected",
    ]);
    await m.user.click(screen.getByRole("menuitemradio", { name: /Screen #2 \(main\)/ }));
    expect(m.settings.settingsStore.get().monitor).toBe(1);
  });

  it("turns the start with the session on and shows what the system reports after", async () => {
    let enabled = false;
    const m = await openSettings({
      answers: {
        "host.autostart.is_enabled": () => enabled,
        "host.autostart.enable": () => {
          enabled = true;
          return null;
        },
      },
    });
    const toggle = screen.getByRole("switch", { name: "Start with Windows" });
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    await m.user.click(toggle);
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    expect(m.desktop.takeNames()).toEqual(["host.autostart.enable", "host.autostart.is_enabled"]);
    // Disabling fails (no answer): the error toast, and the switch shows what it showed.
    await m.user.click(toggle);
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    expect(toastTexts(m)).toEqual([
      "error: Couldn't change the startup setting: unknown command host.autostart.disable",
    ]);
  });

  it.each([
    ["turned on and declined", false, ["error: The prompt was declined."]],
    ["turned off while elevated", true, ["plain: Tarvex runs as administrator until you restart it."]],
  ] as const)("start as administrator %s: the setting ends off", async (_case, elevated, toasts) => {
    const m = await openSettings({
      settings: { startAsAdmin: elevated },
      answers: {
        is_elevated: elevated,
        relaunch_as_admin: () => {
          throw "The prompt was declined.";
        },
      },
    });
    if (elevated) expect(row("Start as administrator").textContent).toContain("Running as administrator now.");
    await m.user.click(screen.getByRole("switch", { name: "Start as administrator" }));
    await act(async () => {});
    expect(m.settings.settingsStore.get().startAsAdmin).toBe(false);
    expect(toastTexts(m)).toEqual(toasts);
  });

  it("checks for updates, offers the one found and installs it after writing the last edits", async () => {
    const m = await openSettings({ answers: { check_update: null } });
    const about = () => row("Tarvex 1.2.3");
    await m.user.click(within(about()).getByRole("button", { name: "Check for updates" }));
    expect(about().textContent).toContain("You have the latest version.");

    m.desktop.answers.set("check_update", "2.0.0");
    let savedBeforeInstall: string | null = null;
    m.desktop.answers.set("install_update", () => {
      savedBeforeInstall = localStorage.getItem("tarvex.settings.v1");
      throw "installing update: the download failed";
    });
    await m.user.click(within(about()).getByRole("button", { name: "Check for updates" }));
    expect(about().textContent).toContain("Version 2.0.0 is ready to install.");
    act(() => m.settings.updateSettings({ compact: true }));
    await m.user.click(within(about()).getByRole("button", { name: "Install 2.0.0" }));
    await act(async () => {});
    expect(JSON.parse(savedBeforeInstall!).compact).toBe(true);
    expect(about().textContent).toContain("installing update: the download failed");
    expect(within(about()).getByRole("button", { name: "Check for updates" })).toBeTruthy();
    // An announced update offers itself while the page is shown.
    act(() => m.desktop.deliver("update://available", "2.1.0"));
    expect(within(about()).getByRole("button", { name: "Install 2.1.0" })).toBeTruthy();
  });

  it("describes the lists, restores the built-ins after confirming, and goes to the apps page", async () => {
    const m = await openSettings({
      settings: {
        filterMode: "whitelist",
        filter: ["a.exe", "b.exe", "c.exe"],
        appCrosshairs: [
          { exe: "a.exe", crosshairId: "x" },
          { exe: "d.exe", crosshairId: "y" },
        ],
      },
    });
    expect(row("Apps and games").textContent).toContain("Shown only in 3 apps · own crosshair in 2");
    const before = m.library.libraryStore.get().crosshairs.length;
    act(() => m.library.libraryActions.remove(m.library.libraryStore.get().crosshairs[0]!.id));
    await m.user.click(within(row("Restore built-in crosshairs")).getByRole("button", { name: "Restore" }));
    const dialog = screen.getByRole("dialog", { name: "Restore the built-in crosshairs?" });
    await m.user.click(within(dialog).getByRole("button", { name: "Restore" }));
    expect(m.library.libraryStore.get().crosshairs.length).toBe(before);
    expect(toastTexts(m)).toEqual(["ok: Built-in crosshairs restored."]);
    await m.user.click(screen.getByRole("button", { name: "Configure" }));
    expect(screen.getByRole("heading", { name: "Apps and games" })).toBeTruthy();
  });

  it("saves positions by name or number, lights the one at the nudge and re-centres", async () => {
    const m = await openSettings({ settings: { nudge: { x: 3, y: -2 } } });
    expect(row("Position").textContent).toContain(
      "Moved 3 px across and -2 px down from the center (with the arrow keys).",
    );
    const name = screen.getByPlaceholderText("Name this position, e.g. Sniper");
    await m.user.type(name, "  Sniper {Enter}");
    await m.user.click(screen.getByRole("button", { name: "Save current" }));
    expect(m.settings.settingsStore.get().positions.map((p) => [p.name, p.x, p.y])).toEqual([
      ["Sniper", 3, -2],
      ["Position 2", 3, -2],
    ]);
    expect(toastTexts(m)).toEqual(['ok: Saved "Sniper".', 'ok: Saved "Position 2".']);
    expect(screen.getAllByRole("button", { name: /Sniper|Position 2/, pressed: true })).toHaveLength(2);
    await m.user.click(screen.getByRole("button", { name: "Re-center" }));
    expect(m.settings.settingsStore.get().nudge).toEqual({ x: 0, y: 0 });
    expect(screen.getByRole("button", { name: "Re-center" }).hasAttribute("disabled")).toBe(true);
    await m.user.click(screen.getByRole("button", { name: /^Sniper/ }));
    expect(m.settings.settingsStore.get().nudge).toEqual({ x: 3, y: -2 });
    await m.user.click(screen.getByRole("button", { name: "Delete Sniper" }));
    expect(m.settings.settingsStore.get().positions.map((p) => p.name)).toEqual(["Position 2"]);
    // Its hint is the page's own tooltip: the webview shows a title in a window of its own.
    expect(getByTooltip(document.body, "Move the crosshair here").textContent).toContain("Position 2");
    expect(document.querySelectorAll("[title]")).toHaveLength(0);
  });

  it.each([
    ["windows", "Fullscreen DirectX 11 / 12 games", "The crosshair stays on your screen but isn't captured by recordings, screenshots or streaming apps"],
    ["linux", "Native Wayland windows", "Has no effect on Linux: recordings, screenshots and streaming apps capture the crosshair"],
  ])("on %s explains the overlay with that system's rows, and what hiding from capture does", async (platform, someCase, capture) => {
    const m = await openSettings({ answers: { runtime_info: { platform } } });
    expect(within(row("Hide from screenshots and streams")).getByText(capture)).toBeTruthy();
    // The switch stays: the setting is kept for the files that carry it.
    await m.user.click(screen.getByRole("switch", { name: "Hide from capture" }));
    expect(m.settings.settingsStore.get().hideFromCapture).toBe(true);

    await m.user.click(screen.getByRole("button", { name: "How the overlay works" }));
    const dialog = screen.getByRole("dialog", { name: "How the overlay works" });
    const shown = [...dialog.querySelectorAll("tr")].map((tableRow) => [
      tableRow.querySelector("th")!.textContent,
      tableRow.querySelector("[aria-label=Yes]") !== null,
      tableRow.querySelector("td")!.textContent!.trim(),
    ]);
    expect(shown).toEqual(platformText("overlayCases", platform));
    expect(shown.map(([what]) => what)).toContain(someCase);
  });

  it("turns the tray switch off while the desktop shows no tray icon, says why, and keeps the setting", async () => {
    const m = await openSettings({ answers: { "host.tray.shown": false } });
    const description = () => row("Keep running in the tray when closed").querySelector(".settings-row-desc")?.textContent;
    const toggle = screen.getByRole("switch", { name: "Keep running in the tray" });
    const shown = () => [toggle.getAttribute("aria-checked"), toggle.hasAttribute("disabled")];
    const stored = () => m.settings.settingsStore.get().closeToTray;
    expect(description()).toBe("This desktop shows no tray icon, so closing the window quits Tarvex.");
    expect(shown()).toEqual(["false", true]);
    await m.user.click(toggle);
    expect(stored()).toBe(true);

    // A panel starts: the stored setting shows, and the switch changes it.
    act(() => m.desktop.deliver("host://tray-shown", { shown: true }));
    expect(description()).toBe("Closing the window keeps the crosshair on screen. Quit from the tray icon.");
    expect(shown()).toEqual(["true", false]);
    await m.user.click(toggle);
    expect([shown(), stored()]).toEqual([["false", false], false]);
    await m.user.click(toggle);
    expect([shown(), stored()]).toEqual([["true", false], true]);

    // It ends: off and still again, with the setting as the user left it.
    act(() => m.desktop.deliver("host://tray-shown", { shown: false }));
    expect(description()).toBe("This desktop shows no tray icon, so closing the window quits Tarvex.");
    expect([shown(), stored()]).toEqual([["false", true], true]);
  });

  it("disables what needs the desktop app in a plain browser", async () => {
    await openSettings({ browser: true });
    expect(screen.getByRole("switch", { name: "Start with Windows" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("switch", { name: "Start as administrator" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Check for updates" }).hasAttribute("disabled")).toBe(true);
    expect(row("Tarvex dev")).toBeTruthy();
  });
});
