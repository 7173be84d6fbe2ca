import { describe, expect, it } from "vitest";
import {
  appsDescription,
  checkedUpdate,
  closeToTrayRow,
  readMonitors,
  screenOptions,
  updateDescription,
} from "./settingsText";

const rect = (left: number, top: number, width: number, height: number) => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});

describe("screen choices", () => {
  const two = readMonitors([
    { index: 0, rect: rect(0, 0, 2560, 1440), primary: false },
    { index: 1, rect: rect(2560, 0, 1920, 1080), primary: true },
  ]);

  it("marks the primary monitor wherever it comes in the answer", () => {
    expect(screenOptions(two, -1).map((o) => [o.value, o.label, o.hint])).toEqual([
      [-1, "Auto", "The screen of the game in front"],
      [0, "Screen #1", "2560 × 1440"],
      [1, "Screen #2 (main)", "1920 × 1080"],
    ]);
  });

  it("keeps a stored screen that is not connected, selectable as it was", () => {
    expect(screenOptions(two, 2).at(-1)).toEqual({ value: 2, label: "Screen #3", hint: "Not connected" });
    expect(screenOptions([], 0).map((o) => o.label)).toEqual(["Auto", "Screen #1"]);
  });

  it("reads nothing usable from a failed or damaged answer", () => {
    expect(readMonitors(undefined)).toEqual([]);
    expect(readMonitors([{ index: 0 }, { index: -1, rect: rect(0, 0, 1, 1) }, "x"])).toEqual([]);
  });
});

describe("apps and games row", () => {
  const app = (exe: string) => ({ exe, crosshairId: "c" });
  it.each([
    ["blacklist", [], [], "Shown in every app"],
    ["blacklist", ["a.exe"], [], "Hidden in 1 app"],
    ["blacklist", ["a.exe", "b.exe"], [app("a.exe")], "Hidden in 2 apps · own crosshair in 1"],
    ["whitelist", [], [], "Shown only in 0 apps"],
    ["whitelist", ["a.exe"], [], "Shown only in 1 app"],
    ["whitelist", ["a.exe", "b.exe", "c.exe"], [app("a.exe"), app("d.exe")], "Shown only in 3 apps · own crosshair in 2"],
    ["blacklist", [], [app("a.exe")], "Shown in every app · own crosshair in 1"],
  ] as const)("%s %j with %j per-app crosshairs: %s", (filterMode, filter, appCrosshairs, text) => {
    expect(appsDescription({ filterMode, filter, appCrosshairs })).toBe(text);
  });
});

describe("keep running in the tray row", () => {
  const withTray = "Closing the window keeps the crosshair on screen. Quit from the tray icon.";
  const noTray = "This desktop shows no tray icon, so closing the window quits Tarvex.";
  // Unknown (outside the desktop host, or before the host answers) counts as a tray.
  it.each([
    [true, true, { desc: withTray, checked: true, disabled: false }],
    [true, false, { desc: withTray, checked: false, disabled: false }],
    [null, true, { desc: withTray, checked: true, disabled: false }],
    [false, true, { desc: noTray, checked: false, disabled: true }],
    [false, false, { desc: noTray, checked: false, disabled: true }],
  ] as const)("tray shown %s, setting %s", (trayShown, closeToTray, row) => {
    expect(closeToTrayRow(trayShown, closeToTray)).toEqual(row);
  });
});

describe("updates", () => {
  it.each([
    [{ state: "idle" }, "Updates install themselves after you confirm."],
    [{ state: "checking" }, "Updates install themselves after you confirm."],
    [{ state: "none" }, "You have the latest version."],
    [{ state: "available", version: "2.0.0" }, "Version 2.0.0 is ready to install."],
    [{ state: "installing", version: "2.0.0" }, "Installing… Tarvex restarts when it's done."],
    [{ state: "error", error: "Could not reach the update server." }, "Could not reach the update server."],
  ] as const)("%j reads %s", (state, text) => {
    expect(updateDescription(state)).toBe(text);
  });

  it("takes a version text as an update and anything else as none", () => {
    expect(checkedUpdate("2.0.0")).toEqual({ state: "available", version: "2.0.0" });
    expect(checkedUpdate(null)).toEqual({ state: "none" });
  });
});
