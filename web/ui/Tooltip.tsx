import {
  createContext,
  useContext,
  useEffect,
  useRef,
  useState,
  type FocusEvent,
  type PointerEvent,
  type ReactElement,
  type ReactNode,
} from "react";
import * as RadixTooltip from "@radix-ui/react-tooltip";
import { useLayerContainer } from "./layerContainer";
import { tooltipAllowed, watchLayers } from "./layers";
import "./layers.css";

/** The attribute that carries a control's tooltip text (tests and nested tooltips read it). */
export const TOOLTIP_ATTRIBUTE = "data-tooltip";

const DELAY_MS = 500;
const GAP = 6;
/** The room a tooltip of a few lines needs beside a popover to stand clear of it. */
const LINE_ROOM = 60;

type Side = "top" | "right" | "bottom" | "left";

const Shared = createContext(false);

/**
 * The main window's one timing for every tooltip: once one has shown, the next shows at
 * once while the pointer moves along a row of controls.
 */
export function TooltipProvider({ children }: { readonly children: ReactNode }) {
  return (
    <RadixTooltip.Provider delayDuration={DELAY_MS} disableHoverableContent>
      <Shared.Provider value>{children}</Shared.Provider>
    </RadixTooltip.Provider>
  );
}

/**
 * A tooltip that stands clear of the popover its control sits in: past the panel's
 * nearest edge with room, on the side facing it.
 */
function clearOfPopover(control: Element, preferred: Side): { side: Side; sideOffset: number } {
  const panel = control.closest(".popover");
  if (!panel) return { side: preferred, sideOffset: GAP };
  const c = control.getBoundingClientRect();
  const p = panel.getBoundingClientRect();
  const sides: readonly [Side, number, number][] = [
    ["bottom", window.innerHeight - p.bottom, p.bottom - c.bottom],
    ["top", p.top, c.top - p.top],
    ["right", window.innerWidth - p.right, p.right - c.right],
    ["left", p.left, c.left - p.left],
  ];
  const [side, , inside] = sides.find(([, room]) => room >= LINE_ROOM) ?? sides[0]!;
  return { side, sideOffset: inside + GAP };
}

export interface TooltipProps {
  /** The text; none leaves the control without a tooltip. */
  readonly text: string | undefined;
  /** Where it stands when there is room (under the control unless stated). */
  readonly side?: Side;
  /** One element that takes a ref and spreads the props it is given (pointer and focus handlers). */
  readonly children: ReactElement;
}

/**
 * The page's own tooltip for a control, in place of the webview's: it shows after the
 * pointer rests on the control or the keyboard focuses it, and goes with the pointer, a
 * press, a scroll or the control itself. It never takes a click, and while a popover,
 * menu or dialog is open only the controls inside it show theirs.
 */
export function Tooltip({ text, side = "bottom", children }: TooltipProps) {
  const shared = useContext(Shared);
  const container = useLayerContainer();
  // Typed as Radix types its trigger; it is whatever element the child is.
  const trigger = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const [placement, setPlacement] = useState({ side, sideOffset: GAP });

  useEffect(() => {
    if (!open) return;
    const check = () => {
      if (!trigger.current || !tooltipAllowed(trigger.current)) setOpen(false);
    };
    const close = () => setOpen(false);
    const stopWatching = watchLayers(check);
    window.addEventListener("blur", close);
    return () => {
      stopWatching();
      window.removeEventListener("blur", close);
    };
  }, [open]);

  if (!text) return children;

  const onOpenChange = (next: boolean) => {
    const control = trigger.current;
    if (next && (!control || !tooltipAllowed(control))) return;
    if (next && control) setPlacement(clearOfPopover(control, side));
    setOpen(next);
  };
  // A control inside another with a tooltip of its own shows only its own.
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    const owner = event.target instanceof Element ? event.target.closest(`[${TOOLTIP_ATTRIBUTE}]`) : null;
    if (owner && owner !== event.currentTarget) {
      event.preventDefault();
      setOpen(false);
    }
  };
  // The focus a click or a closing menu puts back shows nothing; the keyboard's does.
  const onFocus = (event: FocusEvent<HTMLElement>) => {
    if (!event.currentTarget.matches(":focus-visible")) event.preventDefault();
  };

  const tooltip = (
    <RadixTooltip.Root open={open} onOpenChange={onOpenChange}>
      <RadixTooltip.Trigger
        asChild
        ref={trigger}
        {...{ [TOOLTIP_ATTRIBUTE]: text }}
        onPointerMove={onPointerMove}
        onFocus={onFocus}
      >
        {children}
      </RadixTooltip.Trigger>
      <RadixTooltip.Portal container={container ?? undefined}>
        <RadixTooltip.Content
          className="tooltip"
          side={placement.side}
          sideOffset={placement.sideOffset}
          collisionPadding={8}
        >
          {text}
        </RadixTooltip.Content>
      </RadixTooltip.Portal>
    </RadixTooltip.Root>
  );
  return shared ? (
    tooltip
  ) : (
    <RadixTooltip.Provider delayDuration={DELAY_MS} disableHoverableContent>
      {tooltip}
    </RadixTooltip.Provider>
  );
}
