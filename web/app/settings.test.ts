import { describe, expect, it, vi } from "vitest";
import { FakeStorage, installDesktop, usePageTestHooks } from "./fakeDesktop";

type SettingsModule = typeof import("./settings");

let storage: FakeStorage;

/** Loads the module afresh over storage holding the given text (none: no entry). */
async function loadWith(text?: string): Promise<SettingsModule> {
  storage = new FakeStorage();
  if (text !== undefined) storage.items.set("tarvex.settings.v1", text);
  installDesktop(null, storage);
  return import("./settings");
}

usePageTestHooks();

describe("loading", () => {
  it("gives every default with no stored entry", async () => {
    const m = await loadWith();
    const s = m.settingsStore.get();
    expect(s).toBe(m.DEFAULT_SETTINGS);
    expect(s.hotkeys).toMatchObject({ toggle: 118, moveMode: 33, fire: 1, aim: 2, arcade: 119, nextPosition: 0 });
    expect(s).toMatchObject({ theme: "dark", accent: "laser", closeToTray: true, monitor: -1, backdrop: "studio" });
  });

  it.each(["not json", "5", "null", '"text"', "true", "[1,2]"])("gives the defaults for %j", async (text) => {
    const m = await loadWith(text);
    expect(m.settingsStore.get()).toEqual(m.DEFAULT_SETTINGS);
  });

  it("fills fields an older version did not store, inside hotkeys and nudge too", async () => {
    const m = await loadWith(JSON.stringify({ theme: "light", hotkeys: { toggle: 120 }, nudge: { x: 5 } }));
    const s = m.settingsStore.get();
    expect(s.theme).toBe("light");
    expect(s.hotkeys).toEqual({ ...m.DEFAULT_HOTKEYS, toggle: 120 });
    expect(s.nudge).toEqual({ x: 5, y: 0 });
    expect(s.compact).toBe(false);
  });

  it("keeps fields it does not know and writes them back", async () => {
    const m = await loadWith(JSON.stringify({ futureField: { a: 1 }, sort: "name" }));
    expect(m.settingsStore.get()).toMatchObject({ futureField: { a: 1 }, sort: "name" });
    m.saveSettings();
    expect(JSON.parse(storage.items.get("tarvex.settings.v1")!)).toMatchObject({ futureField: { a: 1 } });
  });

  // Each stored field of the wrong type or out of its values takes that field's default.
  it.each<[string, unknown]>([
    ["theme", "neon"],
    ["accent", 3],
    ["closeToTray", "yes"],
    ["monitor", 1.5],
    ["monitor", -2],
    ["center", null],
    ["filterMode", "greylist"],
    ["filter", "game.exe"],
    ["overlayEnabled", 0],
    ["nudge", [1, 2]],
    ["hotkeys", "F7"],
    ["sort", "size"],
    ["appCrosshairs", {}],
    ["backdrop", "moon"],
    ["customBackdrop", "javascript:alert(1)"],
    ["positions", 7],
    ["hud", { kind: "text" }],
  ])("%s stored as %j falls back", async (field, value) => {
    const m = await loadWith(JSON.stringify({ [field]: value, tutorialDone: true }));
    const s = m.settingsStore.get() as unknown as Record<string, unknown>;
    expect(s[field]).toEqual((m.DEFAULT_SETTINGS as unknown as Record<string, unknown>)[field]);
    expect(s.tutorialDone).toBe(true);
  });

  it.each<[string, unknown, unknown]>([
    ["toggle", -1, 118],
    ["fire", 0x100000, 1],
    ["aim", "2", 2],
    ["aimMode", "zoom", "none"],
    ["aimSwitchTo", 5, null],
    ["aimToggle", "true", false],
    ["switches", { vk: 1 }, []],
    ["arcade", 0x1007a, 0x1007a],
  ])("hotkeys.%s stored as %j gives %j", async (field, value, expected) => {
    const m = await loadWith(JSON.stringify({ hotkeys: { [field]: value } }));
    expect((m.settingsStore.get().hotkeys as unknown as Record<string, unknown>)[field]).toEqual(expected);
  });

  it("keeps the usable entries of lists and repairs their fields", async () => {
    const m = await loadWith(
      JSON.stringify({
        filter: ["a.exe", 3, "", "b.exe"],
        appCrosshairs: [{ exe: "a.exe", crosshairId: "x" }, { exe: "b.exe" }, null],
        positions: [{ id: "p1", name: "Sniper", x: 3, y: "4" }, { x: 1 }, { name: "A".repeat(40), x: 9000, y: -2 }],
        hotkeys: {
          switches: [{ id: "s1", vk: 49, mode: "cycle", crosshairs: ["a", 2, "b"] }, 5, { mode: "hold" }],
        },
      }),
    );
    const s = m.settingsStore.get();
    expect(s.filter).toEqual(["a.exe", "b.exe"]);
    expect(s.appCrosshairs).toEqual([{ exe: "a.exe", crosshairId: "x" }]);
    expect(s.positions).toHaveLength(2);
    expect(s.positions[0]).toEqual({ id: "p1", name: "Sniper", x: 3, y: 0 });
    expect(s.positions[1]).toMatchObject({ name: "A".repeat(30), x: 0, y: -2 });
    expect(s.positions[1]!.id).toMatch(/^[0-9a-f]{16}$/);
    expect(s.hotkeys.switches).toHaveLength(2);
    expect(s.hotkeys.switches[0]).toEqual({ id: "s1", vk: 49, mode: "cycle", crosshairs: ["a", "b"] });
    expect(s.hotkeys.switches[1]).toMatchObject({ vk: 0, mode: "press", crosshairs: [] });
  });

  it("keeps the first 12 heads-up items", async () => {
    const hud = Array.from({ length: 15 }, (_, i) => ({ id: `h${i}`, kind: "text" }));
    const m = await loadWith(JSON.stringify({ hud }));
    expect(m.settingsStore.get().hud.map((h) => h.id)).toEqual(hud.slice(0, 12).map((h) => h.id));
  });

  it("accepts a picture as the custom backdrop", async () => {
    const picture = "data:image/png;base64,iVBORw0KGgo=";
    const m = await loadWith(JSON.stringify({ backdrop: "custom", customBackdrop: picture }));
    expect(m.settingsStore.get()).toMatchObject({ backdrop: "custom", customBackdrop: picture });
  });
});

describe("updating", () => {
  it("notifies on every call, even for a patch that changes nothing", async () => {
    const m = await loadWith();
    const listener = vi.fn();
    m.settingsStore.subscribe(listener);
    m.updateSettings({});
    m.updateSettings((s) => ({ compact: !s.compact }));
    expect(listener).toHaveBeenCalledTimes(2);
    expect(m.settingsStore.get().compact).toBe(true);
  });

  it("updateHotkeys keeps the other bindings; a hotkeys patch replaces them all", async () => {
    const m = await loadWith(JSON.stringify({ hotkeys: { toggle: 120 } }));
    m.updateHotkeys({ aimMode: "hide" });
    expect(m.settingsStore.get().hotkeys).toEqual({ ...m.DEFAULT_HOTKEYS, toggle: 120, aimMode: "hide" });
    const replacement = { ...m.DEFAULT_HOTKEYS, fire: 5 };
    m.updateSettings({ hotkeys: replacement });
    expect(m.settingsStore.get().hotkeys).toBe(replacement);
  });

  it("never changes the previous record in place", async () => {
    const m = await loadWith();
    const before = m.settingsStore.get();
    m.updateHotkeys({ toggle: 1 });
    expect(before.hotkeys.toggle).toBe(118);
    expect(m.settingsStore.get()).not.toBe(before);
  });
});

describe("saving", () => {
  it("writes nothing until a save is scheduled", async () => {
    const m = await loadWith();
    m.updateSettings({ compact: true });
    vi.advanceTimersByTime(1000);
    expect(storage.writes).toBe(0);
  });

  it("writes once, 150 ms after the last of two changes 100 ms apart", async () => {
    const m = await loadWith();
    m.settingsStore.subscribe(m.scheduleSettingsSave);
    m.updateSettings({ compact: true });
    vi.advanceTimersByTime(100);
    m.updateSettings({ sort: "name" });
    vi.advanceTimersByTime(149);
    expect(storage.writes).toBe(0);
    vi.advanceTimersByTime(1);
    expect(storage.writes).toBe(1);
    const text = storage.items.get("tarvex.settings.v1")!;
    expect(text).not.toContain("\n");
    expect(JSON.parse(text)).toEqual({ ...m.DEFAULT_SETTINGS, compact: true, sort: "name" });
  });

  it("reports a failed write without throwing, and tries again with the next change", async () => {
    const m = await loadWith();
    const reported = vi.fn();
    m.onSaveError(reported);
    m.settingsStore.subscribe(m.scheduleSettingsSave);
    storage.failWrites = true;
    expect(() => m.updateSettings({ compact: true })).not.toThrow();
    expect(() => vi.advanceTimersByTime(150)).not.toThrow();
    expect(reported).toHaveBeenCalledTimes(1);
    expect(reported.mock.calls[0]![0]).toBeInstanceOf(Error);
    expect(reported.mock.calls[0]![0].message).toMatch(/^Could not save your settings: /);
    expect(m.settingsStore.get().compact).toBe(true);

    storage.failWrites = false;
    m.updateSettings({ sort: "modified" });
    vi.advanceTimersByTime(150);
    expect(JSON.parse(storage.items.get("tarvex.settings.v1")!)).toMatchObject({ compact: true, sort: "modified" });
    expect(reported).toHaveBeenCalledTimes(1);
  });

  it("survives a failing error listener and storage that cannot be reached", async () => {
    const m = await loadWith();
    m.onSaveError(() => {
      throw new Error("toast broke");
    });
    const second = vi.fn();
    m.onSaveError(second);
    vi.stubGlobal("localStorage", undefined);
    expect(() => m.saveSettings()).not.toThrow();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
