import type { ReactNode } from "react";
import type { LucideIcon } from "lucide-react";
import { classes } from "./classes";
import "./rows.css";

export interface SettingsRowProps {
  readonly icon?: LucideIcon;
  readonly title: ReactNode;
  /** A description below the title. */
  readonly desc?: ReactNode;
  /** The controls, drawn at the right. */
  readonly children?: ReactNode;
  /** Extra class; "sub" indents the row as a sub-row on panel-2. */
  readonly className?: string;
  /** The guided tour's name for this row. */
  readonly tour?: string;
}

/** One row of a settings list. */
export function SettingsRow({ icon: Icon, title, desc, children, className, tour }: SettingsRowProps) {
  return (
    <div className={classes("settings-row", className)} data-tour={tour}>
      {Icon && (
        <span className="settings-row-icon" aria-hidden>
          <Icon size={17} />
        </span>
      )}
      <div className="settings-row-text">
        <div className="settings-row-title">{title}</div>
        {desc && <div className="settings-row-desc">{desc}</div>}
      </div>
      {children !== undefined && <div className="settings-row-control">{children}</div>}
    </div>
  );
}

/** The bordered panel that holds settings rows, divided by lines. */
export function SettingsList({ children, className }: { readonly children?: ReactNode; readonly className?: string }) {
  return <div className={classes("settings-list", className)}>{children}</div>;
}
