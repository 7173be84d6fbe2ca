import { useMemo, useRef, type ReactNode } from "react";
import * as RadixPopover from "@radix-ui/react-popover";
import { classes } from "./classes";
import { useLayerContainer } from "./layerContainer";
import { useLayer } from "./useLayer";
import "./layers.css";

export interface PopoverPoint {
  readonly x: number;
  readonly y: number;
}

/** Why a popover asks to close. */
export type PopoverCloseReason = "escape" | "outside" | "blur";

export interface PopoverProps {
  /** The element it hangs under; presses on it do not count as outside. */
  readonly anchor?: Element | null;
  /** A window point for its top left corner instead of an anchor (a context menu). */
  readonly at?: PopoverPoint;
  /** Called on a press outside the panel and its anchor, on Escape and when the window loses focus. */
  readonly onClose: (reason: PopoverCloseReason) => void;
  /** Left edges aligned ("start") or right edges ("end"). */
  readonly align?: "start" | "end";
  /** At least as wide as the anchor. */
  readonly matchWidth?: boolean;
  readonly className?: string;
  /** The panel's accessible name. */
  readonly label?: string;
  /** Asked when the window loses focus: true keeps the popover open (a system picker is up). */
  readonly keepOpenOnBlur?: () => boolean;
  readonly children: ReactNode;
}

const EDGE = 8;
const GAP = 4;

/** A rectangle of no size at a window point, for floating-ui to measure. */
function pointAt(x: number, y: number) {
  return { getBoundingClientRect: () => DOMRect.fromRect({ x, y, width: 0, height: 0 }) };
}

/**
 * A floating panel above the page: under its anchor (above it when it would come within
 * 8 px of the window's bottom), always at least 8 px inside the window. Mount it to open
 * it; it closes by calling `onClose`.
 */
export function Popover({
  anchor,
  at,
  onClose,
  align = "start",
  matchWidth,
  className,
  label,
  keepOpenOnBlur,
  children,
}: PopoverProps) {
  const panel = useRef<HTMLDivElement>(null);
  const container = useLayerContainer();
  const x = at?.x;
  const y = at?.y;
  const virtualRef = useMemo(
    () => ({ current: x !== undefined && y !== undefined ? pointAt(x, y) : (anchor ?? pointAt(0, 0)) }),
    [anchor, x, y],
  );

  useLayer({
    contains: (node) => Boolean(panel.current?.contains(node) || anchor?.contains(node)),
    onEscape: () => onClose("escape"),
    onOutsidePress: () => onClose("outside"),
    onWindowBlur: () => {
      if (keepOpenOnBlur?.()) return "stay";
      onClose("blur");
      return "close";
    },
    panel: () => panel.current,
  });

  // Closing is the layer stack's business; Radix keeps the placement, the portal and the focus.
  const keep = (event: Event) => event.preventDefault();
  return (
    <RadixPopover.Root open>
      <RadixPopover.Anchor virtualRef={virtualRef} />
      <RadixPopover.Portal container={container}>
        <RadixPopover.Content
          ref={panel}
          className={classes("popover", className)}
          aria-label={label}
          // A named panel is a dialog; a bare one only holds a menu, which has its own role.
          role={label ? "dialog" : undefined}
          side="bottom"
          sideOffset={at ? 0 : GAP}
          align={align}
          avoidCollisions
          collisionPadding={EDGE}
          sticky="always"
          style={matchWidth ? { minWidth: "var(--radix-popover-trigger-width)" } : undefined}
          onEscapeKeyDown={keep}
          onPointerDownOutside={keep}
          onFocusOutside={keep}
          onInteractOutside={keep}
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            // Back to the anchor, unless the user has already put the focus somewhere else.
            const active = document.activeElement;
            if (anchor instanceof HTMLElement && (!active || active === document.body)) {
              anchor.focus({ preventScroll: true });
            }
          }}
        >
          {children}
        </RadixPopover.Content>
      </RadixPopover.Portal>
    </RadixPopover.Root>
  );
}
