import type { Crosshair } from "../model/crosshair";
import type { HotkeyCode } from "../model/hotkeys";
import { hudKeyBindings } from "../model/hud";
import { readChoice, readNumber, type NumberRange } from "../model/valueRules";
import { AIM_MODES, type ActivePayload } from "../overlay/activePayload";
import { effectiveCrosshair } from "./foreground";
import { libraryStore } from "./library";
import { settingsStore, type Settings } from "./settings";

/** The global bindings the native hotkey poller evaluates. */
export interface OverlayHotkeys {
  readonly toggle: HotkeyCode;
  readonly moveMode: HotkeyCode;
  readonly fire: HotkeyCode;
  readonly aim: HotkeyCode;
  readonly aimToggle: boolean;
  readonly arcade: HotkeyCode;
  readonly nextPosition: HotkeyCode;
  /** Heads-up item keys; the poller reports a press by its index here. */
  readonly hud: readonly HotkeyCode[];
  /** Crosshair switch keys; reported by index as well. */
  readonly switches: readonly HotkeyCode[];
}

/** What the native side needs for visibility, placement and hotkeys. */
export interface OverlayConfig {
  readonly enabled: boolean;
  readonly hasCrosshair: boolean;
  readonly monitor: number;
  readonly center: string;
  readonly offsetX: number;
  readonly offsetY: number;
  readonly filterMode: string;
  readonly filter: readonly string[];
  readonly hideFromCapture: boolean;
  readonly fullscreenOnly: boolean;
  readonly hideWithCursor: boolean;
  readonly hotkeys: OverlayHotkeys;
}

/*
 * The native reader refuses the whole configuration over one value of the wrong JSON
 * type (a fraction, null, a number out of range), and the overlay would then keep the
 * previous state for good. Every value is therefore forced into the form it accepts.
 */

const INT32: NumberRange = { min: -0x80000000, max: 0x7fffffff, round: true };
const MAX_CODE = 0xffffffff;

/** A signed 32-bit integer, rounded and clamped; anything but a finite number gives the fallback. */
export function int32(value: unknown, fallback: number): number {
  return typeof value === "number" ? readNumber(value, fallback, INT32) : fallback;
}

/**
 * A hotkey code as the poller takes it. Anything that is not a whole code is unbound
 * (0) rather than dropped, so the positions in the `hud` and `switches` lists keep
 * meaning the same bindings as the page's own lists.
 */
export function hotkeyCode(value: unknown): HotkeyCode {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= MAX_CODE
    ? value
    : 0;
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function crosshairById(id: string | null): Crosshair | null {
  if (id === null) return null;
  return libraryStore.get().crosshairs.find((crosshair) => crosshair.id === id) ?? null;
}

/** The payload the overlay page draws, from the stores as they are now. */
export function buildActivePayload(): ActivePayload {
  const { hotkeys, hud } = settingsStore.get();
  const aimMode = readChoice(hotkeys.aimMode, AIM_MODES, "none");
  return {
    crosshair: effectiveCrosshair(),
    aimMode,
    aimCrosshair: aimMode === "switch" ? crosshairById(hotkeys.aimSwitchTo) : null,
    hud: hud.filter((item) => item.enabled),
  };
}

function overlayHotkeys(settings: Settings): OverlayHotkeys {
  const { hotkeys } = settings;
  return {
    toggle: hotkeyCode(hotkeys.toggle),
    moveMode: hotkeyCode(hotkeys.moveMode),
    fire: hotkeyCode(hotkeys.fire),
    aim: hotkeyCode(hotkeys.aim),
    aimToggle: hotkeys.aimToggle === true,
    arcade: hotkeyCode(hotkeys.arcade),
    nextPosition: hotkeyCode(hotkeys.nextPosition),
    hud: hudKeyBindings(settings.hud).map((binding) => hotkeyCode(binding.vk)),
    switches: hotkeys.switches.map((binding) => hotkeyCode(binding.vk)),
  };
}

/** The configuration for `overlay_configure`, from the stores as they are now. */
export function buildOverlayConfig(): OverlayConfig {
  const settings = settingsStore.get();
  const crosshair = effectiveCrosshair();
  return {
    enabled: settings.overlayEnabled === true,
    hasCrosshair: crosshair !== null,
    monitor: int32(settings.monitor, -1),
    center: text(settings.center, "screen"),
    offsetX: int32(crosshair?.adjust.offsetX, 0),
    offsetY: int32(crosshair?.adjust.offsetY, 0),
    filterMode: text(settings.filterMode, "blacklist"),
    filter: settings.filter
      .filter((name): name is string => typeof name === "string")
      .map((name) => name.toLowerCase()),
    hideFromCapture: settings.hideFromCapture === true,
    fullscreenOnly: settings.fullscreenOnly === true,
    hideWithCursor: settings.hideWithCursor === true,
    hotkeys: overlayHotkeys(settings),
  };
}
