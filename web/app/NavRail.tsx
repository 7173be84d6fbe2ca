import { MessageSquare, Settings as SettingsIcon, type LucideIcon } from "lucide-react";
import { Tooltip } from "../ui/Tooltip";
import { NAV_PAGES, railPage, type Page } from "./navigation";

interface RailButtonProps {
  readonly label: string;
  readonly icon: LucideIcon;
  readonly selected: boolean;
  readonly onClick: () => void;
  /** Tooltip when it says more than the label. */
  readonly tooltip?: string;
  readonly badge?: string;
}

function RailButton({ label, icon: Icon, selected, onClick, tooltip, badge }: RailButtonProps) {
  // Beside the rail, where it covers no other rail button.
  return (
    <Tooltip text={tooltip ?? label} side="right">
      <button
        type="button"
        className={selected ? "rail-button selected" : "rail-button"}
        aria-label={label}
        aria-current={selected ? "page" : undefined}
        onClick={onClick}
      >
        <span className="rail-icon">
          <Icon aria-hidden size={18} />
          {badge && <span className="rail-badge" role="img" aria-label={badge} />}
        </span>
        <span className="rail-label" aria-hidden>
          {label}
        </span>
      </button>
    </Tooltip>
  );
}

export interface NavRailProps {
  readonly page: Page;
  readonly onNavigate: (page: Page) => void;
  /** The feedback service has a reply the user has not seen. */
  readonly unread: boolean;
}

/** The column of page buttons at the window's left edge. */
export function NavRail({ page, onNavigate, unread }: NavRailProps) {
  const lit = railPage(page);
  return (
    <nav className="nav-rail" aria-label="Pages">
      {NAV_PAGES.map((entry) => (
        <RailButton
          key={entry.page}
          label={entry.label}
          icon={entry.icon}
          selected={lit === entry.page}
          onClick={() => onNavigate(entry.page)}
        />
      ))}
      <div className="rail-gap" />
      <RailButton
        label="Feedback"
        icon={MessageSquare}
        selected={lit === "feedback"}
        onClick={() => onNavigate("feedback")}
        tooltip={unread ? "Feedback: you have a reply" : undefined}
        badge={unread ? "New reply" : undefined}
      />
      <RailButton
        label="Settings"
        icon={SettingsIcon}
        selected={lit === "settings"}
        onClick={() => onNavigate("settings")}
      />
    </nav>
  );
}
