import { invokeDesktop, isDesktop } from "./bridge";

/** The clipboard (Ctrl+V), or the primary selection (what a middle click pastes). */
export type ClipboardSelection = "clipboard" | "primary";

/**
 * What a read of the system's clipboard found: its text; no text at all; more text than
 * a page takes (the host read no more of it than that); an owner that did not hand it over
 * within the host's bound; or a failure to read it.
 */
export type ClipboardRead =
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "none" }
  | { readonly kind: "tooLong" }
  | { readonly kind: "noAnswer" }
  | { readonly kind: "failed" };

/** The reads that leave nothing to paste although the clipboard may hold something. */
export type PasteRefusal = "tooLong" | "noAnswer" | "failed";

/**
 * The text on the system clipboard, whichever program copied it. The desktop host's web
 * view lets a page read only what the page copied itself, and reads another program's
 * text while the page waits, for as long as that program likes; there the host reads it,
 * giving up at its bound. A browser asks the user through its own clipboard interface.
 */
export async function readSystemText(selection: ClipboardSelection = "clipboard"): Promise<ClipboardRead> {
  if (!isDesktop) {
    if (selection === "primary") return { kind: "none" };
    try {
      return { kind: "text", text: await navigator.clipboard.readText() };
    } catch {
      return { kind: "failed" };
    }
  }
  let answer: unknown;
  try {
    answer = await invokeDesktop("host.clipboard.read_text", selection === "primary" ? { selection } : {});
  } catch {
    return { kind: "failed" };
  }
  if (typeof answer === "string") return { kind: "text", text: answer };
  if (answer === null) return { kind: "none" };
  if (typeof answer === "object") {
    if ((answer as { tooLong?: unknown }).tooLong === true) return { kind: "tooLong" };
    if ((answer as { noAnswer?: unknown }).noAnswer === true) return { kind: "noAnswer" };
  }
  return { kind: "failed" };
}
