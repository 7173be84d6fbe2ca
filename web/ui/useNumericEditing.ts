import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { arrowSteps, snapValue } from "./numeric";

interface Range {
  readonly min: number;
  readonly max: number;
  readonly step: number;
}

/**
 * The editing state shared by the slider and the scrub field: the typed entry, and the
 * two ways a value changes: `set` within a gesture that has announced itself, `act` as a
 * user action of its own (one undo step, none when nothing moves).
 */
export function useNumericEditing<T extends HTMLElement>(
  value: number,
  { min, max, step }: Range,
  onBegin: (() => void) | undefined,
  onChange: (value: number) => void,
) {
  const [typing, setTyping] = useState(false);
  /** The control that takes the focus back when Enter or Escape ends the entry. */
  const control = useRef<T>(null);
  const refocus = useRef(false);
  const latest = useRef(value);
  latest.current = value;

  useEffect(() => {
    if (!typing && refocus.current) {
      refocus.current = false;
      control.current?.focus();
    }
  }, [typing]);

  const set = (next: number) => {
    if (next === latest.current) return;
    latest.current = next;
    onChange(next);
  };
  const act = (next: number) => {
    if (next === latest.current) return;
    onBegin?.();
    set(next);
  };
  /** One step per arrow (ten with Shift), each its own action; Enter opens the typed entry. */
  const stepBy = (steps: number) => act(snapValue(latest.current + steps * step, min, max, step));
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      setTyping(true);
      return;
    }
    const steps = arrowSteps(event.key, event.shiftKey);
    if (steps === 0) return;
    event.preventDefault();
    stepBy(steps);
  };
  return {
    control,
    onKeyDown,
    stepBy,
    typing,
    /** The value as last reported, ahead of the next render. */
    latest,
    set,
    act,
    startTyping: () => setTyping(true),
    /** For the entry's `onDone`. */
    endTyping: (byKey: boolean) => {
      refocus.current = byKey;
      setTyping(false);
    },
  };
}
