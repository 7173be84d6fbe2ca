import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_ADJUST, newLayer, type AnimTrigger, type CrosshairLayer, type LayerAnimation } from "../model/crosshair";
import { newHudItem } from "../model/hud";
import { parseActivePayload, type ActivePayload } from "./activePayload";
import { OVERLAY_READY_EVENT } from "./overlayEvents";
import { drawTarget, startOverlay, type OverlayHost, type OverlayScene } from "./overlayLoop";

afterEach(() => vi.useRealTimers());

/** A window with hand-driven animation frames, timers and events. */
class FakeWindow implements OverlayHost {
  stored: ActivePayload | undefined;
  frames = new Map<number, (time: number) => void>();
  requests = 0;
  cancelled: number[] = [];
  intervals = new Map<number, { callback: () => void; ms: number }>();
  listeners = new Map<string, (payload: unknown) => void>();
  resize = new Set<() => void>();
  pictures = new Set<() => void>();
  ready = 0;
  scenes: OverlayScene[] = [];
  private handles = 0;

  requestFrame(callback: (time: number) => void) {
    this.requests++;
    this.frames.set(++this.handles, callback);
    return this.handles;
  }
  cancelFrame(handle: number) {
    this.cancelled.push(handle);
    this.frames.delete(handle);
  }
  setInterval(callback: () => void, ms: number) {
    this.intervals.set(++this.handles, { callback, ms });
    return this.handles;
  }
  clearInterval(handle: number) {
    this.intervals.delete(handle);
  }
  listen(event: string, handler: (payload: unknown) => void) {
    this.listeners.set(event, handler);
    return () => this.listeners.delete(event);
  }
  onResize(listener: () => void) {
    this.resize.add(listener);
    return () => this.resize.delete(listener);
  }
  onPictureChange(listener: () => void) {
    this.pictures.add(listener);
    return () => this.pictures.delete(listener);
  }
  readStored() {
    return this.stored;
  }
  emitReady() {
    this.ready++;
  }
  draw(scene: OverlayScene) {
    this.scenes.push(scene);
  }

  emit(event: string, payload: unknown) {
    const listener = this.listeners.get(event);
    if (!listener) throw new Error(`nobody listens to ${event}`);
    listener(payload);
  }
  /** Runs the pending frame at `time`; false when none was pending. */
  frame(time: number): boolean {
    const [entry] = this.frames;
    if (!entry) return false;
    this.frames.delete(entry[0]);
    entry[1](time);
    return true;
  }
  /** Runs frames every `interval` ms from `start` while they keep being requested. */
  runFrames(start: number, interval: number, limit = 1000): number {
    let time = start;
    let count = 0;
    while (count < limit && this.frame(time)) {
      time += interval;
      count++;
    }
    return count;
  }
  tick() {
    for (const { callback } of this.intervals.values()) callback();
  }
  get lastScene() {
    return this.scenes.at(-1);
  }
}

/** Turns its layer one degree per millisecond, so a pose's rotation shows its play time. */
function clockAnimation(trigger: AnimTrigger, fields: Partial<LayerAnimation> = {}): LayerAnimation {
  const duration = fields.duration ?? 1000;
  return {
    trigger,
    activation: "hold",
    onRelease: "reset",
    loop: false,
    duration,
    tracks: [{ param: "rotation", keys: [{ t: 0, v: 0 }, { t: duration, v: duration, ease: "linear" }] }],
    ...fields,
  };
}

const crosshair = (name: string, layer: Partial<CrosshairLayer> = {}) => ({
  name,
  layers: [newLayer("cross", layer)],
});

function payload(fields: Record<string, unknown>): ActivePayload {
  return parseActivePayload(fields)!;
}

const targetX = (scene: OverlayScene | undefined) => scene?.target?.poses[0]?.x;
const playTime = (scene: OverlayScene | undefined) => scene?.target?.poses[0]?.rotation;

function started(stored?: ActivePayload) {
  const win = new FakeWindow();
  win.stored = stored;
  const stop = startOverlay(win);
  return { win, stop };
}

describe("drawTarget", () => {
  const main = crosshair("Main");
  const aim = crosshair("Scope");
  it.each<[string, Record<string, unknown>, boolean, "main" | "aim" | undefined]>([
    ["no crosshair", { aimCrosshair: aim, aimMode: "switch" }, true, undefined],
    ["none, not aiming", { crosshair: main }, false, "main"],
    ["none, aiming", { crosshair: main }, true, "main"],
    ["hide, aiming", { crosshair: main, aimMode: "hide" }, true, undefined],
    ["hide, not aiming", { crosshair: main, aimMode: "hide" }, false, "main"],
    ["showOnly, not aiming", { crosshair: main, aimMode: "showOnly" }, false, undefined],
    ["showOnly, aiming", { crosshair: main, aimMode: "showOnly" }, true, "main"],
    ["switch, aiming", { crosshair: main, aimCrosshair: aim, aimMode: "switch" }, true, "aim"],
    ["switch, not aiming", { crosshair: main, aimCrosshair: aim, aimMode: "switch" }, false, "main"],
    ["switch without an aim crosshair", { crosshair: main, aimMode: "switch" }, true, "main"],
    ["an unknown mode", { crosshair: main, aimCrosshair: aim, aimMode: "zoom" }, true, "main"],
  ])("%s", (_, fields, aiming, expected) => {
    expect(drawTarget(payload(fields), aiming)).toBe(expected);
  });

  it("draws nothing without a payload", () => {
    expect(drawTarget(undefined, false)).toBeUndefined();
  });
});

describe("overlay start-up and events", () => {
  it("draws the stored payload once, says it is ready, and then idles", () => {
    const { win } = started(payload({ crosshair: crosshair("Stored") }));
    expect(win.ready).toBe(1);
    expect(win.requests).toBe(1);
    expect(win.intervals.size).toBe(0);
    expect(win.runFrames(1000, 16)).toBe(1);
    expect(win.lastScene!.target!.poses).toHaveLength(1);
    expect(win.frames.size).toBe(0);
  });

  it("stays transparent with nothing stored, but draws the move frame", () => {
    const { win } = started();
    win.runFrames(1000, 16);
    expect(win.lastScene).toEqual({ target: undefined, hud: [], moveMode: false, moving: false, onlyHudChanged: false, pictures: [] });
    win.emit("tarvex://move-mode", true);
    win.runFrames(2000, 16);
    expect(win.lastScene).toEqual({ target: undefined, hud: [], moveMode: true, moving: false, onlyHudChanged: false, pictures: [] });
  });

  it("names the pictures of the main and the aim crosshair, whichever shows, for the page to keep decoded", () => {
    const picture = (name: string) => ({ name, layers: [{ kind: "image", image: `data:image/png;base64,${name}` }] });
    const { win } = started(payload({ crosshair: picture("AAAA"), aimCrosshair: picture("BBBB"), aimMode: "switch" }));
    win.runFrames(1000, 16);
    expect(win.lastScene!.pictures).toEqual(["data:image/png;base64,AAAA", "data:image/png;base64,BBBB"]);
    win.emit("tarvex://active", { crosshair: crosshair("Plain") });
    win.runFrames(2000, 16);
    expect(win.lastScene!.pictures).toEqual([]);
  });

  it("replaces the payload whole on each event; a payload that is no record clears it", () => {
    const { win } = started(payload({ crosshair: crosshair("Old"), hud: [{ kind: "text" }] }));
    win.emit("tarvex://active", { crosshair: crosshair("New", { x: 7 }) });
    win.runFrames(1000, 16);
    expect(targetX(win.lastScene)).toBe(7);
    expect(win.lastScene!.hud).toEqual([]);
    win.emit("tarvex://active", "garbage");
    win.runFrames(2000, 16);
    expect(win.lastScene!.target).toBeUndefined();
  });

  it("draws heads-up items whether or not the crosshair shows", () => {
    const hud = [{ kind: "text", label: "gg" }];
    const { win } = started(payload({ crosshair: crosshair("Main"), aimMode: "hide", hud }));
    win.emit("tarvex://aim", true);
    win.runFrames(1000, 16);
    expect(win.lastScene!.target).toBeUndefined();
    expect(win.lastScene!.hud).toEqual([expect.objectContaining({ label: "gg" })]);
  });

  it("shows nothing in switch mode when only the aim crosshair exists, even while aiming", () => {
    const { win } = started(payload({ aimMode: "switch", aimCrosshair: crosshair("Scope") }));
    win.emit("tarvex://aim", true);
    win.runFrames(1000, 16);
    expect(win.lastScene!.target).toBeUndefined();
  });

  it("asks for one frame however many events arrive before it", () => {
    const { win } = started();
    win.emit("tarvex://fire", true);
    win.emit("tarvex://aim", true);
    for (const listener of [...win.resize, ...win.pictures]) listener();
    expect(win.requests).toBe(1);
    win.frame(1000);
    for (const listener of win.pictures) listener();
    expect(win.requests).toBe(2);
    for (const listener of win.resize) listener();
    expect(win.requests).toBe(2);
  });

  it("ticks the heads-up items only while one shows the time", () => {
    const { win, stop } = started(payload({ hud: [newHudItem("text")] }));
    win.runFrames(1000, 16);
    win.tick();
    expect(win.frames.size).toBe(0);
    vi.useFakeTimers({ toFake: ["Date"], now: new Date(2026, 0, 1, 12, 0, 30) });
    win.emit("tarvex://active", { hud: [newHudItem("clock")] });
    win.runFrames(2000, 16);
    vi.setSystemTime(new Date(2026, 0, 1, 12, 1, 0));
    win.tick();
    expect(win.frames.size).toBe(1);
    // One timer of 500 ms, kept while the time shows, gone when it no longer does.
    win.emit("tarvex://active", { hud: [newHudItem("clock"), newHudItem("text")] });
    expect([...win.intervals.values()].map(({ ms }) => ms)).toEqual([500]);
    win.emit("tarvex://active", { hud: [newHudItem("text")] });
    expect(win.intervals.size).toBe(0);
    win.emit("tarvex://active", { hud: [newHudItem("clock")] });
    stop();
    expect(win.intervals.size).toBe(0);
  });

  describe("a tick of the heads-up clock", () => {
    const at = (minute: number, second: number, ms = 0) => new Date(2026, 0, 1, 12, minute, second, ms);

    /** Ticks at each time and says whether the tick asked for a frame, running it if so. */
    function ticks(win: FakeWindow, times: readonly Date[]): boolean[] {
      return times.map((time, index) => {
        vi.setSystemTime(time);
        win.tick();
        return win.runFrames(10_000 + index * 500, 16) > 0;
      });
    }

    it("draws nothing while the shown text stays the same, and a new minute within the tick", () => {
      vi.useFakeTimers({ toFake: ["Date"], now: at(0, 58) });
      const { win } = started(payload({ crosshair: crosshair("Main"), hud: [newHudItem("clock"), newHudItem("text")] }));
      win.runFrames(1000, 16);
      const drawn = win.scenes.length;
      expect(ticks(win, [at(0, 58, 500), at(0, 59), at(0, 59, 500), at(1, 0), at(1, 0, 500)])).toEqual([
        false,
        false,
        false,
        true,
        false,
      ]);
      expect(win.scenes.length).toBe(drawn + 1);
    });

    it("redraws a running timer once a second", () => {
      vi.useFakeTimers({ toFake: ["Date"], now: at(0, 0) });
      const timer = { ...newHudItem("timer"), running: true, startedAt: at(0, 0).getTime() };
      const { win } = started(payload({ hud: [timer] }));
      win.runFrames(1000, 16);
      expect(ticks(win, [at(0, 0, 500), at(0, 1), at(0, 1, 500), at(0, 2, 100)])).toEqual([false, true, false, true]);
    });

    it("says which frames only a tick asked for, so that only the text is repainted", () => {
      vi.useFakeTimers({ toFake: ["Date"], now: at(0, 0) });
      const timer = { ...newHudItem("timer"), running: true, startedAt: at(0, 0).getTime() };
      const fire = crosshair("Main", { anim: clockAnimation("fire", { duration: 100 }) });
      const { win } = started(payload({ crosshair: fire, hud: [timer] }));
      const onlyHud = (time: number) => {
        win.runFrames(time, 16);
        return win.lastScene!.onlyHudChanged;
      };
      expect(onlyHud(1000)).toBe(false);
      vi.setSystemTime(at(0, 1));
      win.tick();
      expect(onlyHud(2000)).toBe(true);
      // Aiming before the frame: more than the text may change.
      vi.setSystemTime(at(0, 2));
      win.tick();
      win.emit("tarvex://aim", true);
      expect(onlyHud(3000)).toBe(false);
      // A tick while the crosshair moves, and the frame that brings it to rest.
      win.emit("tarvex://fire", true);
      win.frame(4000);
      vi.setSystemTime(at(0, 3));
      win.tick();
      expect(onlyHud(4016)).toBe(false);
    });

    it("draws a tick after a payload whose text differs from the screen's", () => {
      vi.useFakeTimers({ toFake: ["Date"], now: at(0, 0) });
      const timer = { ...newHudItem("timer"), running: true, startedAt: at(0, 0).getTime() };
      const { win } = started(payload({ hud: [timer] }));
      win.runFrames(1000, 16);
      // A new label arrives; its own frame draws it, so the next tick has nothing new.
      win.emit("tarvex://active", { hud: [{ ...timer, label: "Round" }] });
      win.runFrames(2000, 16);
      expect(ticks(win, [at(0, 0, 500)])).toEqual([false]);
      expect(win.lastScene!.hud[0]!.label).toBe("Round");
    });
  });

  it("ends every subscription, the timer and a pending frame when taken down", () => {
    const { win, stop } = started();
    const [pending] = win.frames.keys();
    stop();
    expect(win.listeners.size).toBe(0);
    expect(win.resize.size + win.pictures.size + win.intervals.size).toBe(0);
    expect(win.cancelled).toEqual([pending]);
  });

  it("sends the ready event under its name", () => {
    expect(OVERLAY_READY_EVENT).toBe("tarvex://overlay-ready");
  });
});

describe("overlay players", () => {
  it("plays the fire animation of the aim crosshair while it shows, and the main one in the background", () => {
    const fire = clockAnimation("fire");
    const { win } = started(
      payload({
        aimMode: "switch",
        crosshair: crosshair("Main", { anim: fire }),
        aimCrosshair: crosshair("Scope", { anim: fire }),
      }),
    );
    win.runFrames(0, 16);
    win.emit("tarvex://aim", true);
    win.emit("tarvex://fire", true);
    // Frames 16 ms apart: the first step after idle is 16 ms too, so four frames make 64 ms.
    win.frame(1000);
    win.frame(1016);
    win.frame(1032);
    win.frame(1048);
    const scope = win.lastScene!.target!.poses[0]!;
    expect(scope.rotation).toBe(64);
    win.emit("tarvex://aim", false);
    win.frame(1064);
    expect(win.lastScene!.target!.poses[0]!.id).not.toBe(scope.id);
    expect(playTime(win.lastScene)).toBe(80);
  });

  it("keeps hold animations of a new crosshair at rest until fire is pressed again", () => {
    const hold = clockAnimation("fire");
    const { win } = started(payload({ crosshair: crosshair("Old", { anim: hold }) }));
    win.emit("tarvex://fire", true);
    win.runFrames(0, 16, 3);
    win.emit("tarvex://active", { crosshair: crosshair("New", { anim: hold }) });
    win.runFrames(100, 16);
    expect(playTime(win.lastScene)).toBe(0);
    expect(win.frames.size).toBe(0);
    win.emit("tarvex://fire", false);
    win.emit("tarvex://fire", true);
    win.frame(1000);
    expect(playTime(win.lastScene)).toBe(16);
  });

  it.each([
    { change: "a heads-up item only", edit: {}, playTime: 80 },
    { change: "an edit of the crosshair", edit: { modified: 6 }, playTime: 0 },
    { change: "other layers under the same id and time", edit: { layers: [newLayer("dot", { anim: clockAnimation("fire") })] }, playTime: 0 },
    { change: "other adjustments under the same id and time", edit: { adjust: { ...DEFAULT_ADJUST, scale: 2 } }, playTime: 0 },
  ])("restarts a held animation on a republish with $change only when the drawing changed", (each) => {
    const shown = { ...crosshair("Shown", { anim: clockAnimation("fire") }), id: "shown", modified: 5 };
    const { win } = started(payload({ crosshair: shown }));
    win.emit("tarvex://fire", true);
    win.runFrames(0, 16, 4);
    expect(playTime(win.lastScene)).toBe(64);
    win.emit("tarvex://active", {
      crosshair: { ...shown, ...each.edit },
      hud: [newHudItem("clock")],
    });
    win.frame(64);
    expect(playTime(win.lastScene)).toBe(each.playTime);
    expect(win.lastScene!.target!.poses[0]!.kind).toBe((each.edit.layers ?? shown.layers)[0]!.kind);
  });
});

describe("frame loop", () => {
  const autoplay = (fields: Partial<LayerAnimation> = {}) =>
    payload({ crosshair: crosshair("Auto", { anim: clockAnimation("autoplay", fields) }) });

  it("steps 16 ms first, then by the frame interval, at most 100 ms", () => {
    const { win } = started(autoplay());
    win.frame(5000);
    expect(playTime(win.lastScene)).toBe(16);
    win.frame(5020);
    expect(playTime(win.lastScene)).toBe(36);
    // A stalled page advances by 100 ms, not by the stall.
    win.frame(7000);
    expect(playTime(win.lastScene)).toBe(136);
  });

  it("stops asking for frames when nothing moves, and restarts with a 16 ms step", () => {
    const { win } = started(payload({ crosshair: crosshair("Fire", { anim: clockAnimation("fire", { duration: 40 }) }) }));
    win.frame(0);
    win.emit("tarvex://fire", true);
    // 16 + 16 + 16 ms reach the end at 40 ms; the end pose is drawn and the loop stops.
    expect(win.runFrames(1000, 16)).toBe(3);
    expect(win.frames.size).toBe(0);
    expect(playTime(win.lastScene)).toBe(40);
    // The scenes say whether another frame follows.
    expect(win.scenes.slice(-3).map((scene) => scene.moving)).toEqual([true, true, false]);
    win.emit("tarvex://fire", false);
    win.emit("tarvex://fire", true);
    win.frame(9000);
    expect(playTime(win.lastScene)).toBe(16);
  });

  it("draws every frame on a 60 Hz display", () => {
    const { win } = started(autoplay({ loop: true }));
    win.runFrames(0, 1000 / 60, 60);
    expect(win.scenes).toHaveLength(60);
  });

  it("draws at most once per 15 ms on a faster display, and always the final pose", () => {
    // Frames 7 ms apart: draws at 0 and 21 ms; the end (40 ms of play) comes at 28 ms.
    const { win } = started(autoplay({ duration: 40 }));
    const frames = win.runFrames(0, 7);
    expect(frames).toBe(5);
    expect(win.scenes.map(playTime)).toEqual([16, 37, 40]);
  });

  it("keeps asking for frames while a rainbow turns, with no animation at all", () => {
    const { win } = started(payload({ crosshair: crosshair("Rainbow", { rainbow: 2 }) }));
    expect(win.runFrames(0, 16, 50)).toBe(50);
    expect(win.frames.size).toBe(1);
  });
});
