import { memo, type MouseEvent } from "react";
import { AlertTriangle, Film, Star } from "lucide-react";
import type { Crosshair } from "../../model/crosshair";
import { classes, CrosshairThumbnail, Tooltip } from "../../ui";
import { isAnimatedCrosshair, refusedPictureText } from "./libraryView";

export interface CrosshairCardProps {
  readonly c: Crosshair;
  readonly active: boolean;
  readonly compact: boolean;
  readonly onActivate: (id: string) => void;
  readonly onEdit: (id: string) => void;
  readonly onFavorite: (id: string) => void;
  readonly onDelete: (id: string) => void;
  readonly onMenu: (event: MouseEvent, c: Crosshair) => void;
}

/** One crosshair of the grid; redrawn only when its crosshair, its light or its size changes. */
export const CrosshairCard = memo(function CrosshairCard({
  c,
  active,
  compact,
  onActivate,
  onEdit,
  onFavorite,
  onDelete,
  onMenu,
}: CrosshairCardProps) {
  const favoriteLabel = c.favorite ? "Remove from favorites" : "Add to favorites";
  const refused = refusedPictureText(c);
  return (
    <div
      role="button"
      tabIndex={0}
      className={classes("card", active && "active")}
      aria-pressed={active}
      aria-label={c.name}
      data-id={c.id}
      onClick={() => onActivate(c.id)}
      onDoubleClick={() => onEdit(c.id)}
      onContextMenu={(event) => onMenu(event, c)}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === "Enter") onActivate(c.id);
        else if (event.key === "Delete") onDelete(c.id);
      }}
    >
      <div className="card-art">
        <CrosshairThumbnail layers={c.layers} adjust={c.adjust} maxZoom={compact ? 2 : 3} cacheKey={c.id} drawAtOnce />
        <Tooltip text={favoriteLabel}>
          <button
            type="button"
            className={classes("card-star", c.favorite && "on")}
            aria-label={favoriteLabel}
            aria-pressed={c.favorite}
            onClick={(event) => {
              event.stopPropagation();
              onFavorite(c.id);
            }}
            onDoubleClick={(event) => event.stopPropagation()}
          >
            <Star aria-hidden size={15} fill={c.favorite ? "currentColor" : "none"} />
          </button>
        </Tooltip>
        {isAnimatedCrosshair(c) && (
          <Tooltip text="Animated">
            <span className="card-badge" aria-label="Animated" role="img">
              <Film aria-hidden size={13} />
            </span>
          </Tooltip>
        )}
        {refused && (
          <Tooltip text={`Picture not shown. ${refused}`}>
            <span className="card-badge refused" aria-label="Picture not shown" role="img">
              <AlertTriangle aria-hidden size={13} />
            </span>
          </Tooltip>
        )}
      </div>
      <Tooltip text={c.name}>
        <div className="card-name">{c.name}</div>
      </Tooltip>
    </div>
  );
});
