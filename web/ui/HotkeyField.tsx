import { useEffect, useRef, useState } from "react";
import {
  encodeHotkey,
  eventModifiers,
  hotkeyLabel,
  keyCodeToVk,
  mouseButtonToVk,
  type HotkeyCode,
} from "../model/hotkeys";
import { classes } from "./classes";
import { claimHotkeyPause } from "./hotkeyPause";
import "./fields.css";

export interface HotkeyFieldProps {
  readonly value: HotkeyCode;
  readonly onChange: (code: HotkeyCode) => void;
  readonly disabled?: boolean;
  /** Mouse buttons can be bound (true unless stated). */
  readonly allowMouse?: boolean;
  /** Modifiers alone can be bound, by pressing and releasing them (the move-mode key). */
  readonly allowModsOnly?: boolean;
  /** What the key is for; part of the accessible name. */
  readonly label?: string;
  readonly className?: string;
}

const MODIFIER_BITS: Readonly<Record<string, number>> = {
  ControlLeft: 1,
  ControlRight: 1,
  ShiftLeft: 2,
  ShiftRight: 2,
  AltLeft: 4,
  AltRight: 4,
  MetaLeft: 8,
  MetaRight: 8,
  OSLeft: 8,
  OSRight: 8,
};

function modifierBit(code: string): number {
  return Object.hasOwn(MODIFIER_BITS, code) ? MODIFIER_BITS[code]! : 0;
}

/**
 * A key binding. Clicking it listens for the next key, combination or mouse button;
 * Escape keeps the old binding, Backspace or Delete clears it. While it listens the
 * global hotkeys are paused and every key press goes to it alone.
 */
export function HotkeyField({
  value,
  onChange,
  disabled,
  allowMouse = true,
  allowModsOnly = false,
  label,
  className,
}: HotkeyFieldProps) {
  const [listening, setListening] = useState(false);
  const [held, setHeld] = useState(0);
  const field = useRef<HTMLButtonElement>(null);
  const report = useRef(onChange);
  report.current = onChange;
  // The click that follows a mouse button bound by pressing inside the field must not start listening again.
  const swallowClick = useRef(false);

  useEffect(() => {
    if (!listening) return;
    const release = claimHotkeyPause();
    let heldMods = 0;
    let peak = 0;
    const finish = (code?: HotkeyCode) => {
      setListening(false);
      setHeld(0);
      if (code !== undefined) report.current(code);
    };
    const swallow = (event: Event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      swallow(event);
      if (event.repeat) return;
      if (event.key === "Escape") return finish();
      const mods = eventModifiers(event);
      if ((event.key === "Backspace" || event.key === "Delete") && mods === 0) return finish(0);
      const bit = modifierBit(event.code);
      if (bit) {
        heldMods |= bit;
        peak |= bit;
        setHeld(heldMods);
        return;
      }
      const vk = keyCodeToVk(event);
      if (vk) finish(encodeHotkey(vk, mods));
    };
    const onKeyUp = (event: KeyboardEvent) => {
      swallow(event);
      const bit = modifierBit(event.code);
      if (!bit) return;
      heldMods &= ~bit;
      setHeld(heldMods);
      if (heldMods !== 0) return;
      const had = peak;
      peak = 0;
      if (had && allowModsOnly) finish(encodeHotkey(0, had));
    };
    const onMouseDown = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !field.current?.contains(event.target)) return finish();
      event.preventDefault();
      event.stopPropagation();
      if (!allowMouse) return;
      const vk = mouseButtonToVk(event.button);
      if (!vk) return;
      swallowClick.current = event.button === 0;
      finish(encodeHotkey(vk, eventModifiers(event)));
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    window.addEventListener("mousedown", onMouseDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
      window.removeEventListener("mousedown", onMouseDown, true);
      release();
    };
  }, [listening, allowMouse, allowModsOnly]);

  useEffect(() => {
    if (disabled) setListening(false);
  }, [disabled]);

  let content;
  if (listening) {
    const prompt = allowMouse ? "Press keys or a mouse button…" : "Press a key or combination…";
    content = <span className="hotkey-prompt">{held ? `${hotkeyLabel(encodeHotkey(0, held))} + …` : prompt}</span>;
  } else if (value) {
    content = hotkeyLabel(value)
      .split(" + ")
      .map((part, index) => (
        <kbd key={index} className="keycap">
          {part}
        </kbd>
      ));
  } else {
    content = <span className="keycap unset">Not set</span>;
  }
  const shown = listening ? "listening" : hotkeyLabel(value);

  return (
    <button
      ref={field}
      type="button"
      disabled={disabled}
      aria-label={label ? `${label}: ${shown}` : undefined}
      className={classes("hotkey-field", listening && "listening", className)}
      onPointerDown={() => {
        if (!listening) swallowClick.current = false;
      }}
      onClick={() => {
        if (swallowClick.current) {
          swallowClick.current = false;
          return;
        }
        if (!disabled) setListening(true);
      }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {content}
    </button>
  );
}
