import { invokeQuiet } from "../model/bridge";

/*
 * The one owner of the native hotkey pause for the whole page. Every listening hotkey
 * field holds a claim; the pause starts with the first claim and ends 400 ms after the
 * last is released (so the keys just pressed are up before the bindings fire again).
 * A new claim cancels a pending end: the hotkeys are never running while a field
 * listens, and never left paused once none does.
 */

/** How long after the last field stops listening the global hotkeys work again. */
export const HOTKEY_RESUME_DELAY_MS = 400;

let claims = 0;
let paused = false;
let resumeTimer: ReturnType<typeof setTimeout> | undefined;

function setPaused(next: boolean): void {
  paused = next;
  void invokeQuiet("hotkeys_pause", { paused: next });
}

/** Pauses the global hotkeys until the returned release function has been called. */
export function claimHotkeyPause(): () => void {
  claims += 1;
  if (resumeTimer !== undefined) {
    clearTimeout(resumeTimer);
    resumeTimer = undefined;
  }
  if (!paused) setPaused(true);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    claims -= 1;
    if (claims > 0) return;
    resumeTimer = setTimeout(() => {
      resumeTimer = undefined;
      setPaused(false);
    }, HOTKEY_RESUME_DELAY_MS);
  };
}
