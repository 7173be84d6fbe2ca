import { classes } from "./classes";
import { Tooltip } from "./Tooltip";
import "./choices.css";

export interface ToggleSwitchProps {
  readonly checked: boolean;
  /** Receives the opposite of `checked`. */
  readonly onChange: (checked: boolean) => void;
  readonly disabled?: boolean;
  /** Accessible name (the switch shows no text). */
  readonly label?: string;
  /** Tooltip; the label unless stated. */
  readonly title?: string;
  readonly className?: string;
}

/** An on/off switch. */
export function ToggleSwitch({ checked, onChange, disabled, label, title = label, className }: ToggleSwitchProps) {
  return (
    <Tooltip text={title}>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        disabled={disabled}
        className={classes("switch", checked && "on", className)}
        onClick={() => onChange(!checked)}
      >
        <span className="switch-knob" />
      </button>
    </Tooltip>
  );
}
