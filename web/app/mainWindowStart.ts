import { isDesktop, listenApp } from "../model/bridge";
import { OVERLAY_READY_EVENT } from "../overlay/overlayEvents";
import { ensureAdsInitialized, pollUnreadFeedback, trackFirstGame } from "../services";
import { loadLibrary } from "./library";
import { republishActive, startConfigSync } from "./publishing";
import {
  applyEnabled,
  applyHudKey,
  applyNudge,
  applySwitchBinding,
  stepSavedPosition,
} from "./publishingReactions";

let started: Promise<void> | undefined;

/**
 * Once per main window: loads the library, then starts publishing the overlay and
 * saving the stores. Nothing is published or saved before the library is in.
 */
export function startMainWindow(): Promise<void> {
  started ??= loadLibrary().then(startConfigSync, (error: unknown) => {
    console.error("loading the library", error);
  });
  return started;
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
