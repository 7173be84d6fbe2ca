import { useEffect, useState } from "react";
import { invokeQuiet, listenApp } from "../model/bridge";
import { isRecord, member } from "../model/valueRules";

/** What the overlay watcher last reported: the parts the main window shows. */
export interface OverlayStatus {
  readonly visible: boolean;
  readonly enabled: boolean;
  /** Program name of the window in front; empty when unknown. */
  readonly foreground: string;
  /** Index of the monitor the overlay is placed on. */
  readonly monitor: number;
  /** Why the overlay is hidden; null while it shows. */
  readonly hiddenReason: string | null;
  readonly elevated: boolean;
  readonly fullscreen: boolean;
}

/** A status from another process; null when it is not one. */
export function readOverlayStatus(value: unknown): OverlayStatus | null {
  if (!isRecord(value)) return null;
  const flag = (key: string) => member(value, key) === true;
  const text = (key: string) => {
    const found = member(value, key);
    return typeof found === "string" ? found : undefined;
  };
  const monitor = member(value, "monitor");
  return {
    visible: flag("visible"),
    enabled: flag("enabled"),
    foreground: text("foreground") ?? "",
    monitor: typeof monitor === "number" && Number.isInteger(monitor) && monitor >= 0 ? monitor : 0,
    hiddenReason: text("hiddenReason") ?? null,
    elevated: flag("elevated"),
    fullscreen: flag("fullscreen"),
  };
}

/**
 * The overlay watcher's latest status, or null until one is known: asked for once on
 * mount, then replaced by every status the watcher sends.
 */
export function useOverlayStatus(): OverlayStatus | null {
  const [status, setStatus] = useState<OverlayStatus | null>(null);
  useEffect(() => {
    let mounted = true;
    let heard = false;
    const stop = listenApp("tarvex://overlay-status", (payload) => {
      heard = true;
      setStatus(readOverlayStatus(payload));
    });
    void invokeQuiet("overlay_status").then((answer) => {
      // A status sent meanwhile is newer than the answer.
      if (mounted && !heard && answer !== undefined) setStatus(readOverlayStatus(answer));
    });
    return () => {
      mounted = false;
      stop();
    };
  }, []);
  return status;
}
