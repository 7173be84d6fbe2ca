import { emitToQuiet, invokeQuiet, listenApp } from "../model/bridge";
import { debounce } from "../model/debounce";
import { pageStorage } from "../model/pageStorage";
import { storeActivePayload } from "../overlay/activePayload";
import { OVERLAY_EVENTS } from "../overlay/overlayEvents";
import { appCrosshairFor, setForegroundFromStatus } from "./foreground";
import { flushLibrarySave, libraryStore, scheduleLibrarySave } from "./library";
import { buildActivePayload, buildOverlayConfig, int32 } from "./publishingMessages";
import {
  flushSettingsSave,
  scheduleSettingsSave,
  settingsStore,
  updateSettings,
  type NudgeOffset,
} from "./settings";

/** A burst of changes closer together than this publishes once. */
export const PUBLISH_DELAY_MS = 16;

/** (Re)starts the wait before the overlay and the native side get the current state. */
export function scheduleOverlayPublish(): void {
  overlayPublish.schedule();
  publishDueAt = performance.now() + PUBLISH_DELAY_MS;
  watchFrames();
}

const overlayPublish = debounce(PUBLISH_DELAY_MS, () => {
  publishDueAt = undefined;
  publishActive();
});

// A timer that comes due while the page works out a frame runs only after that frame's
// paint, and after an edit in the editor the paint takes longer than the wait itself. So
// a frame that begins once the wait is over publishes first, before it paints. A frame
// that begins just short of it waits out the rest and publishes too, when the frames
// that followed changes have lately painted for longer than that rest (WebKitGTK's
// software drawing paints an edit in tens of milliseconds): its paint would hold the
// publication back far longer than the wait holds back the paint.
let publishDueAt: number | undefined;
let watchedFrame: number | undefined;
let changedFramePaintMs = 0;

/** The longest a frame waits for a publication before it paints. */
const PUBLISH_FRAME_WAIT_MS = 8;

function watchFrames(): void {
  if (watchedFrame !== undefined || typeof requestAnimationFrame !== "function") return;
  watchedFrame = requestAnimationFrame(() => {
    watchedFrame = undefined;
    if (publishDueAt === undefined) return;
    const begun = performance.now();
    // The first task after the frame runs once the frame has painted.
    setTimeout(() => {
      changedFramePaintMs = performance.now() - begun;
    }, 0);
    const rest = publishDueAt - begun;
    if (rest > 0 && rest > Math.min(PUBLISH_FRAME_WAIT_MS, changedFramePaintMs)) {
      watchFrames();
      return;
    }
    while (performance.now() < publishDueAt) {
      // The rest of the wait, a few milliseconds at most.
    }
    overlayPublish.flush();
  });
}

/**
 * Sends the full state now: the payload to page storage (for an overlay that starts
 * later) and to the overlay window, and the configuration to the native side. Nothing
 * goes out before the library has loaded: an empty library would hide the crosshair.
 */
export function publishActive(): void {
  if (!libraryStore.get().loaded) return;
  const payload = buildActivePayload();
  storeActivePayload(pageStorage(), payload);
  emitToQuiet("overlay", OVERLAY_EVENTS.active, payload);
  void invokeQuiet("overlay_configure", { config: buildOverlayConfig() });
}

/** For an overlay page that has just started: the current state without waiting. */
export function republishActive(): void {
  publishActive();
}

function sendNudge(nudge: NudgeOffset): void {
  void invokeQuiet("overlay_set_nudge", { x: int32(nudge.x, 0), y: int32(nudge.y, 0) });
}

function sendCloseToTray(enabled: boolean): void {
  void invokeQuiet("set_close_to_tray", { enabled: enabled === true });
}

let syncStarted = false;

// The nudge record the native side has, compared by identity: every new record is sent,
// also one with equal values.
let sentNudge: NudgeOffset | undefined;

/**
 * A nudge the native side moved the crosshair to (move mode). It becomes the nudge the
 * native side is known to have, so it is not sent back: by the time an echo arrived the
 * poller may have moved on, and the echo would undo that step.
 */
export function takeNativeNudge(nudge: NudgeOffset): void {
  sentNudge = nudge;
  updateSettings({ nudge });
}

/**
 * Writes the settings and the library now if a save of either is waiting, and resolves
 * once they are written: before the program ends (a relaunch, an update), so that the
 * last edits are kept.
 */
export async function flushPendingSaves(): Promise<void> {
  if (!syncStarted) return;
  flushSettingsSave();
  await flushLibrarySave();
}

/**
 * Starts saving both stores and keeping the overlay and the native side in step with
 * them. Runs once, after the library has loaded; later calls do nothing.
 */
export function startConfigSync(): void {
  if (syncStarted) return;
  syncStarted = true;

  libraryStore.subscribe(() => {
    scheduleLibrarySave();
    scheduleOverlayPublish();
  });

  sentNudge = settingsStore.get().nudge;
  settingsStore.subscribe(() => {
    scheduleSettingsSave();
    const settings = settingsStore.get();
    if (settings.nudge !== sentNudge) {
      sentNudge = settings.nudge;
      sendNudge(sentNudge);
    }
    sendCloseToTray(settings.closeToTray);
    scheduleOverlayPublish();
  });

  // Only a change of the per-app crosshair needs a publish; visibility and monitor
  // changes are the native side's own news.
  let appCrosshairId: string | null = null;
  listenApp("tarvex://overlay-status", (status) => {
    setForegroundFromStatus(status);
    const id = appCrosshairFor()?.id ?? null;
    if (id !== appCrosshairId) {
      appCrosshairId = id;
      scheduleOverlayPublish();
    }
  });

  void invokeQuiet("overlay_status").then((status) => {
    if (status !== undefined) setForegroundFromStatus(status);
  });

  const settings = settingsStore.get();
  sendNudge(settings.nudge);
  sendCloseToTray(settings.closeToTray);
  scheduleOverlayPublish();
}
