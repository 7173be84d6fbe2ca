import { useRef } from "react";
import { classes } from "./classes";
import {
  fillFraction,
  parseScrubEntry,
  scrubbedValue,
  shownValue,
  snapValue,
  type NumericProps,
} from "./numeric";
import { Tooltip } from "./Tooltip";
import { TypedEntry } from "./TypedEntry";
import { useNumericEditing } from "./useNumericEditing";
import "./fields.css";

export interface ScrubFieldProps extends NumericProps {
  readonly label: string;
  /** The default value: right-click resets to it, and a changed value is marked. */
  readonly def?: number;
  /** A first line for the tooltip. */
  readonly hint?: string;
  readonly className?: string;
}

/** Below this many pixels of travel a press is still a click (which types a number). */
const DRAG_THRESHOLD_PX = 3;
const CHANGED_EPSILON = 0.000001;

interface Press {
  readonly x: number;
  readonly start: number;
  moved: boolean;
}

/** The tooltip: the hint, how to use the field, and the reset when there is a default. */
export function scrubTooltip(hint: string | undefined, def: string | undefined): string {
  const reset = def === undefined ? "" : ` · right-click to reset (${def})`;
  return `${hint ? `${hint}\n` : ""}Drag sideways to change · click to type${reset}`;
}

/**
 * A compact number: drag sideways to change it, click to type, arrows to step,
 * right-click to reset to the default.
 */
export function ScrubField(props: ScrubFieldProps) {
  const { value, min, max, step = 1, unit = "", display = 1, onBegin, onChange, label, def, hint, className } =
    props;
  const { control: field, typing, latest, set, act, onKeyDown, startTyping, endTyping } =
    useNumericEditing<HTMLDivElement>(value, { min, max, step }, onBegin, onChange);
  const press = useRef<Press | null>(null);
  const changed = def !== undefined && Math.abs(value - def) > CHANGED_EPSILON;
  const number = shownValue(value, step, display);
  const defText = def === undefined ? undefined : `${shownValue(def, step, display)}${unit}`;

  return (
    <Tooltip text={scrubTooltip(hint, defText)}>
      <div
        ref={field}
        role="spinbutton"
        tabIndex={0}
        aria-label={label}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={value}
        aria-valuetext={`${number}${unit}`}
        className={classes("scrub", changed && "changed", typing && "typing", className)}
        onPointerDown={(event) => {
          if (typing || event.button !== 0) return;
          event.currentTarget.setPointerCapture?.(event.pointerId);
          press.current = { x: event.clientX, start: latest.current, moved: false };
        }}
        onPointerMove={(event) => {
          const current = press.current;
          if (!current) return;
          const dx = event.clientX - current.x;
          if (!current.moved) {
            if (Math.abs(dx) < DRAG_THRESHOLD_PX) return;
            current.moved = true;
            onBegin?.();
          }
          set(scrubbedValue(current.start, dx, event.shiftKey, min, max, step));
        }}
        onPointerUp={() => {
          const current = press.current;
          press.current = null;
          if (current && !current.moved) startTyping();
        }}
        onPointerCancel={() => (press.current = null)}
        onContextMenu={(event) => {
          event.preventDefault();
          if (def !== undefined && changed) act(def);
        }}
        onKeyDown={(event) => {
          if (!typing) onKeyDown(event);
        }}
      >
        <span className="scrub-label">{label}</span>
        {typing ? (
          <TypedEntry
            className="scrub-entry"
            label={label}
            initial={number}
            selectAll
            onCommit={(typed) => {
              const parsed = parseScrubEntry(typed, display);
              if (parsed !== undefined) act(snapValue(parsed, min, max, step));
            }}
            onDone={endTyping}
          />
        ) : (
          <span className="scrub-value">
            {number}
            {unit && <span className="scrub-unit">{unit}</span>}
          </span>
        )}
        <span className="scrub-track" style={{ width: `${fillFraction(value, min, max) * 100}%` }} />
      </div>
    </Tooltip>
  );
}
