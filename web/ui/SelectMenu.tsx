import { useRef, useState } from "react";
import { ChevronDown } from "lucide-react";
import { classes } from "./classes";
import { MenuList } from "./MenuList";
import { Popover } from "./Popover";
import "./choices.css";

export interface SelectOption<T> {
  readonly value: T;
  readonly label: string;
  /** Small text below the label in the list. */
  readonly hint?: string;
  readonly disabled?: boolean;
}

export interface SelectMenuProps<T> {
  readonly value: T;
  readonly options: readonly SelectOption<T>[];
  readonly onChange: (value: T) => void;
  /** The button's width (at least 120 px). */
  readonly width?: number | string;
  readonly disabled?: boolean;
  /** Accessible name of the button. */
  readonly label?: string;
  readonly className?: string;
}

/** A dropdown: a button with the chosen option's label that opens the list of options. */
export function SelectMenu<T>({ value, options, onChange, width, disabled, label, className }: SelectMenuProps<T>) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const chosen = options.find((option) => Object.is(option.value, value));
  const close = () => setOpen(false);
  return (
    <>
      <button
        ref={button}
        type="button"
        className={classes("select", open && "open", className)}
        style={width === undefined ? undefined : { width }}
        disabled={disabled}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={label ? `${label}: ${chosen?.label ?? "Choose…"}` : undefined}
        onClick={() => setOpen(!open)}
      >
        <span className="select-label">{chosen?.label ?? "Choose…"}</span>
        <ChevronDown aria-hidden size={14} className="select-chevron" />
      </button>
      {open && (
        <Popover anchor={button.current} onClose={close} matchWidth>
          <MenuList
            label={label}
            onClose={close}
            entries={options.map((option) => ({
              label: option.label,
              hint: option.hint,
              disabled: option.disabled,
              checked: Object.is(option.value, value),
              onClick: () => onChange(option.value),
            }))}
          />
        </Popover>
      )}
    </>
  );
}
