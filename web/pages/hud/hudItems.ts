import { Clock, Hash, Timer, Type, type LucideIcon } from "lucide-react";
import { MAX_HUD_ITEMS, newHudItem, type HudItem, type HudKind, type HudSide } from "../../model/hud";

export const HUD_KIND_LABELS: Readonly<Record<HudKind, string>> = {
  text: "Text",
  counter: "Counter",
  timer: "Timer",
  clock: "Clock",
};

export const HUD_KIND_ICONS: Readonly<Record<HudKind, LucideIcon>> = {
  text: Type,
  counter: Hash,
  timer: Timer,
  clock: Clock,
};

/** The order in which new items take the free sides. */
const SIDE_ORDER: readonly HudSide[] = ["below", "above", "right", "left"];

/** The list with a new item of that kind on the first free side (else below), cut to the limit. */
export function addHudItem(items: readonly HudItem[], kind: HudKind): HudItem[] {
  const side = SIDE_ORDER.find((candidate) => !items.some((item) => item.side === candidate)) ?? "below";
  return [...items, newHudItem(kind, side)].slice(0, MAX_HUD_ITEMS);
}

export function changeHudItem(items: readonly HudItem[], id: string, change: Partial<Omit<HudItem, "id">>): HudItem[] {
  return items.map((item) => (item.id === id ? { ...item, ...change } : item));
}

export function removeHudItem(items: readonly HudItem[], id: string): HudItem[] {
  return items.filter((item) => item.id !== id);
}

const DEFAULT_SIZES = Object.fromEntries(
  (Object.keys(HUD_KIND_LABELS) as HudKind[]).map((kind) => [kind, newHudItem(kind).size]),
) as Record<HudKind, number>;

/** The size the reset gesture goes back to: a new item's own, so a new item never shows as changed. */
export function defaultHudSize(kind: HudKind): number {
  return DEFAULT_SIZES[kind];
}

export const SIDE_OPTIONS: readonly { readonly value: HudSide; readonly label: string }[] = [
  { value: "below", label: "Below" },
  { value: "above", label: "Above" },
  { value: "left", label: "Left" },
  { value: "right", label: "Right" },
];


export const LABEL_PLACEHOLDERS: Readonly<Record<HudKind, string | undefined>> = {
  text: "Your text",
  counter: "Kills",
  timer: "Round",
  clock: undefined,
};
