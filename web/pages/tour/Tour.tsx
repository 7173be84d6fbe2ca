import { useEffect, useLayoutEffect, useReducer, useRef, useState } from "react";
import { ArrowRight, MousePointerClick, X } from "lucide-react";
import type { Page } from "../../app/navigation";
import { libraryStore } from "../../app/library";
import { Button, IconButton } from "../../ui";
import {
  arrowPosition,
  CARD_WIDTH,
  CENTRED_CARD_WIDTH,
  mainButtonLabel,
  placeCard,
  rectMoved,
  scrollForRoomBelow,
  spotlightRect,
  TARGET_POLL_MS,
  TOUR_STEPS,
  TourMachine,
  type CardPlacement,
  type Rect,
} from "./tourSteps";
import "./tour.css";

export interface TourProps {
  /** Goes to a page by the rail's rule. */
  readonly onNavigate: (page: Page) => void;
  /** Ends the tour (finished, skipped or Escape). */
  readonly onClose: () => void;
}

// Keys meant for a control with the focus: typed into a field, or arrows and Escape that
// a canvas, a slider, a scrub or key field, a rename field or a popover handle themselves.
const TYPING = "input, textarea, select, [contenteditable='true']";
const OWN_ARROWS = "canvas, [role='slider'], [role='spinbutton'], [data-keeps-escape], .popover, [role='menu'], [role='listbox']";

function keyIsForSomethingElse(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || event.isComposing) return true;
  const target = event.target instanceof Element ? event.target : null;
  return target !== null && (target.closest(TYPING) !== null || target.closest(OWN_ARROWS) !== null);
}

function measure(name: string, firstSight: boolean): Rect | null {
  const element = document.querySelector(`[data-tour="${name}"]`);
  if (!element) return null;
  // A target below the fold of a scrolling page would take its card out of the window.
  if (firstSight) element.scrollIntoView({ block: "nearest" });
  const box = element.getBoundingClientRect();
  if (box.width === 0) return null;
  return { left: box.left, top: box.top, width: box.width, height: box.height };
}

function scrollingBox(element: Element): HTMLElement | null {
  for (let box = element.parentElement; box; box = box.parentElement) {
    const { overflowY } = getComputedStyle(box);
    if ((overflowY === "auto" || overflowY === "scroll") && box.scrollHeight > box.clientHeight) return box;
  }
  return null;
}

/**
 * Scrolls a tall target up in its page until a card of height h fits below it (the rows
 * of a page the step asks the user to click would otherwise lie under the card); true
 * when it moved.
 */
function makeRoomBelow(name: string, target: Rect, h: number): boolean {
  const element = document.querySelector(`[data-tour="${name}"]`);
  const box = element && scrollingBox(element);
  if (!box) return false;
  const distance = scrollForRoomBelow(target, h, window.innerHeight, box.getBoundingClientRect().top);
  if (distance <= 0) return false;
  box.scrollTop += distance;
  return true;
}

/** The guided tour over the main window: a spotlight on one element per step and a card beside it. */
export function Tour({ onNavigate, onClose }: TourProps) {
  const [index, setIndex] = useState(0);
  const [rect, setRect] = useState<Rect | null>(null);
  const [placement, setPlacement] = useState<CardPlacement | null>(null);
  const [arrow, setArrow] = useState<{ readonly x: number; readonly y: number } | null>(null);
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const card = useRef<HTMLDivElement>(null);
  const latest = useRef({ onNavigate, onClose });
  latest.current = { onNavigate, onClose };
  const machine = useRef<TourMachine | null>(null);
  // Between steps the card waits, hidden, where it last stood, so that it glides to its new
  // place; the very first placement is not animated in from off-screen.
  const lastPlacement = useRef<CardPlacement | null>(null);
  const [animated, setAnimated] = useState(false);
  if (placement) lastPlacement.current = placement;
  // Room below a tall target is sought once a step, so a card that finds none stays put.
  const roomSought = useRef(false);

  useEffect(() => {
    const tour = new TourMachine({
      onStep: (next) => {
        roomSought.current = false;
        setIndex(next);
        setRect(null);
        setPlacement(null);
        const page = TOUR_STEPS[next]!.page;
        if (page) latest.current.onNavigate(page);
      },
      onClose: () => latest.current.onClose(),
      activeId: () => libraryStore.get().activeId,
    });
    machine.current = tour;
    const stopLibrary = libraryStore.subscribe(() => tour.libraryChanged());
    const onKey = (event: KeyboardEvent) => {
      if (keyIsForSomethingElse(event)) return;
      if (tour.key(event.key)) event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      stopLibrary();
      window.removeEventListener("keydown", onKey);
      tour.dispose();
    };
  }, []);

  const step = TOUR_STEPS[index]!;

  // The target is looked up at once, then every 150 ms and on resizes, for the whole step.
  useEffect(() => {
    const target = step.target;
    if (!target) return;
    let seen = false;
    const look = () => {
      const found = measure(target, !seen);
      seen ||= found !== null;
      if (found) setRect((stored) => (rectMoved(stored, found) ? found : stored));
    };
    look();
    const timer = setInterval(look, TARGET_POLL_MS);
    window.addEventListener("resize", look);
    return () => {
      clearInterval(timer);
      window.removeEventListener("resize", look);
    };
  }, [step]);

  // A resize also moves a card that has no target.
  useEffect(() => {
    window.addEventListener("resize", redraw);
    return () => window.removeEventListener("resize", redraw);
  }, []);

  // Sides are chosen by the card's own width; its height is the one it has as it is drawn,
  // narrowed or not, so a narrowed card is placed again once it has its height.
  const ownWidth = rect ? CARD_WIDTH : CENTRED_CARD_WIDTH;
  useLayoutEffect(() => {
    const element = card.current;
    if (!element) return;
    const next = placeCard(rect, ownWidth, element.offsetHeight, window.innerWidth, window.innerHeight, step.neighbourSide);
    if (next.side === "inside" && rect && step.target && !roomSought.current) {
      roomSought.current = true;
      const found = makeRoomBelow(step.target, rect, element.offsetHeight) ? measure(step.target, false) : null;
      if (found) {
        setRect(found);
        return;
      }
    }
    setPlacement((was) =>
      was && was.left === next.left && was.top === next.top && was.side === next.side && was.width === next.width ? was : next,
    );
  });

  // The arrow sits on the card as it is drawn: a narrowed card has its width only once drawn.
  useLayoutEffect(() => {
    const element = card.current;
    const at = element && rect && placement ? arrowPosition(rect, placement, element.offsetWidth, element.offsetHeight) : null;
    setArrow((was) => (was?.x === at?.x && was?.y === at?.y ? was : at));
  });

  useEffect(() => {
    if (!placement || animated) return;
    const frame = requestAnimationFrame(() => setAnimated(true));
    return () => cancelAnimationFrame(frame);
  }, [placement, animated]);

  const tour = machine.current;
  const standing = placement ?? lastPlacement.current;
  const last = index === TOUR_STEPS.length - 1;
  const spotlight = rect && spotlightRect(rect, window.innerWidth, window.innerHeight);

  return (
    <div className="tour" role="dialog" aria-label="Tarvex tour" aria-modal="false">
      {spotlight ? (
        <div className="tour-spotlight" style={spotlight} />
      ) : (
        <div className="tour-dim" />
      )}
      <div
        ref={card}
        className={`tour-card side-${placement?.side ?? "unplaced"}${animated ? " animated" : ""}`}
        style={{
          width: placement?.width ?? ownWidth,
          left: standing ? standing.left : -10000,
          top: standing ? standing.top : -10000,
          visibility: placement ? undefined : "hidden",
        }}
      >
        {arrow && <span className="tour-arrow" style={{ left: arrow.x, top: arrow.y }} />}
        <div className="tour-card-head">
          <span className="tour-count">
            Step {index + 1} of {TOUR_STEPS.length}
          </span>
          <IconButton tiny icon={X} title="Close the tour" onClick={() => tour?.close()} />
        </div>
        <h2 className="tour-title">{step.title}</h2>
        <p className="tour-body">{step.body}</p>
        {step.action && (
          <div className="tour-action">
            <MousePointerClick aria-hidden size={15} />
            {step.action}
          </div>
        )}
        <div className="tour-progress" aria-hidden>
          {TOUR_STEPS.map((_, at) => (
            <span key={at} className={at === index ? "current" : at < index ? "done" : undefined} />
          ))}
        </div>
        <div className="tour-buttons">
          {index === 0 ? (
            <Button small onClick={() => tour?.close()}>
              Skip tour
            </Button>
          ) : (
            <Button small onClick={() => tour?.back()}>
              Back
            </Button>
          )}
          <Button small variant="primary" onClick={() => (last ? tour?.close() : tour?.next())}>
            {mainButtonLabel(index)}
            {!last && <ArrowRight aria-hidden size={14} />}
          </Button>
        </div>
      </div>
    </div>
  );
}
