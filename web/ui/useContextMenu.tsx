import { useCallback, useState, type ReactNode } from "react";
import { MenuList, type MenuEntry } from "./MenuList";
import { Popover, type PopoverPoint } from "./Popover";

interface OpenMenu {
  readonly at: PopoverPoint;
  readonly entries: readonly MenuEntry[];
  readonly anchor?: Element;
}

/** The pointer event of a right-click (or the context-menu key). */
export interface MenuTriggerEvent {
  readonly clientX: number;
  readonly clientY: number;
  preventDefault(): void;
}

export interface ContextMenu {
  /** Cancels the event's own menu and opens this one at the pointer. */
  readonly open: (event: MenuTriggerEvent, entries: readonly MenuEntry[]) => void;
  /** Opens the menu under the element (its left edge, 4 px below it); again on the same element closes it. */
  readonly openAt: (element: Element, entries: readonly MenuEntry[]) => void;
  readonly close: () => void;
  /** The open menu, to be drawn by the component (null while closed). */
  readonly menu: ReactNode;
}

/** A menu that a view opens at the pointer or under an element. */
export function useContextMenu(): ContextMenu {
  const [state, setState] = useState<OpenMenu | null>(null);
  const close = useCallback(() => setState(null), []);
  const open = useCallback((event: MenuTriggerEvent, entries: readonly MenuEntry[]) => {
    event.preventDefault();
    setState({ at: { x: event.clientX, y: event.clientY }, entries });
  }, []);
  const openAt = useCallback((element: Element, entries: readonly MenuEntry[]) => {
    const box = element.getBoundingClientRect();
    setState((current) =>
      current?.anchor === element ? null : { at: { x: box.left, y: box.bottom + 4 }, entries, anchor: element },
    );
  }, []);
  const menu = state ? (
    <Popover at={state.at} anchor={state.anchor} onClose={close}>
      <MenuList entries={state.entries} onClose={close} />
    </Popover>
  ) : null;
  return { open, openAt, close, menu };
}
