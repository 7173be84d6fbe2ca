import { useRef, useState } from "react";
import { AlertTriangle, Check, Image, ImagePlus, Trash2 } from "lucide-react";
import { isDesktop } from "../model/bridge";
import { useStore } from "../model/store";
import { settingsStore, type Settings } from "../app/settings";
import { chooseBackdrop, chooseCustomBackdrop, removeCustomBackdrop } from "./backdropChoice";
import { BACKDROPS, backdropStyle, CUSTOM_BACKDROP, refusedBackdropText } from "./backdrops";
import { Button, IconButton } from "./Button";
import { classes } from "./classes";
import { Popover } from "./Popover";
import { Tooltip } from "./Tooltip";
import { selectBackdrop, selectPicture } from "./useBackdropStyle";
import "./backdrops.css";

interface TileProps {
  readonly name: string;
  readonly title: string;
  readonly background: string;
  readonly selected: boolean;
  /** Marked as not shown: the picture is over the limits. */
  readonly refused?: boolean;
  readonly onClick: () => void;
}

function BackdropTile({ name, title, background, selected, refused = false, onClick }: TileProps) {
  return (
    <Tooltip text={title}>
      <button
        type="button"
        className={classes("backdrop-tile", selected && "selected", refused && "refused")}
        style={{ background }}
        aria-label={title}
        aria-pressed={selected}
        onClick={onClick}
      >
        {selected && <Check aria-hidden size={13} className="backdrop-check" />}
        {refused && <AlertTriangle aria-hidden size={14} className="backdrop-refused" />}
        <span className="backdrop-name">{name}</span>
      </button>
    </Tooltip>
  );
}

function BackdropChooser() {
  const backdrop = useStore(settingsStore, selectBackdrop);
  const picture = useStore(settingsStore, selectPicture);
  const refused = refusedBackdropText(picture);
  return (
    <div className="backdrop-chooser">
      <div className="eyebrow">Preview background</div>
      <div className="backdrop-grid">
        {BACKDROPS.map((entry) => (
          <BackdropTile
            key={entry.id}
            name={entry.name}
            title={entry.name}
            background={entry.css}
            selected={backdrop === entry.id}
            onClick={() => chooseBackdrop(entry.id as Settings["backdrop"])}
          />
        ))}
        {picture && (
          <BackdropTile
            name="Yours"
            title={refused ? `Your picture isn't shown. ${refused}` : "Your picture"}
            background={backdropStyle(CUSTOM_BACKDROP, picture)}
            selected={backdrop === CUSTOM_BACKDROP}
            refused={refused !== undefined}
            onClick={() => chooseBackdrop(CUSTOM_BACKDROP)}
          />
        )}
      </div>
      <div className="backdrop-actions">
        <Button small icon={ImagePlus} disabled={!isDesktop} onClick={() => void chooseCustomBackdrop()}>
          {picture ? "Change picture…" : "Use your own picture…"}
        </Button>
        {picture && <IconButton icon={Trash2} title="Remove your picture" onClick={removeCustomBackdrop} />}
      </div>
      <p className="hint backdrop-note">
        A screenshot of your game shows best how the crosshair will look. Only used for previews here.
      </p>
    </div>
  );
}

export interface BackdropButtonProps {
  /** The button's class; the solid icon-button look unless stated. */
  readonly className?: string;
}

/** The "Preview background" button with its chooser of backdrops and the user's own picture. */
export function BackdropButton({ className = "icon-button solid" }: BackdropButtonProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  return (
    <>
      <Tooltip text="Preview background">
        <button
          ref={button}
          type="button"
          className={className}
          aria-label="Preview background"
          aria-haspopup="dialog"
          aria-expanded={open}
          onClick={() => setOpen(!open)}
        >
          <Image aria-hidden size={17} />
        </button>
      </Tooltip>
      {open && (
        <Popover anchor={button.current} align="end" label="Preview background" onClose={() => setOpen(false)}>
          <BackdropChooser />
        </Popover>
      )}
    </>
  );
}
