import { forwardRef, useEffect, useImperativeHandle, useLayoutEffect, useRef, useState } from "react";
import { Pipette } from "lucide-react";
import { readColor } from "../model/valueRules";
import { IconButton } from "./Button";
import { classes } from "./classes";
import { addRecentColor, COLOR_SWATCHES, hexDigits, hexEntry, readRecentColors } from "./colors";
import { Popover, type PopoverCloseReason } from "./Popover";
import { Tooltip } from "./Tooltip";
import "./fields.css";

export interface ColorFieldProps {
  /** "#rrggbb". */
  readonly value: string;
  readonly onChange: (color: string) => void;
  readonly onBegin?: () => void;
  /** Only a larger chip, no hex text. */
  readonly compact?: boolean;
  /** What the colour is for; part of the accessible name ("Color" unless stated). */
  readonly label?: string;
  readonly className?: string;
}

/** The screen eyedropper, where the webview offers one. */
interface EyeDropperApi {
  open(): Promise<{ sRGBHex: string }>;
}
type EyeDropperClass = new () => EyeDropperApi;

function eyeDropper(): EyeDropperClass | undefined {
  const candidate = (window as unknown as { EyeDropper?: unknown }).EyeDropper;
  return typeof candidate === "function" ? (candidate as EyeDropperClass) : undefined;
}

interface PanelHandle {
  /** Applies a pending hex entry; returns the colour it set, if any. */
  commit(): string | undefined;
  /** Drops a pending hex entry. */
  discard(): void;
}

interface PanelProps {
  readonly value: string;
  readonly onChange: (color: string) => void;
  readonly onBegin?: () => void;
  /** Set while the system colour picker or the eyedropper is open. */
  readonly picking: { current: boolean };
}

const ColorPanel = forwardRef<PanelHandle, PanelProps>(function ColorPanel(
  { value, onChange, onBegin, picking },
  ref,
) {
  // Read once per opening, so swatches do not move while the user picks among them.
  const [recent] = useState(readRecentColors);
  const [draft, setDraft] = useState(() => hexDigits(value));
  const settled = useRef(false);
  const hexField = useRef<HTMLInputElement>(null);
  // Set when the entry takes the focus: the first click in it keeps the whole code selected,
  // so a code typed next replaces the shown one instead of running into the six-character
  // limit behind it, however the entry was reached.
  const selectOnClick = useRef(false);
  // The colour's code as the field last showed it: text that differs from it was typed.
  const shown = useRef(draft);
  // Before the frame is painted, so that the field changes with the rest of the window.
  useLayoutEffect(() => {
    const digits = hexDigits(value);
    const before = shown.current;
    if (digits === before) return;
    shown.current = digits;
    const field = hexField.current;
    if (field === null || field !== document.activeElement) return setDraft(digits);
    // The user's typing stays; an untouched field follows a colour picked elsewhere.
    const untouched = () => field.value.toUpperCase() === before;
    if (!untouched()) return;
    if (!canRetype()) return setDraft(digits);
    // Typed in once this render is done: React would undo a field's input event inside it.
    queueMicrotask(() => {
      if (untouched() && !retype(field, digits)) setDraft(digits);
    });
  }, [value]);

  const set = (color: string) => {
    onBegin?.();
    onChange(color);
  };
  const applyDraft = (): string | undefined => {
    if (settled.current) return undefined;
    const color = hexEntry(draft);
    if (color === undefined || color === value.toLowerCase()) {
      setDraft(hexDigits(value));
      return undefined;
    }
    set(color);
    return color;
  };
  useImperativeHandle(ref, () => ({
    commit() {
      const color = applyDraft();
      settled.current = true;
      return color;
    },
    discard() {
      settled.current = true;
    },
  }));

  const Dropper = eyeDropper();
  const swatches = (colors: readonly string[]) => (
    <div className="swatches">
      {colors.map((color) => {
        const selected = color.toLowerCase() === value.toLowerCase();
        return (
          <Tooltip key={color} text={`#${hexDigits(color)}`}>
            <button
              type="button"
              className={classes("swatch", selected && "selected")}
              style={{ background: color }}
              aria-label={`#${hexDigits(color)}`}
              aria-pressed={selected}
              onClick={() => set(color.toLowerCase())}
            />
          </Tooltip>
        );
      })}
    </div>
  );

  return (
    <div className="color-panel">
      {recent.length > 0 && (
        <>
          <div className="eyebrow">Recent</div>
          {swatches(recent)}
          <div className="eyebrow">Colors</div>
        </>
      )}
      {swatches(COLOR_SWATCHES)}
      <div className="color-row">
        <Tooltip text="Pick a color">
          <input
            type="color"
            className="color-system"
            aria-label="Pick a color"
            value={value}
            onClick={() => {
              picking.current = true;
              onBegin?.();
            }}
            onChange={(event) => onChange(event.target.value.toLowerCase())}
          />
        </Tooltip>
        <span className="color-hash" aria-hidden>
          #
        </span>
        <input
          ref={hexField}
          className="color-hex-input"
          aria-label="Hex color"
          maxLength={6}
          spellCheck={false}
          // The popover opens ready for a typed code: the first keystroke replaces the shown one.
          autoFocus
          onFocus={(event) => {
            selectOnClick.current = true;
            event.currentTarget.select();
          }}
          onMouseUp={(event) => {
            const field = event.currentTarget;
            const { selectionStart: start, selectionEnd: end } = field;
            // A drag that selected part of the code keeps that selection. A press on a
            // selection would drop it as the button comes up, after this.
            if (selectOnClick.current && (start === end || (start === 0 && end === field.value.length))) {
              event.preventDefault();
              field.select();
            }
            selectOnClick.current = false;
          }}
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onBlur={applyDraft}
          onKeyDown={(event) => {
            selectOnClick.current = false;
            if (event.key === "Enter") applyDraft();
          }}
        />
        {Dropper && (
          <IconButton
            icon={Pipette}
            title="Pick a color from the screen"
            tiny
            onClick={async () => {
              picking.current = true;
              try {
                const picked = readColor((await new Dropper().open()).sRGBHex, undefined);
                if (picked !== undefined) set(picked);
              } catch {
                // A cancelled or failed pick changes nothing.
              } finally {
                picking.current = false;
              }
            }}
          />
        )}
      </div>
    </div>
  );
});

const canRetype = () => typeof document.execCommand === "function";

/**
 * Replaces the text of a focused field as typing would, keeping a whole selection whole;
 * false where the editing command did not take. WebKitGTK repaints the whole window when
 * a script sets a focused field's value, and only the field for typed text.
 */
function retype(field: HTMLInputElement, text: string): boolean {
  const whole = field.selectionStart === 0 && field.selectionEnd === field.value.length;
  field.select();
  const typed = document.execCommand("insertText", false, text);
  if (whole) field.select();
  return typed && field.value === text;
}

/**
 * A colour: a button with the hex code and a chip that opens the palette, recent colours,
 * the system picker, a hex entry and (where offered) the screen eyedropper. Closing the
 * popover any way but by the field's own button remembers the colour as recent.
 */
export function ColorField({ value, onChange, onBegin, compact, label = "Color", className }: ColorFieldProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<PanelHandle>(null);
  const picking = useRef(false);
  const latest = useRef(value);
  latest.current = value;

  useEffect(() => {
    if (!open) return;
    // Back from the system colour picker: the window has the focus again.
    const back = () => {
      picking.current = false;
    };
    window.addEventListener("focus", back);
    return () => {
      window.removeEventListener("focus", back);
      picking.current = false;
    };
  }, [open]);

  const close = (reason: PopoverCloseReason) => {
    let color = latest.current;
    if (reason === "escape") panel.current?.discard();
    else color = panel.current?.commit() ?? color;
    addRecentColor(color);
    setOpen(false);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className={classes("color-field", compact && "compact", open && "open", className)}
        aria-label={`${label}: #${hexDigits(value)}`}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => {
          panel.current?.discard();
          setOpen(!open);
        }}
      >
        {!compact && <span className="color-hex">{hexDigits(value)}</span>}
        <span className="color-chip" style={{ background: value }} />
      </button>
      {open && (
        <Popover
          anchor={button.current}
          align="end"
          label={label}
          className="color-popover"
          onClose={close}
          keepOpenOnBlur={() => picking.current}
        >
          <ColorPanel ref={panel} value={value} onChange={onChange} onBegin={onBegin} picking={picking} />
        </Popover>
      )}
    </>
  );
}
