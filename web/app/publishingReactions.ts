import { applyHudAction, hudKeyBindings } from "../model/hud";
import { isRecord, member, readNumber } from "../model/valueRules";
import { libraryActions, libraryStore } from "./library";
import { takeNativeNudge } from "./publishing";
import { NUDGE_LIMIT, settingsStore, updateSettings, type NudgeOffset } from "./settings";

/*
 * What the main window does for the native hotkey events. Payloads come from another
 * process: anything that is not what the event carries changes nothing.
 */

/** A list position from an event payload, or undefined. */
function index(value: unknown): number | undefined {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : undefined;
}

/** A heads-up key: the binding at that position of the enabled items' bindings acts on its item. */
export function applyHudKey(position: unknown): void {
  const at = index(position);
  if (at === undefined) return;
  // The same list the last configuration sent as `hotkeys.hud`.
  const binding = hudKeyBindings(settingsStore.get().hud)[at];
  if (!binding) return;
  updateSettings((settings) => ({
    hud: settings.hud.map((item) =>
      item.id === binding.itemId ? applyHudAction(item, binding.action) : item,
    ),
  }));
}

// The saved position the key stepped to last, by its place in the list.
let lastStep: number | undefined;

/**
 * The next saved position after the one the nudge is at (the first when it is at none).
 * Of two positions at the same place the key goes on from the one it stepped to, so it
 * never alternates between those two forever.
 */
export function stepSavedPosition(): void {
  const { positions, nudge } = settingsStore.get();
  if (positions.length === 0) return;
  const isAtNudge = (position: { x: number; y: number } | undefined) =>
    position !== undefined && position.x === nudge.x && position.y === nudge.y;
  const at =
    lastStep !== undefined && isAtNudge(positions[lastStep]) ? lastStep : positions.findIndex(isAtNudge);
  lastStep = (at + 1) % positions.length;
  const next = positions[lastStep]!;
  updateSettings({ nudge: { x: next.x, y: next.y } });
}

/** A switch key: "press" activates its first crosshair, "cycle" the one after the active one. */
export function applySwitchBinding(position: unknown): void {
  const at = index(position);
  if (at === undefined) return;
  const binding = settingsStore.get().hotkeys.switches[at];
  if (!binding) return;
  const library = libraryStore.get();
  const known = new Set(library.crosshairs.map((crosshair) => crosshair.id));
  const ids = binding.crosshairs.filter((id) => known.has(id));
  if (ids.length === 0) return;
  if (binding.mode === "cycle") {
    const current = library.activeId === null ? -1 : ids.indexOf(library.activeId);
    libraryActions.setActive(ids[(current + 1) % ids.length]!);
  } else {
    libraryActions.setActive(ids[0]!);
  }
}

/** "tarvex://enabled": the toggle key or the tray flipped the overlay. */
export function applyEnabled(enabled: unknown): void {
  if (typeof enabled === "boolean") updateSettings({ overlayEnabled: enabled });
}

function offset(value: unknown): number | undefined {
  return typeof value === "number"
    ? readNumber(value, 0, { min: -NUDGE_LIMIT, max: NUDGE_LIMIT, round: true })
    : undefined;
}

/** "tarvex://nudge": the move-mode keys moved the crosshair. */
export function applyNudge(payload: unknown): void {
  if (!isRecord(payload)) return;
  const x = offset(member(payload, "x"));
  const y = offset(member(payload, "y"));
  if (x === undefined || y === undefined) return;
  const nudge: NudgeOffset = { x, y };
  takeNativeNudge(nudge);
}
