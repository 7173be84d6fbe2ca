import type { Crosshair } from "../model/crosshair";
import { normaliseHud, type HudItem } from "../model/hud";
import { normaliseCrosshair } from "../model/normalise";
import { isRecord, member, readChoice } from "../model/valueRules";

/** Page-storage key of the last published payload, shared by the windows. */
export const ACTIVE_STORAGE_KEY = "tarvex.active.v1";

export const AIM_MODES = ["none", "hide", "showOnly", "switch"] as const;
export type AimMode = (typeof AIM_MODES)[number];

/** What the main window publishes for the overlay to draw. */
export interface ActivePayload {
  readonly crosshair: Crosshair | null;
  readonly aimMode: AimMode;
  /** Shown while aiming in "switch" mode; null in the other modes. */
  readonly aimCrosshair: Crosshair | null;
  /** The enabled heads-up items. */
  readonly hud: readonly HudItem[];
}

function readCrosshair(value: unknown): Crosshair | null {
  if (value === undefined || value === null) return null;
  return normaliseCrosshair(value) ?? null;
}

/** A received or stored payload, repaired; undefined when it is not a record. */
export function parseActivePayload(value: unknown): ActivePayload | undefined {
  if (!isRecord(value)) return undefined;
  return {
    crosshair: readCrosshair(member(value, "crosshair")),
    aimMode: readChoice(member(value, "aimMode"), AIM_MODES, "none"),
    aimCrosshair: readCrosshair(member(value, "aimCrosshair")),
    hud: normaliseHud(member(value, "hud")),
  };
}

/** The stored payload, or undefined when there is none or it cannot be read. */
export function readStoredPayload(storage: Pick<Storage, "getItem"> | undefined): ActivePayload | undefined {
  try {
    const text = storage?.getItem(ACTIVE_STORAGE_KEY);
    return typeof text === "string" ? parseActivePayload(JSON.parse(text)) : undefined;
  } catch {
    return undefined;
  }
}

/**
 * Keeps the payload for an overlay that starts later. When it cannot be written
 * (storage full or unavailable) the old one is removed: an overlay that starts
 * with nothing waits for the next event, one that starts stale shows the wrong crosshair.
 */
export function storeActivePayload(
  storage: Pick<Storage, "setItem" | "removeItem"> | undefined,
  payload: ActivePayload,
): void {
  if (!storage) return;
  try {
    storage.setItem(ACTIVE_STORAGE_KEY, JSON.stringify(payload));
  } catch {
    try {
      storage.removeItem(ACTIVE_STORAGE_KEY);
    } catch {
      // Storage that refuses even a removal has nothing stale we could reach.
    }
  }
}
