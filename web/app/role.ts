import { isArcadeWindow, isOverlayWindow } from "../model/bridge";

export type WindowRole = "main" | "overlay" | "arcade";

/** The overlay wins when a query names both, so the click-through window never shows the arcade. */
export function roleOf(overlay: boolean, arcade: boolean): WindowRole {
  if (overlay) return "overlay";
  return arcade ? "arcade" : "main";
}

/** This page's role, fixed at load. */
export const windowRole: WindowRole = roleOf(isOverlayWindow, isArcadeWindow);

export const BODY_CLASS: Readonly<Record<WindowRole, string>> = {
  main: "main-window",
  overlay: "overlay-window",
  arcade: "arcade-window",
};
