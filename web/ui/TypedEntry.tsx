import { useEffect, useRef } from "react";
import { KEEPS_ESCAPE_ATTRIBUTE } from "./layers";

export interface TypedEntryProps {
  /** The text it starts with. */
  readonly initial: string;
  readonly label: string;
  readonly className?: string;
  /** Selects the whole text when it appears. */
  readonly selectAll?: boolean;
  /** The text when the entry is left or Enter is pressed (not after Escape). */
  readonly onCommit: (text: string) => void;
  /** The entry is done; `byKey` when Enter or Escape ended it (the control takes the focus back). */
  readonly onDone: (byKey: boolean) => void;
}

/**
 * The text input a numeric control shows while a number is typed. Leaving it or Enter
 * commits; Escape discards the text, and the blur that follows applies nothing.
 */
export function TypedEntry({ initial, label, className, selectAll, onCommit, onDone }: TypedEntryProps) {
  const input = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useEffect(() => {
    input.current?.focus();
    if (selectAll) input.current?.select();
  }, [selectAll]);

  const finish = (apply: boolean, byKey: boolean) => {
    if (finished.current) return;
    finished.current = true;
    if (apply) onCommit(input.current?.value ?? "");
    onDone(byKey);
  };
  return (
    <input
      ref={input}
      className={className}
      aria-label={label}
      defaultValue={initial}
      spellCheck={false}
      {...{ [KEEPS_ESCAPE_ATTRIBUTE]: "" }}
      onBlur={() => finish(true, false)}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          finish(true, true);
        } else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          finish(false, true);
        }
      }}
    />
  );
}
