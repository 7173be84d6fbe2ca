import { describe, expect, it } from "vitest";
import { summariseStatus, type SummarySettings } from "./statusSummary";
import type { OverlayStatus } from "./useOverlayStatus";

const SETTINGS: SummarySettings = { overlayEnabled: true, monitor: -1, filterMode: "blacklist", filter: [] };
const SHOWN: OverlayStatus = {
  visible: true,
  enabled: true,
  foreground: "game.exe",
  monitor: 1,
  hiddenReason: null,
  elevated: false,
  fullscreen: true,
};
const BLOCKED: OverlayStatus = { ...SHOWN, visible: false, hiddenReason: "game.exe is on the blocked list" };

describe("title bar status", () => {
  it.each([
    ["no status yet", null, {}, "live", "Crosshair on", "Auto · Screen #1"],
    ["shown on the second screen", SHOWN, {}, "live", "Crosshair on", "Auto · Screen #2"],
    ["hidden with a reason", BLOCKED, {}, "idle", "Hidden: game.exe is on the blocked list", "Auto · Screen #2"],
    ["hidden without a reason", { ...SHOWN, visible: false }, {}, "idle", "Crosshair on", "Auto · Screen #2"],
    ["switched off, whatever the status", BLOCKED, { overlayEnabled: false }, "off", "Crosshair off", "Auto · Screen #2"],
    ["switched off, no status", null, { overlayEnabled: false }, "off", "Crosshair off", "Auto · Screen #1"],
    ["a chosen screen", SHOWN, { monitor: 2 }, "live", "Crosshair on", "Screen #3"],
    ["the first screen chosen", null, { monitor: 0 }, "live", "Crosshair on", "Screen #1"],
  ] as const)("%s", (_name, status, settings, indicator, state, screen) => {
    expect(summariseStatus(status, { ...SETTINGS, ...settings })).toEqual({
      indicator,
      state,
      screen,
      filter: "All apps",
    });
  });

  it.each([
    ["blacklist", [], "All apps"],
    ["blacklist", ["game.exe"], "Blocked list"],
    ["whitelist", [], "Allowed list"],
    ["whitelist", ["game.exe"], "Allowed list"],
  ] as const)("filter mode %s with %j reads %s", (filterMode, filter, text) => {
    expect(summariseStatus(null, { ...SETTINGS, filterMode, filter }).filter).toBe(text);
  });
});
