import { invokeDesktop, isDesktop } from "./bridge";

/** The clipboard holds more text than a page takes; the host read no more of it than that. */
export class ClipboardTextTooLong extends Error {
  constructor() {
    super("the clipboard's text is too long");
  }
}

/**
 * The text on the system clipboard, whichever program copied it. The desktop host's web
 * view lets a page read only what the page copied itself, so there the host reads it; a
 * browser asks the user through its own clipboard interface. Throws when there is none,
 * and `ClipboardTextTooLong` when the host found more than a page takes.
 */
export async function readClipboardText(): Promise<string> {
  if (!isDesktop) return navigator.clipboard.readText();
  const answer = await invokeDesktop("host.clipboard.read_text");
  if (typeof answer === "string") return answer;
  if (typeof answer === "object" && answer !== null && (answer as { tooLong?: unknown }).tooLong === true) {
    throw new ClipboardTextTooLong();
  }
  throw new Error("the clipboard's text did not arrive");
}
