import { useRef, type PointerEvent } from "react";
import { classes } from "./classes";
import {
  fillFraction,
  parseSliderEntry,
  shownValue,
  snapValue,
  valueAtPointer,
  type NumericProps,
} from "./numeric";
import { TypedEntry } from "./TypedEntry";
import { useNumericEditing } from "./useNumericEditing";
import "./fields.css";

export interface SliderProps extends NumericProps {
  readonly label: string;
  readonly disabled?: boolean;
  readonly className?: string;
}

/**
 * A horizontal bar with a fill and the value. Drag or click to set; arrows step (ten
 * steps with Shift); the wheel steps while it has the focus; double-click or Enter to
 * type a number.
 */
export function Slider(props: SliderProps) {
  const { value, min, max, step = 1, unit = "", display = 1, onBegin, onChange, label, disabled, className } =
    props;
  const { control: bar, typing, set, act, stepBy, onKeyDown, startTyping, endTyping } =
    useNumericEditing<HTMLDivElement>(value, { min, max, step }, onBegin, onChange);
  const dragging = useRef(false);

  const fromPointer = (event: PointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    set(valueAtPointer(event.clientX, box.left, box.width, min, max, step));
  };

  const text = `${shownValue(value, step, display)}${unit}`;
  if (typing) {
    return (
      <div className={classes("slider", className)}>
        <TypedEntry
          className="slider-entry"
          label={label}
          initial={shownValue(value, step, display)}
          selectAll
          onCommit={(typed) => {
            const parsed = parseSliderEntry(typed, display);
            if (parsed !== undefined) act(snapValue(parsed, min, max, step));
          }}
          onDone={endTyping}
        />
      </div>
    );
  }
  return (
    <div className={classes("slider", disabled && "disabled", className)}>
      <div
        ref={bar}
        role="slider"
        className="slider-bar"
        tabIndex={disabled ? undefined : 0}
        aria-label={label}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={value}
        aria-valuetext={text}
        aria-disabled={disabled || undefined}
        onPointerDown={(event) => {
          if (disabled || event.button !== 0) return;
          event.currentTarget.setPointerCapture?.(event.pointerId);
          dragging.current = true;
          onBegin?.();
          fromPointer(event);
        }}
        onPointerMove={(event) => {
          if (dragging.current) fromPointer(event);
        }}
        onPointerUp={() => (dragging.current = false)}
        onPointerCancel={() => (dragging.current = false)}
        onKeyDown={(event) => {
          if (!disabled) onKeyDown(event);
        }}
        onWheel={(event) => {
          // Only while focused; the page may scroll as well.
          if (disabled || document.activeElement !== event.currentTarget || event.deltaY === 0) return;
          stepBy(event.deltaY < 0 ? 1 : -1);
        }}
        onDoubleClick={() => {
          if (!disabled) startTyping();
        }}
      >
        <div className="slider-fill" style={{ width: `${fillFraction(value, min, max) * 100}%` }} />
        <span className="slider-value">{text}</span>
      </div>
    </div>
  );
}
