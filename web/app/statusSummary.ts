import type { Settings } from "./settings";
import type { OverlayStatus } from "./useOverlayStatus";

/** The title bar's dot: grey while off, warning while hidden, ok while the crosshair shows. */
export type StatusIndicator = "off" | "idle" | "live";

export interface StatusSummaryParts {
  readonly indicator: StatusIndicator;
  readonly state: string;
  readonly screen: string;
  readonly filter: string;
}

export type SummarySettings = Pick<Settings, "overlayEnabled" | "monitor" | "filterMode" | "filter">;

/**
 * What the title bar says about the overlay. Until the watcher has reported, an enabled
 * crosshair counts as showing and the automatic screen as the first.
 */
export function summariseStatus(status: OverlayStatus | null, settings: SummarySettings): StatusSummaryParts {
  const enabled = settings.overlayEnabled;
  const hidden = status !== null && !status.visible;
  const indicator: StatusIndicator = !enabled ? "off" : hidden ? "idle" : "live";
  const state = !enabled
    ? "Crosshair off"
    : hidden && status.hiddenReason
      ? `Hidden: ${status.hiddenReason}`
      : "Crosshair on";
  const screen =
    settings.monitor === -1 ? `Auto · Screen #${(status?.monitor ?? 0) + 1}` : `Screen #${settings.monitor + 1}`;
  const filter =
    settings.filterMode === "whitelist" ? "Allowed list" : settings.filter.length > 0 ? "Blocked list" : "All apps";
  return { indicator, state, screen, filter };
}
