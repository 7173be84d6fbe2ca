import { memo, useRef } from "react";
import type { Crosshair } from "../../model/crosshair";
import { classes } from "../../ui";
import { useCardWindow } from "./cardWindow";
import { CrosshairCard, type CrosshairCardProps } from "./CrosshairCard";

export interface CardGridProps
  extends Pick<CrosshairCardProps, "onActivate" | "onEdit" | "onFavorite" | "onDelete" | "onMenu"> {
  /** The crosshairs the grid shows, in order. */
  readonly shown: readonly Crosshair[];
  readonly activeId: string | null;
  readonly compact: boolean;
  /** Said in the grid when it shows none. */
  readonly emptyText: string;
}

/**
 * The library's cards, only those near view in the page. A scroll that brings other cards
 * into view renders the grid alone, not the page around it.
 */
export const CardGrid = memo(function CardGrid({
  shown,
  activeId,
  compact,
  emptyText,
  ...cardActions
}: CardGridProps) {
  const grid = useRef<HTMLDivElement>(null);
  const inView = useCardWindow(grid, shown.length, compact);
  return (
    <div className={classes("card-grid", compact && "compact")} data-tour="grid" ref={grid}>
      {shown.length === 0 && <p className="empty-state">{emptyText}</p>}
      {inView.before > 0 && <div className="card-spacer" style={{ height: inView.before }} aria-hidden />}
      {shown.slice(inView.start, inView.end).map((c) => (
        <CrosshairCard
          key={c.id}
          c={c}
          active={c.id === activeId}
          compact={compact}
          {...cardActions}
        />
      ))}
      {inView.after > 0 && <div className="card-spacer" style={{ height: inView.after }} aria-hidden />}
    </div>
  );
});
