import type { PasteRefusal } from "../model/systemClipboard";

/**
 * Sent to a text field whose paste brought nothing although the clipboard may hold
 * something (too long, its owner did not hand it over in time, unreadable); its detail
 * is the `PasteRefusal`. It bubbles and can be cancelled: a field that says why in its
 * own place cancels it, and the window says it otherwise.
 */
export const PASTE_REFUSED_EVENT = "tarvex-paste-refused";

/** What the window says of a paste that brought nothing, when its field does not say it. */
export const pasteRefusalMessages: Readonly<Record<PasteRefusal, string>> = {
  tooLong: "That text is too long to paste here.",
  noAnswer: "Nothing was pasted: the program that holds the clipboard didn't hand its text over within 5 seconds.",
  failed: "Couldn't read the clipboard.",
};

/** Tells the field why its paste brought nothing; true when the field said so itself. */
export function announcePasteRefusal(field: Element, reason: PasteRefusal): boolean {
  const event = new CustomEvent<PasteRefusal>(PASTE_REFUSED_EVENT, { bubbles: true, cancelable: true, detail: reason });
  return !field.dispatchEvent(event);
}

/**
 * Calls `handle` with the reason of each paste refused to `field`; when it returns true
 * the field has said why itself, and the window says nothing more.
 */
export function onPasteRefused(field: Element, handle: (reason: PasteRefusal) => boolean): () => void {
  const listener = (event: Event) => {
    if (handle((event as CustomEvent<PasteRefusal>).detail)) event.preventDefault();
  };
  field.addEventListener(PASTE_REFUSED_EVENT, listener);
  return () => field.removeEventListener(PASTE_REFUSED_EVENT, listener);
}
