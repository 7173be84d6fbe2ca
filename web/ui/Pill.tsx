import type { ReactNode } from "react";
import { classes } from "./classes";
import "./choices.css";

export interface PillToggleProps {
  readonly on: boolean;
  /** Receives the opposite of `on`. */
  readonly onChange: (on: boolean) => void;
  /** Tooltip (and accessible name when the content is only an icon). */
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
    <button
      type="button"
      aria-pressed={on}
      title={title}
      disabled={disabled}
      className={classes(cell ? "pill-cell" : "pill", on && "on", className)}
      onClick={() => onChange(!on)}
    >
      {cell && <span className="pill-ring" aria-hidden />}
      {children}
    </button>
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
  return onClick ? (
    <button type="button" title={title} className={look} onClick={onClick}>
      {children}
    </button>
  ) : (
    <span title={title} className={look}>
      {children}
    </span>
  );
}
