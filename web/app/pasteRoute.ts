import { readSystemText, type ClipboardRead, type ClipboardSelection } from "../model/systemClipboard";
import { showToast } from "../ui/toasts";
import { announcePasteRefusal, pasteRefusalMessages } from "../ui/pasteRefusal";
import { cutText } from "../ui/textBound";
import { isTextField, TEXT_FIELD_SELECTOR } from "./browserGuard";

const MIDDLE_BUTTON = 1;

type Field = HTMLElement;

/** The pastes the route hands on itself, which it leaves alone. */
const handedOn = new WeakSet<Event>();

/**
 * The text a paste hands its target, the way the engine's own paste events hand it: the
 * page's paste handlers read it as usual, and cancel it to take it themselves.
 */
function pasteEvent(text: string): Event {
  const event = new Event("paste", { bubbles: true, cancelable: true, composed: true });
  handedOn.add(event);
  const data = {
    types: text === "" ? [] : ["text/plain"],
    files: [] as readonly File[],
    getData: (type: string) => (type === "text" || type.startsWith("text/plain") ? text : ""),
  };
  Object.defineProperty(event, "clipboardData", { value: data });
  return event;
}

/**
 * The longest text put in as typing is, which the user can undo: the engine inserts a
 * text line by line, each line costing as much as the box holds (10,000 characters of
 * short lines took a second, 30,000 four), so a longer one is set in at once.
 */
const UNDOABLE_PASTE = 2000;

/** Puts the text where the field's caret is, as a paste would, within its length limit. */
function insertText(field: Field, text: string): void {
  field.focus();
  const typed = text.length <= UNDOABLE_PASTE && typeof document.execCommand === "function";
  if (typed && document.execCommand("insertText", false, text)) return;
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  const room = field.maxLength >= 0 ? field.maxLength - (field.value.length - (end - start)) : text.length;
  const piece = cutText(text, Math.max(0, room));
  try {
    field.setRangeText(piece, start, end, "end");
  } catch {
    return; // a kind of field whose text has no caret (a number field)
  }
  field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertFromPaste", data: piece }));
}

/** Hands the field what the read found, unless the user has moved on to another field. */
function deliver(field: Field, read: ClipboardRead, focusedAtPaste: boolean): void {
  if (!field.isConnected) return;
  if (read.kind === "none") return;
  if (read.kind !== "text") {
    if (!announcePasteRefusal(field, read.kind)) showToast(pasteRefusalMessages[read.kind], "error");
    return;
  }
  if (focusedAtPaste && document.activeElement !== field) return;
  if (field.dispatchEvent(pasteEvent(read.text))) insertText(field, read.text);
}

/**
 * Every paste in the window reads another program's text through `read` instead of the
 * engine. WebKitGTK asks the program that holds the clipboard for its text while the page
 * waits, for as long as that program likes: a silent one stopped the page for a minute
 * and a half. So each paste is cancelled before the engine asks anything, and its text is
 * read through the desktop host, which gives up at its bound and takes no more than a
 * page holds, then handed to the field as a paste of that text. A paste outside a text
 * field (the editor's layer paste) is handed on at once with no text: the engine never
 * hands such a paste any text or file of another program's. A middle click pastes the
 * primary selection.
 */
export function installPasteRoute(
  target: Window = window,
  read: (selection: ClipboardSelection) => Promise<ClipboardRead> = readSystemText,
): void {
  const capture = { capture: true };
  // The engine pastes the primary selection right after the middle button's release.
  let primaryNext = false;
  const middleReleased = (event: MouseEvent) => {
    if (event.button !== MIDDLE_BUTTON) return;
    primaryNext = true;
    setTimeout(() => {
      primaryNext = false;
    });
  };
  target.addEventListener("mouseup", middleReleased, capture);
  target.addEventListener(
    "paste",
    (event) => {
      if (handedOn.has(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const selection: ClipboardSelection = primaryNext ? "primary" : "clipboard";
      primaryNext = false;
      const origin = event.target instanceof Element ? event.target : null;
      const field = origin && isTextField(origin) ? origin.closest<Field>(TEXT_FIELD_SELECTOR) : null;
      if (!field) {
        (origin ?? target.document.body).dispatchEvent(pasteEvent(""));
        return;
      }
      const focusedAtPaste = target.document.activeElement === field;
      void read(selection).then((found) => deliver(field, found, focusedAtPaste));
    },
    capture,
  );
}
