import { listenApp } from "../model/bridge";
import { OVERLAY_READY_EVENT } from "../overlay/overlayEvents";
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
    listenApp(OVERLAY_READY_EVENT, () => republishActive()),
  ];
  return () => {
    for (const stop of stops) stop();
  };
}
