import type { SelectOption } from "../../ui/SelectMenu";
import { member, readRecord } from "../../model/valueRules";
import type { Settings } from "../../app/settings";

/** One connected monitor as the settings page needs it. */
export interface Monitor {
  readonly index: number;
  readonly width: number;
  readonly height: number;
  readonly primary: boolean;
}

function integer(value: unknown): number | undefined {
  return typeof value === "number" && Number.isInteger(value) ? value : undefined;
}

/** The monitors of a `list_monitors` answer; anything unreadable counts as none. */
export function readMonitors(answer: unknown): readonly Monitor[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((value: unknown) => {
    const item = readRecord(value);
    const rect = readRecord(member(item, "rect"));
    const index = integer(member(item, "index"));
    const [left, top, right, bottom] = ["left", "top", "right", "bottom"].map((key) => integer(member(rect, key)));
    if (index === undefined || index < 0) return [];
    if (left === undefined || top === undefined || right === undefined || bottom === undefined) return [];
    return [{ index, width: right - left, height: bottom - top, primary: member(item, "primary") === true }];
  });
}

/** The choices of the "Screen" row: Auto, each monitor, and a stored one that is not connected. */
export function screenOptions(monitors: readonly Monitor[], stored: number): readonly SelectOption<number>[] {
  const options: SelectOption<number>[] = [{ value: -1, label: "Auto", hint: "The screen of the game in front" }];
  for (const monitor of monitors) {
    options.push({
      value: monitor.index,
      label: `Screen #${monitor.index + 1}${monitor.primary ? " (main)" : ""}`,
      hint: `${monitor.width} × ${monitor.height}`,
    });
  }
  if (stored >= 0 && !monitors.some((monitor) => monitor.index === stored)) {
    options.push({ value: stored, label: `Screen #${stored + 1}`, hint: "Not connected" });
  }
  return options;
}

const count = (n: number, what: string) => `${n} ${what}${n === 1 ? "" : "s"}`;

/** What the "Apps and games" row says about the lists. */
export function appsDescription(settings: Pick<Settings, "filterMode" | "filter" | "appCrosshairs">): string {
  const list =
    settings.filterMode === "whitelist"
      ? `Shown only in ${count(settings.filter.length, "app")}`
      : settings.filter.length > 0
        ? `Hidden in ${count(settings.filter.length, "app")}`
        : "Shown in every app";
  const own = settings.appCrosshairs.length;
  return own > 0 ? `${list} · own crosshair in ${own}` : list;
}

/**
 * The "Keep running in the tray" row. Where the desktop shows no tray icon closing the
 * window quits whatever the setting says: the switch shows off and takes no change, and
 * the row says why. The stored setting is kept for when a tray shows again.
 */
export function closeToTrayRow(
  trayShown: boolean | null,
  closeToTray: boolean,
): { readonly desc: string; readonly checked: boolean; readonly disabled: boolean } {
  return trayShown === false
    ? { desc: "This desktop shows no tray icon, so closing the window quits Tarvex.", checked: false, disabled: true }
    : {
        desc: "Closing the window keeps the crosshair on screen. Quit from the tray icon.",
        checked: closeToTray,
        disabled: false,
      };
}

export type UpdateState =
  | { readonly state: "idle" | "checking" | "none" }
  | { readonly state: "available" | "installing"; readonly version: string }
  | { readonly state: "error"; readonly error: string };

export function updateDescription(update: UpdateState): string {
  switch (update.state) {
    case "available":
      return `Version ${update.version} is ready to install.`;
    case "none":
      return "You have the latest version.";
    case "error":
      return update.error;
    case "installing":
      return "Installing… Tarvex restarts when it's done.";
    default:
      return "Updates install themselves after you confirm.";
  }
}

/** The state after a `check_update` answer: a version text, or no update. */
export function checkedUpdate(answer: unknown): UpdateState {
  return typeof answer === "string" && answer !== "" ? { state: "available", version: answer } : { state: "none" };
}

export const ACCENT_CHOICES = [
  { id: "laser", label: "Laser", color: "#ff4f6d" },
  { id: "mint", label: "Mint", color: "#2fd6a0" },
  { id: "sky", label: "Sky", color: "#3aa8ff" },
  { id: "amber", label: "Amber", color: "#ffb020" },
  { id: "violet", label: "Violet", color: "#8b6cff" },
] as const satisfies readonly { id: Settings["accent"]; label: string; color: string }[];
