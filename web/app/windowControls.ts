import { invokeQuiet, isDesktop, listenApp } from "../model/bridge";

/*
 * The main window's own title bar operations. The host applies each to the window that
 * calls it; outside the desktop host they do nothing.
 */

/** Sent by the host after the window's size has changed. */
export const WINDOW_RESIZED_EVENT = "host://window-resized";

function windowOperation(name: string): () => void {
  return () => {
    if (isDesktop) void invokeQuiet(`host.window.${name}`);
  };
}

export const minimizeWindow = windowOperation("minimize");
export const toggleMaximizeWindow = windowOperation("toggle_maximize");
/** Asks the window to close, as its window manager would: the host hides it to the tray or quits. */
export const closeWindow = windowOperation("close");
/** Moves the window with the pressed pointer button until it is released. */
export const startWindowDrag = windowOperation("start_dragging");

/** Whether the window is maximised; false outside the desktop host or when the host cannot say. */
export async function isWindowMaximized(): Promise<boolean> {
  if (!isDesktop) return false;
  return (await invokeQuiet("host.window.is_maximized")) === true;
}

export function onWindowResized(handler: () => void): () => void {
  return listenApp(WINDOW_RESIZED_EVENT, handler);
}
