import { Fragment } from "react";
import { useStore } from "../model/store";
import { Tooltip } from "../ui/Tooltip";
import { settingsStore, type Settings } from "./settings";
import { summariseStatus, type SummarySettings } from "./statusSummary";
import type { OverlayStatus } from "./useOverlayStatus";

let lastSettings: SummarySettings | undefined;

// One record while the four fields are unchanged, so other settings changes do not redraw the bar.
function selectSummarySettings(settings: Settings): SummarySettings {
  const { overlayEnabled, monitor, filterMode, filter } = settings;
  const last = lastSettings;
  if (
    last &&
    last.overlayEnabled === overlayEnabled &&
    last.monitor === monitor &&
    last.filterMode === filterMode &&
    last.filter === filter
  ) {
    return last;
  }
  lastSettings = { overlayEnabled, monitor, filterMode, filter };
  return lastSettings;
}

/** The overlay's state in the title bar: dot, state, screen and app list, on one line. */
export function StatusSummary({ status }: { readonly status: OverlayStatus | null }) {
  const settings = useStore(settingsStore, selectSummarySettings);
  const { indicator, state, screen, filter } = summariseStatus(status, settings);
  const parts = [state, screen, filter];
  return (
    <Tooltip text={parts.join(" · ")}>
      <div className="status-summary" data-indicator={indicator}>
        <span className={`status-dot ${indicator}`} aria-hidden />
        {parts.map((part, index) => (
          <Fragment key={index}>
            {index > 0 && (
              <span className="status-separator" aria-hidden>
                ·
              </span>
            )}
            <span className="status-part">{part}</span>
          </Fragment>
        ))}
      </div>
    </Tooltip>
  );
}
