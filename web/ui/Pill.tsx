import type { ReactNode } from "react";
import { classes } from "./classes";
import { Tooltip } from "./Tooltip";
import "./choices.css";

export interface PillToggleProps {
  readonly on: boolean;
  /** Receives the opposite of `on`. */
  readonly onChange: (on: boolean) => void;
  /** Tooltip. */
  readonly title?: string;
  /** The compact cell look: a full-width 30 px button with a ring that fills when on. */
  readonly cell?: boolean;
  readonly disabled?: boolean;
  readonly className?: string;
  readonly children?: ReactNode;
}

/** A round button that stays pressed. */
export function PillToggle({ on, onChange, title, cell, disabled, className, children }: PillToggleProps) {
  return (
    <Tooltip text={title}>
      <button
        type="button"
        aria-pressed={on}
        disabled={disabled}
        className={classes(cell ? "pill-cell" : "pill", on && "on", className)}
        onClick={() => onChange(!on)}
      >
        {cell && <span className="pill-ring" aria-hidden />}
        {children}
      </button>
    </Tooltip>
  );
}

export interface PillProps {
  readonly children?: ReactNode;
  readonly title?: string;
  /** Lit like a pill toggle that is on. */
  readonly on?: boolean;
  readonly className?: string;
  /** Makes it a button. */
  readonly onClick?: () => void;
}

/** A round label, or a round button when it has `onClick`. */
export function Pill({ children, title, on, className, onClick }: PillProps) {
  const look = classes("pill", on && "on", className);
  return (
    <Tooltip text={title}>
      {onClick ? (
        <button type="button" className={look} onClick={onClick}>
          {children}
        </button>
      ) : (
        <span className={look}>{children}</span>
      )}
    </Tooltip>
  );
}
