import { useRef, useState } from "react";
import { Check, ChevronDown, Search } from "lucide-react";
import type { Crosshair } from "../../model/crosshair";
import { useStore } from "../../model/store";
import { CrosshairThumbnail, Popover } from "../../ui";
import { libraryStore, type LibraryState } from "../../app/library";
import { pickCrosshair, pickerSummary, pickPosition, searchCrosshairs } from "./hotkeyBindings";
import "./crosshairPicker.css";

export interface CrosshairPickerProps {
  readonly selected: readonly string[];
  readonly onChange: (ids: string[]) => void;
  readonly single?: boolean;
  /** What the crosshairs are for; the button's accessible name. */
  readonly label?: string;
}

function PickerThumb({ crosshair }: { readonly crosshair: Crosshair }) {
  return (
    <span className="picker-thumb">
      <CrosshairThumbnail layers={crosshair.layers} adjust={crosshair.adjust} maxZoom={1} cacheKey={crosshair.id} />
    </span>
  );
}

const selectCrosshairs = (state: LibraryState) => state.crosshairs;

/** A chooser of one or several library crosshairs, with a searchable list. */
export function CrosshairPicker({ selected, onChange, single = false, label }: CrosshairPickerProps) {
  const crosshairs = useStore(libraryStore, selectCrosshairs);
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const button = useRef<HTMLButtonElement>(null);
  const summary = pickerSummary(selected, crosshairs);
  const found = open ? searchCrosshairs(crosshairs, search) : [];

  const pick = (id: string) => {
    onChange(pickCrosshair(selected, id, single));
    if (single) setOpen(false);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className="crosshair-picker"
        aria-label={label ? `${label}: ${summary.label}` : undefined}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        {summary.shown.map((crosshair) => (
          <PickerThumb key={crosshair.id} crosshair={crosshair} />
        ))}
        {summary.more > 0 && <span className="picker-more">+{summary.more}</span>}
        <span className="picker-label">{summary.label}</span>
        <ChevronDown aria-hidden size={14} />
      </button>
      {open && (
        <Popover anchor={button.current} onClose={() => setOpen(false)} label={label ?? "Choose crosshairs"}>
          <div className="picker-list" style={{ width: button.current?.offsetWidth }}>
            <label className="picker-search">
              <Search aria-hidden size={14} />
              <input
                autoFocus
                placeholder="Search"
                aria-label="Search crosshairs"
                value={search}
                onChange={(event) => setSearch(event.target.value)}
              />
            </label>
            {found.length === 0 && (
              <p className="picker-empty">
                {crosshairs.length === 0 ? "Your library has no crosshairs yet." : "No crosshair matches your search."}
              </p>
            )}
            <ul role="listbox" aria-multiselectable={!single} aria-label="Crosshairs">
              {found.map((crosshair) => {
                const position = pickPosition(selected, crosshair.id);
                return (
                  <li
                    key={crosshair.id}
                    role="option"
                    aria-selected={position > 0}
                    className={position > 0 ? "picker-entry chosen" : "picker-entry"}
                    tabIndex={0}
                    onClick={() => pick(crosshair.id)}
                    onKeyDown={(event) => {
                      if (event.key !== "Enter" && event.key !== " ") return;
                      event.preventDefault();
                      pick(crosshair.id);
                    }}
                  >
                    <PickerThumb crosshair={crosshair} />
                    <span className="picker-name">{crosshair.name}</span>
                    {position > 0 &&
                      (single ? (
                        <Check aria-hidden size={14} className="picker-mark" />
                      ) : (
                        <span className="picker-mark picker-number">{position}</span>
                      ))}
                  </li>
                );
              })}
            </ul>
          </div>
        </Popover>
      )}
    </>
  );
}
