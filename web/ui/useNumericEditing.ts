import { useEffect, useRef, useState } from "react";

/**
 * The editing state shared by the slider and the scrub field: the typed entry, and the
 * two ways a value changes: `set` within a gesture that has announced itself, `act` as a
 * user action of its own (one undo step, none when nothing moves).
 */
export function useNumericEditing<T extends HTMLElement>(
  value: number,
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
  return {
    control,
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
