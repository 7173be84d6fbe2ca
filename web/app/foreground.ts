import type { Crosshair } from "../model/crosshair";
import { createStore } from "../model/store";
import { isRecord, member } from "../model/valueRules";
import { activeCrosshair, libraryStore } from "./library";
import { settingsStore } from "./settings";

/** The program in front, as the overlay watcher last reported it. */
export interface Foreground {
  /** Lower-case program name; empty when none is known. */
  readonly exe: string;
}

export const foregroundStore = createStore<Foreground>({ exe: "" });

/** Takes the program name from an overlay status (a watcher event or a command's answer). */
export function setForegroundFromStatus(status: unknown): void {
  const exe = isRecord(status) ? member(status, "foreground") : undefined;
  const next = typeof exe === "string" ? exe : "";
  // The watcher reports visibility and monitor changes too; only a new program is news here.
  if (foregroundStore.get().exe !== next) foregroundStore.set({ exe: next });
}

/** The crosshair assigned to the program in front, or null when it has none in the library. */
export function appCrosshairFor(): Crosshair | null {
  const exe = foregroundStore.get().exe.toLowerCase();
  if (exe === "") return null;
  const entry = settingsStore.get().appCrosshairs.find((app) => app.exe.toLowerCase() === exe);
  if (!entry) return null;
  return libraryStore.get().crosshairs.find((c) => c.id === entry.crosshairId) ?? null;
}

/** What the overlay shows: the program's own crosshair, else the active one. */
export function effectiveCrosshair(): Crosshair | null {
  return appCrosshairFor() ?? activeCrosshair();
}
