import { invokeDesktop, invokeQuiet, isDesktop, listenApp } from "../model/bridge";
import { OVERLAY_READY_EVENT } from "../overlay/overlayEvents";
import { ensureAdsInitialized, pollUnreadFeedback, trackFirstGame } from "../services";
import { noticeRefusedBackdrop } from "../ui/backdropChoice";
import { showErrorToast, showToast } from "../ui/toasts";
import { loadLibrary } from "./library";
import { platformText } from "./platformTexts";
import { loadRuntimePlatform } from "./runtimePlatform";
import { flushPendingSaves, republishActive, startConfigSync } from "./publishing";
import {
  applyEnabled,
  applyHudKey,
  applyNudge,
  applySwitchBinding,
  stepSavedPosition,
} from "./publishingReactions";
import { onSaveError, settingsStore } from "./settings";

let started: Promise<void> | undefined;

/** A performance mark set when the library has been read, for the start-up benchmarks. */
export const LIBRARY_READ_MARK = "tarvex:library-read";

/**
 * Once per main window: loads the library, then starts publishing the overlay and
 * saving the stores. Nothing is published or saved before the library is in. A stored
 * preview background that is not shown is told at once.
 */
export function startMainWindow(): Promise<void> {
  if (!started) noticeRefusedBackdrop(settingsStore.get());
  started ??= loadLibrary().then(() => {
    globalThis.performance?.mark?.(LIBRARY_READ_MARK);
    // A refused or failed save leaves the changes in memory only: the user must know.
    onSaveError(showErrorToast);
    startConfigSync();
  }, (error: unknown) => {
    console.error("loading the library", error);
  });
  return started;
}

/**
 * Ends this process and starts the program again with administrator rights, once the
 * last edits are written. Resolves only when that failed; rejects with the native error.
 */
export async function relaunchAsAdmin(): Promise<void> {
  await flushPendingSaves();
  await invokeDesktop("relaunch_as_admin");
}

let relaunchChecked: Promise<void> | undefined;

/**
 * Once per main window: with "Start as administrator" on, a process without those
 * rights starts again with them. A refused relaunch leaves the setting on, so the next
 * start asks again.
 */
export function relaunchAsAdminIfAsked(): Promise<void> {
  relaunchChecked ??= (async () => {
    if (!isDesktop || !settingsStore.get().startAsAdmin) return;
    // Only a clear "no": a failed query is no reason to ask for rights.
    if ((await invokeQuiet("is_elevated")) !== false) return;
    try {
      await relaunchAsAdmin();
    } catch {
      showToast(platformText("adminRefused", await loadRuntimePlatform()), "error");
    }
  })();
  return relaunchChecked;
}

export const UPDATE_AVAILABLE_EVENT = "update://available";
/** The program is about to end: the window writes what it has not saved yet, then ends it. */
export const QUIT_EVENT = "tarvex://quit";

/** Ends the program once the last edits are written (or could not be). */
async function quitAfterSaves(): Promise<void> {
  await flushPendingSaves();
  await invokeQuiet("quit_app");
}

/** The native events meant for the main window; returns the function that ends them all. */
export function listenMainEvents(): () => void {
  const stops = [
    listenApp("tarvex://enabled", applyEnabled),
    listenApp("tarvex://nudge", applyNudge),
    listenApp("tarvex://switch", applySwitchBinding),
    listenApp("tarvex://next-position", () => stepSavedPosition()),
    listenApp("tarvex://hud-key", applyHudKey),
    listenApp("tarvex://in-game", () => void trackFirstGame()),
    listenApp(OVERLAY_READY_EVENT, () => republishActive()),
    listenApp(QUIT_EVENT, () => void quitAfterSaves()),
    listenApp(UPDATE_AVAILABLE_EVENT, (version) => {
      if (typeof version === "string") showToast(`Tarvex ${version} is available. Install it from Settings → About.`);
    }),
  ];
  return () => {
    for (const stop of stops) stop();
  };
}

/**
 * The main window's work with the maker's service, once it is up: registers the
 * installation (claiming an installer hand-off token) in the desktop host, and asks
 * whether the support team has answered now and every five minutes, handing each answer
 * to `onUnreadFeedback`. Returns the function that stops the asking.
 */
export function startMainWindowServices(onUnreadFeedback: (unread: boolean) => void): () => void {
  if (isDesktop) void ensureAdsInitialized();
  return pollUnreadFeedback(onUnreadFeedback);
}
