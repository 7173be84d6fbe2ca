import { classes } from "./classes";
import "./choices.css";

export interface SegmentOption<T> {
  readonly value: T;
  readonly label: string;
  readonly disabled?: boolean;
}

export interface SegmentedControlProps<T> {
  readonly value: T;
  readonly options: readonly SegmentOption<T>[];
  readonly onChange: (value: T) => void;
  /** Disables every button. */
  readonly disabled?: boolean;
  /** The group's accessible name. */
  readonly label?: string;
  readonly className?: string;
}

/** A row of exclusive buttons; the one equal to `value` is raised. */
export function SegmentedControl<T>({
  value,
  options,
  onChange,
  disabled,
  label,
  className,
}: SegmentedControlProps<T>) {
  return (
    <div role="group" aria-label={label} className={classes("segmented", className)}>
      {options.map((option) => {
        const selected = Object.is(option.value, value);
        return (
          <button
            key={String(option.value)}
            type="button"
            aria-pressed={selected}
            disabled={disabled || option.disabled}
            className={classes("segment", selected && "selected")}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
