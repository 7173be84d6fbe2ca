import { useEffect, useRef, type KeyboardEvent } from "react";
import type { LucideIcon } from "lucide-react";
import { Check } from "lucide-react";
import { classes } from "./classes";
import "./layers.css";

export interface MenuItem {
  readonly label: string;
  readonly icon?: LucideIcon;
  /** Small text below the label. */
  readonly hint?: string;
  /** Drawn in the error colour (delete, remove). */
  readonly danger?: boolean;
  readonly disabled?: boolean;
  /** Makes the item one of a choice: a check mark when true, and the accent colour. */
  readonly checked?: boolean;
  readonly onClick?: () => void;
}

export interface MenuSeparator {
  readonly separator: true;
}

export type MenuEntry = MenuItem | MenuSeparator;

export interface MenuListProps {
  readonly entries: readonly MenuEntry[];
  /** Called before an item's action runs, and on Tab. */
  readonly onClose: () => void;
  /** The menu's accessible name. */
  readonly label?: string;
}

function isSeparator(entry: MenuEntry): entry is MenuSeparator {
  return "separator" in entry && entry.separator;
}

const ITEM = "[data-menu-item]:not(:disabled)";

/**
 * A menu's entries, usually inside a `Popover`. The arrow keys, Home and End move between
 * items; Enter or a click closes the menu and then runs the item's action. It takes the
 * focus when it appears (the checked item, else the first).
 */
export function MenuList({ entries, onClose, label }: MenuListProps) {
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const items = list.current?.querySelectorAll<HTMLElement>(ITEM);
    const checked = list.current?.querySelector<HTMLElement>(`${ITEM}[aria-checked=true]`);
    (checked ?? items?.[0])?.focus({ preventScroll: true });
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Tab") {
      onClose();
      return;
    }
    const items = Array.from(list.current?.querySelectorAll<HTMLElement>(ITEM) ?? []);
    if (items.length === 0) return;
    const current = items.indexOf(document.activeElement as HTMLElement);
    const last = items.length - 1;
    const next: Record<string, number> = {
      ArrowDown: current < 0 || current === last ? 0 : current + 1,
      ArrowUp: current <= 0 ? last : current - 1,
      Home: 0,
      End: last,
    };
    const target = next[event.key];
    if (target === undefined) return;
    event.preventDefault();
    items[target]?.focus();
  };

  return (
    <div ref={list} role="menu" aria-label={label} className="menu" onKeyDown={onKeyDown}>
      {entries.map((entry, index) => {
        if (isSeparator(entry)) return <div key={index} role="separator" className="menu-separator" />;
        const Icon = entry.checked ? Check : entry.icon;
        return (
          <button
            key={index}
            type="button"
            data-menu-item
            tabIndex={-1}
            role={entry.checked === undefined ? "menuitem" : "menuitemradio"}
            aria-checked={entry.checked}
            disabled={entry.disabled}
            className={classes("menu-item", entry.danger && "danger", entry.checked && "checked")}
            onClick={() => {
              onClose();
              entry.onClick?.();
            }}
          >
            <span className="menu-icon">{Icon && <Icon aria-hidden size={14} />}</span>
            <span className="menu-text">
              <span className="menu-label">{entry.label}</span>
              {entry.hint && <span className="menu-hint">{entry.hint}</span>}
            </span>
          </button>
        );
      })}
    </div>
  );
}
