import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { usePageTestHooks } from "./fakeDesktop";
import { bootStarted, storedCrosshair } from "./publishingFixture";

usePageTestHooks();

const counter = (id: string, enabled: boolean, keys: Record<string, number> = {}) => ({
  id,
  kind: "counter",
  enabled,
  ...keys,
});

describe("buildOverlayConfig", () => {
  it("carries the default settings in the native reader's keys, order and types", async () => {
    const { m } = await bootStarted();
    expect(JSON.stringify(m.buildOverlayConfig())).toBe(
      JSON.stringify({
        enabled: true,
        hasCrosshair: true,
        monitor: -1,
        center: "screen",
        offsetX: 0,
        offsetY: 0,
        filterMode: "blacklist",
        filter: [],
        hideFromCapture: false,
        fullscreenOnly: false,
        hideWithCursor: false,
        hotkeys: {
          toggle: 118,
          moveMode: 33,
          fire: 1,
          aim: 2,
          aimToggle: false,
          arcade: 119,
          nextPosition: 0,
          hud: [],
          switches: [],
        },
      }),
    );
  });

  it("has no crosshair and no offsets when none is active and the program has none", async () => {
    const { m } = await bootStarted({
      crosshairs: [storedCrosshair("a", { offsetX: 40 })],
      activeId: null,
    });
    m.libraryActions.setActive(null);
    expect(m.buildOverlayConfig()).toMatchObject({ hasCrosshair: false, offsetX: 0, offsetY: 0 });
    expect(m.buildActivePayload().crosshair).toBeNull();
  });

  it("ignores a per-app entry whose crosshair was removed", async () => {
    const { m } = await bootStarted({
      crosshairs: [storedCrosshair("a"), storedCrosshair("gone", { offsetY: 30 })],
      settings: { appCrosshairs: [{ exe: "game.exe", crosshairId: "gone" }] },
      status: { foreground: "game.exe" },
    });
    expect(m.buildActivePayload().crosshair?.id).toBe("gone");
    m.libraryActions.remove("gone");
    expect(m.buildActivePayload().crosshair?.id).toBe("a");
    expect(m.buildOverlayConfig().offsetY).toBe(0);
  });

  it("sends filter names in lower case, settings hotkeys and the enabled items' keys in order", async () => {
    const { m } = await bootStarted({
      settings: {
        filterMode: "whitelist",
        filter: ["Game.EXE", "ÉLAN.exe"],
        hotkeys: {
          nextPosition: 36,
          aimToggle: true,
          switches: [
            { id: "s1", vk: 49, mode: "press", crosshairs: [] },
            { id: "s2", vk: 0, mode: "cycle", crosshairs: [] },
          ],
        },
        hud: [
          counter("off", false, { incKey: 1, decKey: 2 }),
          counter("on", true, { incKey: 100, decKey: 0, resetKey: 101 }),
          { id: "t", kind: "timer", toggleKey: 19, resetKey: 0 },
          { id: "c", kind: "clock" },
        ],
      },
    });
    const config = m.buildOverlayConfig();
    expect(config.filterMode).toBe("whitelist");
    expect(config.filter).toEqual(["game.exe", "élan.exe"]);
    expect(config.hotkeys).toMatchObject({ aimToggle: true, nextPosition: 36, hud: [100, 101, 19], switches: [49, 0] });
  });

  it.each([
    ["a fractional offset", { offsetX: 3.6 }, {}, { offsetX: 4 }],
    ["a fractional monitor", {}, { monitor: 1.5 }, { monitor: 2 }],
    ["a monitor beyond 32 bits", {}, { monitor: 5e9 }, { monitor: 0x7fffffff }],
    ["a monitor that is not a number", {}, { monitor: Number.NaN }, { monitor: -1 }],
  ])("forces %s into an integer", async (_, adjust, patch, expected) => {
    const { m } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    m.libraryActions.update("a", (c) => ({ ...c, adjust: { ...c.adjust, ...adjust } }));
    m.updateSettings(patch);
    expect(m.buildOverlayConfig()).toMatchObject(expected);
  });

  it("turns a code the poller cannot take into unbound, keeping the list positions", async () => {
    const { m } = await bootStarted();
    m.updateHotkeys({
      toggle: -1,
      fire: 1.5,
      aim: 2 ** 32,
      switches: [
        { id: "a", vk: Number.NaN, mode: "press", crosshairs: [] },
        { id: "b", vk: 50, mode: "press", crosshairs: [] },
      ],
    });
    expect(m.buildOverlayConfig().hotkeys).toMatchObject({ toggle: 0, fire: 0, aim: 0, switches: [0, 50] });
  });

  it("yields only what the native reader accepts, whatever numbers the stores hold", async () => {
    const { m } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    const anyNumber = fc.oneof(fc.double(), fc.integer(), fc.constantFrom(2 ** 31, -(2 ** 31) - 1, 2 ** 32));
    const isInt = (v: unknown, min: number, max: number) =>
      typeof v === "number" && Number.isInteger(v) && v >= min && v <= max && !Object.is(v, -0);
    fc.assert(
      fc.property(anyNumber, anyNumber, anyNumber, anyNumber, (monitor, offset, toggle, vk) => {
        m.updateSettings({ monitor });
        m.libraryActions.update("a", (c) => ({ ...c, adjust: { ...c.adjust, offsetX: offset } }));
        m.updateHotkeys({ toggle, switches: [{ id: "s", vk, mode: "press", crosshairs: [] }] });
        const config = JSON.parse(JSON.stringify(m.buildOverlayConfig()));
        const i32 = [-(2 ** 31), 2 ** 31 - 1] as const;
        expect(isInt(config.monitor, ...i32) && isInt(config.offsetX, ...i32)).toBe(true);
        expect(isInt(config.hotkeys.toggle, 0, 2 ** 32 - 1)).toBe(true);
        expect(isInt(config.hotkeys.switches[0], 0, 2 ** 32 - 1)).toBe(true);
      }),
      { numRuns: 200 },
    );
  });
});

describe("buildActivePayload", () => {
  const crosshairs = [storedCrosshair("a"), storedCrosshair("scope")];

  it.each([
    ["switch", "scope", "scope"],
    ["switch", null, null],
    ["switch", "removed", null],
    ["hide", "scope", null],
    ["none", "scope", null],
  ])("aim mode %s with aimSwitchTo %s gives aimCrosshair %s", async (aimMode, aimSwitchTo, expected) => {
    const { m } = await bootStarted({ crosshairs, settings: { hotkeys: { aimMode, aimSwitchTo } } });
    const payload = m.buildActivePayload();
    expect(payload.aimMode).toBe(aimMode);
    expect(payload.aimCrosshair?.id ?? null).toBe(expected);
  });

  it("carries the enabled heads-up items only, in list order, members in the overlay's order", async () => {
    const { m } = await bootStarted({
      crosshairs,
      settings: { hud: [counter("1", true), counter("2", false), { id: "3", kind: "text" }] },
    });
    const payload = m.buildActivePayload();
    expect(Object.keys(payload)).toEqual(["crosshair", "aimMode", "aimCrosshair", "hud"]);
    expect(payload.hud.map((item) => item.id)).toEqual(["1", "3"]);
  });
});
