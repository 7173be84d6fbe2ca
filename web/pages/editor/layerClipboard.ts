import type { CrosshairLayer } from "../../model/crosshair";
import { normaliseLayer } from "../../model/normalise";

/** One layer as JSON, shared by every crosshair and kept across restarts. */
export const CLIPBOARD_KEY = "tarvex.clipboard.v1";
export const COPY_FAILED = "This layer couldn't be copied: there is no room to store it.";

/**
 * Stores the layer as the clipboard entry. False when storage refused it (a big picture
 * in a full storage): the previous entry stays then.
 */
export function copyLayer(storage: Storage | undefined, layer: CrosshairLayer): boolean {
  if (storage === undefined) return false;
  try {
    storage.setItem(CLIPBOARD_KEY, JSON.stringify(layer));
    return true;
  } catch {
    return false;
  }
}

/** The clipboard's layer, normalised with a new id; undefined when there is nothing valid. */
export function readClipboardLayer(storage: Storage | undefined): CrosshairLayer | undefined {
  let text: string | null | undefined;
  try {
    text = storage?.getItem(CLIPBOARD_KEY);
  } catch {
    return undefined;
  }
  if (!text) return undefined;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null ? normaliseLayer(value) : undefined;
  } catch {
    return undefined;
  }
}
