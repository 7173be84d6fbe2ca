import { describe, expect, it, vi } from "vitest";
import { flush, usePageTestHooks } from "./fakeDesktop";
import { bootStarted, storedCrosshair, type Booted } from "./publishingFixture";

const NOW = Date.UTC(2024, 4, 1, 12, 0, 0);

usePageTestHooks(NOW);

/** Started, with the main window's event subscriptions in place. */
async function listening(options: Parameters<typeof bootStarted>[0]): Promise<Booted> {
  const booted = await bootStarted(options);
  booted.m.listenMainEvents();
  await flush();
  return booted;
}

/** Counts settings notifications from now on. */
function notifications(b: Booted): () => number {
  let count = 0;
  b.m.settingsStore.subscribe(() => (count += 1));
  return () => count;
}

describe("next saved position", () => {
  const positions = [
    { id: "p0", name: "zero", x: 0, y: 0 },
    { id: "p5", name: "five", x: 5, y: 0 },
    { id: "p10", name: "ten", x: 10, y: 0 },
  ];

  it("steps from the position at the nudge to the next one, wrapping, and sends the nudge", async () => {
    const b = await listening({ settings: { positions, nudge: { x: 5, y: 0 } } });
    b.desktop.deliver("tarvex://next-position", null);
    expect(b.m.settingsStore.get().nudge).toEqual({ x: 10, y: 0 });
    b.desktop.deliver("tarvex://next-position", null);
    expect(b.m.settingsStore.get().nudge).toEqual({ x: 0, y: 0 });
    expect(b.desktop.take("overlay_set_nudge").map((s) => s.payload)).toEqual([
      { x: 10, y: 0 },
      { x: 0, y: 0 },
    ]);
  });

  it("steps on past two saved positions at the same place instead of going back and forth", async () => {
    const twins = [
      { id: "a", name: "a", x: 0, y: 0 },
      { id: "b", name: "b", x: 5, y: 0 },
      { id: "c", name: "c", x: 5, y: 0 },
      { id: "d", name: "d", x: 9, y: 0 },
    ];
    const b = await listening({ settings: { positions: twins, nudge: { x: 0, y: 0 } } });
    const visited: number[] = [];
    for (let i = 0; i < 5; i += 1) {
      b.m.stepSavedPosition();
      visited.push(b.m.settingsStore.get().nudge.x);
    }
    expect(visited).toEqual([5, 5, 9, 0, 5]);
  });

  it("takes the first position when the nudge is at none of them", async () => {
    const b = await listening({ settings: { positions, nudge: { x: 7, y: 7 } } });
    b.m.stepSavedPosition();
    expect(b.m.settingsStore.get().nudge).toEqual({ x: 0, y: 0 });
  });

  it("does nothing without saved positions", async () => {
    const b = await listening({ settings: { nudge: { x: 7, y: 7 } } });
    const count = notifications(b);
    b.m.stepSavedPosition();
    expect(count()).toBe(0);
  });
});

describe("switch keys", () => {
  const crosshairs = ["a", "b", "c", "d"].map((id) => storedCrosshair(id));
  const switches = [
    { id: "s0", vk: 49, mode: "press", crosshairs: ["c", "a"] },
    { id: "s1", vk: 50, mode: "cycle", crosshairs: ["a", "b", "c"] },
    { id: "s2", vk: 51, mode: "press", crosshairs: ["gone"] },
  ];

  it("press makes the first listed crosshair active", async () => {
    const b = await listening({ crosshairs, settings: { hotkeys: { switches } } });
    b.desktop.deliver("tarvex://switch", 0);
    expect(b.m.libraryStore.get().activeId).toBe("c");
  });

  it("cycle skips a removed crosshair and wraps; from outside the list it starts at the first", async () => {
    const b = await listening({ crosshairs, activeId: "d", settings: { hotkeys: { switches } } });
    b.m.libraryActions.remove("b");
    const seen = [];
    for (let i = 0; i < 3; i += 1) {
      b.desktop.deliver("tarvex://switch", 1);
      seen.push(b.m.libraryStore.get().activeId);
    }
    expect(seen).toEqual(["a", "c", "a"]);
  });

  it.each([
    ["a binding whose crosshairs are all gone", 2],
    ["an index past the list", 3],
    ["a fractional index", 0.5],
    ["an index that is no number", "0"],
  ])("changes nothing for %s", async (_, index) => {
    const b = await listening({ crosshairs, activeId: "d", settings: { hotkeys: { switches } } });
    const before = b.m.libraryStore.get();
    b.desktop.deliver("tarvex://switch", index);
    expect(b.m.libraryStore.get()).toBe(before);
  });
});

describe("heads-up keys", () => {
  const hud = [
    { id: "off", kind: "counter", enabled: false, incKey: 1, decKey: 2 },
    { id: "kills", kind: "counter", value: 4, incKey: 100, decKey: 101, resetKey: 0 },
    { id: "clock", kind: "clock" },
    { id: "round", kind: "timer", toggleKey: 19, resetKey: 20 },
  ];

  it.each([
    [0, "kills", { value: 5 }],
    [1, "kills", { value: 3 }],
    [2, "round", { running: true, startedAt: NOW }],
  ])("binding %i acts on %s, counting the enabled items' bindings only", async (index, id, change) => {
    const b = await listening({ settings: { hud } });
    vi.setSystemTime(NOW);
    const before = b.m.settingsStore.get().hud;
    b.desktop.deliver("tarvex://hud-key", index);
    const after = b.m.settingsStore.get().hud;
    expect(after.find((item) => item.id === id)).toMatchObject(change);
    // The other items are the same records.
    after.forEach((item, i) => item.id !== id && expect(item).toBe(before[i]));
  });

  it("ignores an index with no binding behind it", async () => {
    const b = await listening({ settings: { hud } });
    const count = notifications(b);
    for (const index of [4, -1, 1.5, null]) b.desktop.deliver("tarvex://hud-key", index);
    expect(count()).toBe(0);
  });

  it("publishes and saves the changed item", async () => {
    const b = await listening({ settings: { hud } });
    b.desktop.deliver("tarvex://hud-key", 0);
    await vi.advanceTimersByTimeAsync(150);
    const [active] = b.desktop.take("overlay tarvex://active");
    expect((active!.payload as { hud: { value: number }[] }).hud[0]!.value).toBe(5);
    expect(JSON.parse(b.storage.items.get("tarvex.settings.v1")!).hud[1].value).toBe(5);
  });
});

describe("enabled and nudge events", () => {
  it("takes the toggle into the settings and publishes it back as the configuration", async () => {
    const b = await listening({});
    b.desktop.deliver("tarvex://enabled", false);
    await vi.advanceTimersByTimeAsync(16);
    expect(b.m.settingsStore.get().overlayEnabled).toBe(false);
    const [configure] = b.desktop.take("overlay_configure");
    expect(configure!.payload).toMatchObject({ config: { enabled: false } });
  });

  it("takes a move-mode nudge without sending it back; a nudge set in the window is still sent", async () => {
    const b = await listening({});
    b.desktop.deliver("tarvex://nudge", { x: -3, y: 12 });
    b.desktop.deliver("tarvex://nudge", { x: -2, y: 12 });
    expect(b.m.settingsStore.get().nudge).toEqual({ x: -2, y: 12 });
    expect(b.desktop.take("overlay_set_nudge")).toEqual([]);
    b.m.updateSettings({ nudge: { x: 0, y: 0 } });
    expect(b.desktop.take("overlay_set_nudge").map((s) => s.payload)).toEqual([{ x: 0, y: 0 }]);
  });

  it.each([
    ["enabled", "yes"],
    ["enabled", null],
    ["nudge", { x: 1 }],
    ["nudge", { x: "1", y: 2 }],
    ["nudge", [1, 2]],
  ])("ignores a %s event carrying %j", async (event, payload) => {
    const b = await listening({});
    const count = notifications(b);
    b.desktop.deliver(`tarvex://${event}`, payload);
    expect(count()).toBe(0);
  });
});
