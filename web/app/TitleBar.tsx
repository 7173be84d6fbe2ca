import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { Copy, Minus, Square, X, type LucideIcon } from "lucide-react";
import { Tooltip } from "../ui/Tooltip";
import {
  closeWindow,
  isWindowMaximized,
  minimizeWindow,
  onWindowResized,
  startWindowDrag,
  toggleMaximizeWindow,
} from "./windowControls";

/** A press that moves this far before it is released drags the window. */
const DRAG_THRESHOLD_PX = 3;

function WindowButton({
  label,
  icon: Icon,
  onClick,
  className,
}: {
  readonly label: string;
  readonly icon: LucideIcon;
  readonly onClick: () => void;
  readonly className?: string;
}) {
  return (
    <Tooltip text={label}>
      <button
        type="button"
        className={className ? `window-button ${className}` : "window-button"}
        aria-label={label}
        onClick={onClick}
        // A double-click on a window button must not reach the bar and maximise it.
        onDoubleClick={(event) => event.stopPropagation()}
        onMouseDown={(event) => event.stopPropagation()}
      >
        <Icon aria-hidden size={15} strokeWidth={1.6} />
      </button>
    </Tooltip>
  );
}

/**
 * The main window's own title bar: logo, name and status form the drag region, the
 * window buttons sit at the right end.
 */
export function TitleBar({ status }: { readonly status?: ReactNode }) {
  const [maximized, setMaximized] = useState(false);
  const press = useRef<{ x: number; y: number } | null>(null);

  useEffect(() => {
    let mounted = true;
    const read = () =>
      void isWindowMaximized().then((value) => {
        if (mounted) setMaximized(value);
      });
    read();
    const stop = onWindowResized(read);
    return () => {
      mounted = false;
      stop();
    };
  }, []);

  // The drag starts only once the pointer moves, so a click or a double-click stays a
  // click here and the double-click toggles the maximised state exactly once.
  const onMouseDown = (event: MouseEvent) => {
    press.current = event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
  };
  const onMouseMove = (event: MouseEvent) => {
    const from = press.current;
    if (!from) return;
    if ((event.buttons & 1) === 0) {
      press.current = null;
      return;
    }
    if (Math.hypot(event.clientX - from.x, event.clientY - from.y) >= DRAG_THRESHOLD_PX) {
      press.current = null;
      startWindowDrag();
    }
  };
  const release = () => {
    press.current = null;
  };

  return (
    <header
      className="title-bar"
      data-drag-region
      onMouseDown={onMouseDown}
      onMouseMove={onMouseMove}
      onMouseUp={release}
      onDoubleClick={toggleMaximizeWindow}
    >
      <img className="title-bar-logo" src="./tarvex-logo.svg" alt="" width={18} height={18} draggable={false} />
      <span className="title-bar-name">Tarvex</span>
      <div className="title-bar-status">{status}</div>
      <div className="title-bar-buttons">
        <WindowButton label="Minimize" icon={Minus} onClick={minimizeWindow} />
        <WindowButton
          label={maximized ? "Restore" : "Maximize"}
          icon={maximized ? Copy : Square}
          onClick={toggleMaximizeWindow}
        />
        <WindowButton label="Close" icon={X} onClick={closeWindow} className="close" />
      </div>
    </header>
  );
}
