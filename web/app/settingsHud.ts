import { isRecord, type JsonRecord } from "../model/valueRules";

/*
 * The heads-up items are modelled in their own module, which is not in this tree yet.
 * Until it is, the settings keep the stored items as plain records, capped at the
 * list's size, and this file is the one place to switch to the real item type and
 * its normaliser.
 */

export type HudItem = JsonRecord;

const MAX_HUD_ITEMS = 12;

export function normaliseHud(value: unknown): HudItem[] {
  if (!Array.isArray(value)) return [];
  return value.slice(0, MAX_HUD_ITEMS).filter(isRecord);
}
