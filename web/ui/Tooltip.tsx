import { cloneElement, useEffect, useId, useRef, useState, type ReactElement, type ReactNode } from "react";
import * as RadixTooltip from "@radix-ui/react-tooltip";
import { tooltipAllowed, watchLayers } from "./layers";
import "./layers.css";

/** The attribute that carries a control's tooltip text. */
export const TOOLTIP_ATTRIBUTE = "data-tooltip";
const SIDE_ATTRIBUTE = "data-tooltip-side";

/** How long the pointer rests on a control before its tooltip shows. */
const DELAY_MS = 500;
/** Within this long after one closed, the next shows at once (along a row of controls). */
const SKIP_DELAY_MS = 300;
const GAP = 6;
/** The room a tooltip of a few lines needs beside a popover to stand clear of it. */
const CLEAR_ROOM = 60;

type Side = "top" | "right" | "bottom" | "left";

export interface TooltipProps {
  /** The text; none leaves the control without a tooltip. */
  readonly text: string | undefined;
  /** Where it stands when there is room (under the control unless stated). */
  readonly side?: Side;
  /** One element that passes its attributes on to the element it draws. */
  readonly children: ReactElement;
}

/**
 * Gives a control the page's own tooltip, in place of the webview's `title`: the
 * provider's one tooltip shows it after the pointer rests on the control or the
 * keyboard focuses it. It costs the control one attribute, so that a grid of cards can
 * carry one each.
 */
export function Tooltip({ text, side, children }: TooltipProps) {
  if (!text) return children;
  return cloneElement(children as ReactElement<Record<string, unknown>>, {
    [TOOLTIP_ATTRIBUTE]: text,
    [SIDE_ATTRIBUTE]: side,
  });
}

interface Shown {
  readonly control: HTMLElement;
  readonly text: string;
  readonly box: DOMRect;
  readonly side: Side;
  readonly sideOffset: number;
}

/**
 * A tooltip stands clear of the popover its control sits in: past the panel's nearest
 * edge with room, on the side facing it.
 */
function placement(control: Element): { side: Side; sideOffset: number } {
  const preferred = (control.getAttribute(SIDE_ATTRIBUTE) as Side | null) ?? "bottom";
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
  const [side, , inside] = sides.find(([, room]) => room >= CLEAR_ROOM) ?? sides[0]!;
  return { side, sideOffset: inside + GAP };
}

function owner(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>(`[${TOOLTIP_ATTRIBUTE}]`) : null;
}

/**
 * The main window's one tooltip, for every control marked by `Tooltip`. It goes with the
 * pointer, a press, a scroll, Escape, the window's focus or the control itself, and never
 * takes a click; while a popover, menu or dialog is open only the controls inside it show
 * theirs. Mount it once, around the window's content.
 */
export function TooltipProvider({ children }: { readonly children: ReactNode }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const hide = useRef(() => {});
  const id = useId();

  useEffect(() => {
    let candidate: HTMLElement | null = null;
    let current: HTMLElement | null = null;
    let currentText: string | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let closedAt = -Infinity;
    // Where the pointer was last seen in the window, and whether it pressed `candidate`.
    let pointer: { x: number; y: number } | null = null;
    let pressed = false;
    let watching: MutationObserver | undefined;

    const close = () => {
      clearTimeout(timer);
      timer = undefined;
      if (!current) return;
      if (current.getAttribute("aria-describedby") === id) current.removeAttribute("aria-describedby");
      current = null;
      closedAt = performance.now();
      watching?.disconnect();
      setShown(null);
    };
    const open = (control: HTMLElement) => {
      timer = undefined;
      const text = control.getAttribute(TOOLTIP_ATTRIBUTE);
      if (!text || !control.isConnected || !tooltipAllowed(control)) return;
      current = control;
      currentText = text;
      if (!control.hasAttribute("aria-describedby")) control.setAttribute("aria-describedby", id);
      // A control taken out of the page, or given another text, takes its tooltip along.
      watching ??= new MutationObserver(() => {
        if (!current?.isConnected || current.getAttribute(TOOLTIP_ATTRIBUTE) !== currentText) {
          candidate = null;
          close();
        }
      });
      watching.observe(document.body, { childList: true, subtree: true, attributeFilter: [TOOLTIP_ATTRIBUTE] });
      setShown({ control, text, box: control.getBoundingClientRect(), ...placement(control) });
    };
    // The pointer is now over `control` (none: over nothing with a tooltip).
    const reach = (control: HTMLElement | null, delay = DELAY_MS) => {
      if (control === candidate) return;
      close();
      candidate = control;
      pressed = false;
      if (control) timer = setTimeout(() => open(control), performance.now() - closedAt < SKIP_DELAY_MS ? 0 : delay);
    };
    const onOver = (event: PointerEvent) => {
      if (event.pointerType === "touch") return;
      pointer = { x: event.clientX, y: event.clientY };
      reach(owner(event.target));
    };
    const onMove = (event: PointerEvent) => {
      if (event.pointerType !== "touch") pointer = { x: event.clientX, y: event.clientY };
    };
    const onOut = (event: PointerEvent) => {
      if (event.relatedTarget) return;
      pointer = null;
      reach(null);
    };
    // Pressed, the control keeps its tooltip away until the pointer has left it.
    const onPress = () => {
      pressed = true;
      close();
    };
    // The keyboard's focus shows the tooltip at once; the pointer's stays where it was.
    const onFocus = (event: FocusEvent) => {
      const control = owner(event.target);
      if (control && event.target instanceof Element && event.target.matches(":focus-visible")) {
        close();
        open(control);
      }
    };
    const onBlur = (event: FocusEvent) => {
      if (current && owner(event.target) === current) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    // A scroll takes the tooltip away, shown or still waiting, and moves the page under the
    // pointer: whatever control then rests under it shows its own after the usual wait.
    const onScroll = () => {
      const wasPressed = pressed;
      const under = pointer ? owner(document.elementFromPoint?.(pointer.x, pointer.y) ?? null) : null;
      const same = under === candidate;
      close();
      // Not the quick hand-over along a row: while the page moves nothing shows.
      closedAt = -Infinity;
      candidate = null;
      if (same && wasPressed) {
        candidate = under;
        pressed = true;
      } else {
        reach(under);
      }
    };
    const onWindowBlur = () => {
      candidate = null;
      close();
    };
    const stopWatchingLayers = watchLayers(() => {
      if (current && !tooltipAllowed(current)) close();
    });
    hide.current = close;

    document.addEventListener("pointerover", onOver, true);
    document.addEventListener("pointermove", onMove, { capture: true, passive: true });
    document.addEventListener("pointerout", onOut, true);
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("focusin", onFocus, true);
    document.addEventListener("focusout", onBlur, true);
    document.addEventListener("keydown", onKey, true);
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("blur", onWindowBlur);
    return () => {
      close();
      stopWatchingLayers();
      document.removeEventListener("pointerover", onOver, true);
      document.removeEventListener("pointermove", onMove, { capture: true });
      document.removeEventListener("pointerout", onOut, true);
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("focusin", onFocus, true);
      document.removeEventListener("focusout", onBlur, true);
      document.removeEventListener("keydown", onKey, true);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("blur", onWindowBlur);
    };
  }, [id]);

  return (
    <>
      {children}
      {shown && (
        <RadixTooltip.Provider delayDuration={0} disableHoverableContent>
          <RadixTooltip.Root open onOpenChange={(open) => open || hide.current()}>
            {/* Radix places the tooltip by this stand-in for the control, which takes no events. */}
            <RadixTooltip.Trigger asChild>
              <span
                aria-hidden
                className="tooltip-anchor"
                style={{ left: shown.box.left, top: shown.box.top, width: shown.box.width, height: shown.box.height }}
              />
            </RadixTooltip.Trigger>
            <RadixTooltip.Portal>
              <RadixTooltip.Content
                id={id}
                className="tooltip"
                side={shown.side}
                sideOffset={shown.sideOffset}
                collisionPadding={8}
              >
                {shown.text}
              </RadixTooltip.Content>
            </RadixTooltip.Portal>
          </RadixTooltip.Root>
        </RadixTooltip.Provider>
      )}
    </>
  );
}
