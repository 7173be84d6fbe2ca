import type { HotkeySettings, SwitchBinding } from "../../app/settings";

export type AimMode = HotkeySettings["aimMode"];

export interface AimModeCard {
  readonly mode: AimMode;
  readonly title: string;
  readonly description: string;
}

export const AIM_MODE_CARDS: readonly AimModeCard[] = [
  { mode: "none", title: "No change", description: "Aim only drives animation layers" },
  { mode: "hide", title: "Hide", description: "Hidden while you aim; the game's own sight takes over" },
  { mode: "showOnly", title: "Show only", description: "No crosshair from the hip; it appears only while you aim" },
  { mode: "switch", title: "Switch to", description: "Another crosshair while you aim" },
];

/** What one side of an aim mode card shows. */
export type AimPanel =
  | { readonly kind: "crosshair"; readonly id: string }
  | { readonly kind: "hidden" }
  | { readonly kind: "empty" };

const EMPTY: AimPanel = { kind: "empty" };
const HIDDEN: AimPanel = { kind: "hidden" };

/**
 * The IDLE and AIM panels of an aim mode's card. Without a usable "switch to" crosshair
 * the overlay keeps the active one while aiming, and so does the card.
 */
export function aimPanels(
  mode: AimMode,
  activeId: string | null,
  switchTo: string | null,
  exists: (id: string) => boolean,
): { readonly idle: AimPanel; readonly aim: AimPanel } {
  const active: AimPanel = activeId !== null && exists(activeId) ? { kind: "crosshair", id: activeId } : EMPTY;
  switch (mode) {
    case "none":
      return { idle: active, aim: active };
    case "hide":
      return { idle: active, aim: HIDDEN };
    case "showOnly":
      return { idle: EMPTY, aim: active };
    case "switch":
      return { idle: active, aim: switchTo !== null && exists(switchTo) ? { kind: "crosshair", id: switchTo } : active };
  }
}

export function nextPositionDescription(savedPositions: number): string {
  if (savedPositions === 0) return "Save positions in Settings → Overlay, then step through them with this key";
  return `Steps through your ${savedPositions} saved ${savedPositions === 1 ? "position" : "positions"}`;
}

/* ---- Switching bindings ------------------------------------------------------------- */

export function addSwitchBinding(switches: readonly SwitchBinding[], id: string): SwitchBinding[] {
  return [...switches, { id, vk: 0, mode: "press", crosshairs: [] }];
}

/** One binding with the change merged in; the others and their order stay. */
export function changeSwitchBinding(
  switches: readonly SwitchBinding[],
  id: string,
  change: Partial<Omit<SwitchBinding, "id">>,
): SwitchBinding[] {
  return switches.map((binding) => (binding.id === id ? { ...binding, ...change } : binding));
}

export function removeSwitchBinding(switches: readonly SwitchBinding[], id: string): SwitchBinding[] {
  return switches.filter((binding) => binding.id !== id);
}

/* ---- Crosshair picker --------------------------------------------------------------- */

export interface NamedCrosshair {
  readonly id: string;
  readonly name: string;
}

/** A click on a picker entry: single choice replaces, multiple choice toggles in pick order. */
export function pickCrosshair(selected: readonly string[], id: string, single: boolean): string[] {
  if (single) return [id];
  return selected.includes(id) ? selected.filter((other) => other !== id) : [...selected, id];
}

/** The 1-based place of an id in the selection, counting ids whose crosshair is gone; 0 when not selected. */
export function pickPosition(selected: readonly string[], id: string): number {
  return selected.indexOf(id) + 1;
}

export function searchCrosshairs<T extends NamedCrosshair>(crosshairs: readonly T[], search: string): T[] {
  const wanted = search.toLocaleLowerCase();
  return crosshairs.filter((crosshair) => crosshair.name.toLocaleLowerCase().includes(wanted));
}

export const PICKER_THUMBNAILS = 4;

/** What the picker's button shows: the first thumbnails, the count beyond them and its label. */
export function pickerSummary<T extends NamedCrosshair>(
  selected: readonly string[],
  crosshairs: readonly T[],
): { readonly shown: readonly T[]; readonly more: number; readonly label: string } {
  const byId = new Map(crosshairs.map((crosshair) => [crosshair.id, crosshair]));
  const existing = selected.flatMap((id) => {
    const crosshair = byId.get(id);
    return crosshair ? [crosshair] : [];
  });
  const label =
    existing.length === 0 ? "Choose crosshairs…" : existing.length === 1 ? existing[0]!.name : `${existing.length} crosshairs`;
  return {
    shown: existing.slice(0, PICKER_THUMBNAILS),
    more: Math.max(0, existing.length - PICKER_THUMBNAILS),
    label,
  };
}
