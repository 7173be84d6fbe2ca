import { describe, expect, it, vi } from "vitest";
import { flush, usePageTestHooks } from "./fakeDesktop";
import { boot, bootStarted, STATUS, storedCrosshair } from "./publishingFixture";

const PUBLISH = ["overlay tarvex://active", "overlay_configure"];

usePageTestHooks();

describe("start of the main window", () => {
  it("loads the library first, then syncs, and publishes 16 ms after the start", async () => {
    const { m, desktop, storage } = await boot({ crosshairs: [storedCrosshair("a")] });
    // Overlay page ready before the load: nothing to publish yet.
    const stop = m.listenMainEvents();
    await flush();
    desktop.deliver("tarvex://overlay-ready", null);
    m.scheduleOverlayPublish();
    await vi.advanceTimersByTimeAsync(100);
    expect(desktop.takeNames()).toEqual([]);
    expect(storage.items.has("tarvex.active.v1")).toBe(false);

    await m.startMainWindow();
    await flush();
    expect(desktop.takeNames()).toEqual(["overlay_status", "overlay_set_nudge", "set_close_to_tray"]);
    await vi.advanceTimersByTimeAsync(15);
    expect(desktop.takeNames()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const sent = desktop.take();
    expect(sent.map((s) => s.name)).toEqual(PUBLISH);
    expect((sent[0]!.payload as { crosshair: { id: string } }).crosshair.id).toBe("a");
    expect(JSON.parse(storage.items.get("tarvex.active.v1")!)).toEqual(sent[0]!.payload);
    expect(sent[1]!.payload).toEqual({ config: m.buildOverlayConfig() });

    // A second start, or a second sync, subscribes nothing more.
    await m.startMainWindow();
    m.startConfigSync();
    m.updateSettings({ compact: true });
    await vi.advanceTimersByTimeAsync(16);
    expect(desktop.takeNames()).toEqual(["set_close_to_tray", ...PUBLISH]);
    stop();
    expect(desktop.listenerCount("tarvex://overlay-ready")).toBe(0);
  });

  it("answers a ready overlay at once once loaded", async () => {
    const { m, desktop } = await bootStarted();
    const stop = m.listenMainEvents();
    await flush();
    desktop.deliver("tarvex://overlay-ready", null);
    expect(desktop.takeNames()).toEqual(PUBLISH);
    stop();
  });

  it("starts nothing before the library has loaded: no saves, no publish", async () => {
    const { m, desktop, storage } = await boot();
    m.updateSettings({ theme: "light" });
    m.scheduleOverlayPublish();
    await vi.advanceTimersByTimeAsync(1000);
    expect(storage.items.has("tarvex.settings.v1")).toBe(false);
    expect(desktop.takeNames()).toEqual([]);
    // The change made before is written with the first save after the start.
    await m.startMainWindow();
    m.updateSettings({ compact: true });
    await vi.advanceTimersByTimeAsync(150);
    expect(JSON.parse(storage.items.get("tarvex.settings.v1")!)).toMatchObject({ theme: "light", compact: true });
  });
});

describe("publishing after changes", () => {
  it("publishes a burst of library edits once, 16 ms after the last, and saves the file 400 ms after it", async () => {
    const { m, desktop } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    const before = desktop.files.get("library.json");
    for (let i = 0; i < 10; i += 1) {
      m.libraryActions.update("a", (c) => ({ ...c, name: `edit ${i}` }));
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(5);
    expect(desktop.takeNames()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const sent = desktop.take();
    expect(sent.map((s) => s.name)).toEqual(PUBLISH);
    expect((sent[0]!.payload as { crosshair: { name: string } }).crosshair.name).toBe("edit 9");
    await vi.advanceTimersByTimeAsync(400 - 16 - 10 - 2);
    expect(desktop.files.get("library.json")).toBe(before);
    await vi.advanceTimersByTimeAsync(20);
    expect(JSON.parse(desktop.files.get("library.json")!).crosshairs[0].name).toBe("edit 9");
  });

  it("publishes once, in the first frame that begins after the wait, when the frame holds the timer up", async () => {
    const { m, desktop } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    const now = vi.spyOn(performance, "now").mockReturnValue(1000);
    m.libraryActions.update("a", (c) => ({ ...c, name: "first" }));
    now.mockReturnValue(1010);
    m.libraryActions.update("a", (c) => ({ ...c, name: "picked" }));
    // A frame within the wait after the last change sends nothing and watches the next.
    now.mockReturnValue(1025);
    frames.shift()!(1025);
    expect(desktop.takeNames()).toEqual([]);
    now.mockReturnValue(1026);
    frames.shift()!(1026);
    const sent = desktop.take();
    expect(sent.map((s) => s.name)).toEqual(PUBLISH);
    expect((sent[0]!.payload as { crosshair: { name: string } }).crosshair.name).toBe("picked");
    // The timer has nothing left to send, and no more frames are watched.
    await vi.advanceTimersByTimeAsync(100);
    expect(desktop.takeNames()).toEqual([]);
    expect(frames).toEqual([]);
  });

  it.each([
    { what: "waits out the rest of the wait and publishes before it paints after slow paints", paint: 40, rest: 5, inFrame: true },
    { what: "leaves the publication to the timer after quick paints", paint: 2, rest: 5, inFrame: false },
    { what: "paints first when the rest of the wait is longer than a frame may wait", paint: 40, rest: 12, inFrame: false },
  ])("a frame that begins short of the wait $what", async ({ paint, rest, inFrame }) => {
    const { m, desktop } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    // The clock moves on by 1 ms with every reading inside a frame.
    let clock = 1000;
    let inFrameReading = false;
    vi.spyOn(performance, "now").mockImplementation(() => (inFrameReading ? clock++ : clock));
    const frame = () => {
      inFrameReading = true;
      frames.shift()!(clock);
      inFrameReading = false;
    };
    // A first change, published by a frame after the wait that then paints for `paint` ms.
    m.libraryActions.update("a", (c) => ({ ...c, name: "first" }));
    clock = 1020;
    frame();
    expect(desktop.takeNames()).toEqual(PUBLISH);
    clock += paint;
    await vi.advanceTimersByTimeAsync(0);

    clock = 2000;
    m.libraryActions.update("a", (c) => ({ ...c, name: "second" }));
    clock = 2016 - rest;
    frame();
    if (inFrame) {
      expect(desktop.takeNames()).toEqual(PUBLISH);
      expect(clock).toBeGreaterThanOrEqual(2016);
      expect(frames).toEqual([]);
    } else {
      expect(desktop.takeNames()).toEqual([]);
      expect(frames).toHaveLength(1);
    }
  });

  it("reads the stores when it runs, not when it was scheduled", async () => {
    const { m, desktop } = await bootStarted({ crosshairs: [storedCrosshair("a"), storedCrosshair("b")] });
    m.scheduleOverlayPublish();
    m.libraryStore.set((state) => ({ ...state, activeId: "b" }));
    await vi.advanceTimersByTimeAsync(16);
    const [active] = desktop.take("overlay tarvex://active");
    expect((active!.payload as { crosshair: { id: string } }).crosshair.id).toBe("b");
  });

  it("sends the close-to-tray flag on every settings change and publishes once", async () => {
    const { m, desktop, storage } = await bootStarted();
    m.updateSettings({ closeToTray: false });
    await vi.advanceTimersByTimeAsync(16);
    const sent = desktop.take();
    expect(sent.map((s) => s.name)).toEqual(["set_close_to_tray", ...PUBLISH]);
    expect(sent[0]!.payload).toEqual({ enabled: false });
    await vi.advanceTimersByTimeAsync(150);
    expect(JSON.parse(storage.items.get("tarvex.settings.v1")!).closeToTray).toBe(false);
  });

  it("sends the nudge once per new nudge record, as integers", async () => {
    const { m, desktop } = await bootStarted();
    m.updateSettings({ nudge: { x: 3, y: -4 } });
    m.updateSettings({ compact: true });
    m.updateSettings((s) => ({ nudge: { ...s.nudge } }));
    m.updateSettings({ nudge: { x: 2.6, y: 9000 } });
    const nudges = desktop.take("overlay_set_nudge").map((s) => s.payload);
    expect(nudges).toEqual([
      { x: 3, y: -4 },
      { x: 3, y: -4 },
      { x: 3, y: 9000 },
    ]);
  });

  it("writes waiting saves at once when flushed, and the flush ends only once the library file is written", async () => {
    const { m, desktop, storage } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    m.libraryActions.update("a", (c) => ({ ...c, name: "last edit" }));
    m.updateSettings({ compact: true });
    let flushed = false;
    const flushing = m.flushPendingSaves().then(() => (flushed = true));
    expect(JSON.parse(storage.items.get("tarvex.settings.v1")!).compact).toBe(true);
    await flushing;
    expect(flushed).toBe(true);
    expect(JSON.parse(desktop.files.get("library.json")!).crosshairs[0].name).toBe("last edit");
    // Nothing is left waiting: the timers write nothing more.
    const writes = desktop.fileWrites().length;
    await vi.advanceTimersByTimeAsync(1000);
    expect(desktop.fileWrites().length).toBe(writes);
    // Nothing waiting: a flush resolves at once and writes nothing.
    await m.flushPendingSaves();
    expect(desktop.fileWrites().length).toBe(writes);
  });

  it("keeps publishing to the overlay when the payload does not fit the storage", async () => {
    const { m, desktop, storage } = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    storage.items.set("tarvex.active.v1", "old");
    storage.failWrites = true;
    m.publishActive();
    expect(desktop.takeNames()).toEqual(PUBLISH);
    // A stale payload would show the wrong crosshair to an overlay that starts later.
    expect(storage.items.has("tarvex.active.v1")).toBe(false);
  });
});

describe("the program in front", () => {
  const crosshairs = [storedCrosshair("main"), storedCrosshair("sniper", { offsetX: 12, offsetY: -7 })];
  const settings = { appCrosshairs: [{ exe: "game.exe", crosshairId: "sniper" }] };

  async function configAfter(desktop: Awaited<ReturnType<typeof bootStarted>>["desktop"], foreground: string) {
    desktop.deliver("tarvex://overlay-status", { ...STATUS, foreground });
    await vi.advanceTimersByTimeAsync(16);
    return desktop.take();
  }

  it("publishes a program's own crosshair with its offsets within one status and 16 ms, and the active one after", async () => {
    const { desktop } = await bootStarted({ crosshairs, settings });
    const sent = await configAfter(desktop, "game.exe");
    expect(sent.map((s) => s.name)).toEqual(PUBLISH);
    expect((sent[0]!.payload as { crosshair: { id: string } }).crosshair.id).toBe("sniper");
    expect(sent[1]!.payload).toMatchObject({ config: { hasCrosshair: true, offsetX: 12, offsetY: -7 } });

    // Only visibility changed: nothing to publish.
    desktop.deliver("tarvex://overlay-status", { ...STATUS, foreground: "game.exe", visible: false, hiddenReason: "x" });
    await vi.advanceTimersByTimeAsync(16);
    expect(desktop.takeNames()).toEqual([]);

    const back = await configAfter(desktop, "explorer.exe");
    expect((back[0]!.payload as { crosshair: { id: string } }).crosshair.id).toBe("main");
    expect(back[1]!.payload).toMatchObject({ config: { offsetX: 0, offsetY: 0 } });
    // Another program without its own crosshair publishes nothing new.
    expect(await configAfter(desktop, "notepad.exe")).toEqual([]);
  });

  it("takes the program from the status answer at start without publishing on its own", async () => {
    const { m, desktop } = await bootStarted({ crosshairs, settings, status: { foreground: "game.exe" } });
    expect(m.foregroundStore.get().exe).toBe("game.exe");
    // The first publish came after the answer, so it already carried the program's crosshair.
    m.publishActive();
    expect((desktop.take()[0]!.payload as { crosshair: { id: string } }).crosshair.id).toBe("sniper");
  });

  it.each([
    ["no foreground member", { visible: true }],
    ["a payload that is no record", "game.exe"],
    ["a foreground that is no text", { foreground: 5 }],
  ])("reads %s as no program in front", async (_, status) => {
    const { m, desktop } = await bootStarted({ crosshairs, settings, status: { foreground: "game.exe" } });
    desktop.deliver("tarvex://overlay-status", status);
    expect(m.foregroundStore.get().exe).toBe("");
  });
});
