/** The events the main window and the overlay window send each other. */
export const OVERLAY_EVENTS = {
  active: "tarvex://active",
  fire: "tarvex://fire",
  aim: "tarvex://aim",
  moveMode: "tarvex://move-mode",
} as const;
export const OVERLAY_READY_EVENT = "tarvex://overlay-ready";
/** Sent by the host when it starts or stops cutting the window to what its page drew: {cut}. */
export const WINDOW_CUT_EVENT = "host://window-cut";
