import { invokeDesktop, isDesktop } from "./bridge";

/**
 * The text on the system clipboard, whichever program copied it. The desktop host's web
 * view lets a page read only what the page copied itself, so there the host reads it; a
 * browser asks the user through its own clipboard interface. Throws when there is none.
 */
export async function readClipboardText(): Promise<string> {
  if (!isDesktop) return navigator.clipboard.readText();
  const text = await invokeDesktop("host.clipboard.read_text");
  if (typeof text !== "string") throw new Error("the clipboard's text did not arrive");
  return text;
}
