// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { ClipboardRead, ClipboardSelection } from "../model/systemClipboard";
import { onPasteRefused, pasteRefusalMessages } from "../ui/pasteRefusal";
import { toastStore } from "../ui/toasts";
import { installPasteRoute } from "./pasteRoute";

/** The reads the route asked for, each answered when the test says. */
const reads: { selection: ClipboardSelection; answer: (read: ClipboardRead) => void }[] = [];

beforeAll(() => {
  installPasteRoute(window, (selection) => new Promise((answer) => reads.push({ selection, answer })));
});

beforeEach(() => {
  reads.length = 0;
  toastStore.set([]);
});

afterEach(() => {
  document.body.replaceChildren();
});

function field(tag: "input" | "textarea" = "textarea", maxLength?: number): HTMLInputElement | HTMLTextAreaElement {
  const element = document.createElement(tag);
  if (maxLength !== undefined) element.maxLength = maxLength;
  document.body.append(element);
  element.focus();
  return element;
}

/** A paste as the engine starts it; whether it went on to read the clipboard itself. */
function enginePaste(target: Element): boolean {
  return target.dispatchEvent(new Event("paste", { bubbles: true, cancelable: true }));
}

/** The pastes that reach the page's own handlers, with their text. */
function pastesSeen(): string[] {
  const seen: string[] = [];
  window.addEventListener("paste", (event) => {
    seen.push((event as ClipboardEvent).clipboardData?.getData("text") ?? "");
  });
  return seen;
}

async function answer(read: ClipboardRead, index = 0) {
  reads[index]!.answer(read);
  await new Promise((resolve) => setTimeout(resolve));
}

const errorToasts = () => toastStore.get().filter((toast) => toast.tone === "error").map((toast) => toast.text);

describe("a paste in the desktop host", () => {
  it("is read through the host, never by the engine, and reaches the field as a paste of that text", async () => {
    const box = field();
    box.value = "ab";
    box.setSelectionRange(1, 1);
    const seen = pastesSeen();
    expect(enginePaste(box)).toBe(false);
    expect(reads.map((read) => read.selection)).toEqual(["clipboard"]);
    expect(seen).toEqual([]);
    await answer({ kind: "text", text: "XY" });
    expect(seen).toEqual(["XY"]);
    expect(box.value).toBe("aXYb");
  });

  it("keeps to the field's length limit, and leaves a paste its field takes itself to the field", async () => {
    const short = field("input", 3);
    enginePaste(short);
    await answer({ kind: "text", text: "hello" });
    expect(short.value).toBe("hel");

    const own = field();
    own.addEventListener("paste", (event) => event.preventDefault());
    enginePaste(own);
    await answer({ kind: "text", text: "hello" }, 1);
    expect(own.value).toBe("");
  });

  it("pastes the primary selection after a middle click, the clipboard otherwise", async () => {
    const box = field();
    box.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, button: 1 }));
    enginePaste(box);
    enginePaste(box);
    box.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, button: 0 }));
    enginePaste(box);
    expect(reads.map((read) => read.selection)).toEqual(["primary", "clipboard", "clipboard"]);
  });

  it("says why nothing was pasted, in the field when it says so itself and in a toast otherwise", async () => {
    const cases: { read: ClipboardRead; toast: string[] }[] = [
      { read: { kind: "tooLong" }, toast: [pasteRefusalMessages.tooLong] },
      { read: { kind: "noAnswer" }, toast: [pasteRefusalMessages.noAnswer] },
      { read: { kind: "failed" }, toast: [pasteRefusalMessages.failed] },
      { read: { kind: "none" }, toast: [] },
    ];
    for (const c of cases) {
      reads.length = 0;
      toastStore.set([]);
      const box = field();
      enginePaste(box);
      await answer(c.read);
      expect(errorToasts()).toEqual(c.toast);
      expect(box.value).toBe("");
    }

    const told: string[] = [];
    const box = field();
    onPasteRefused(box, (reason) => told.push(reason) > 0);
    reads.length = 0;
    toastStore.set([]);
    enginePaste(box);
    await answer({ kind: "noAnswer" });
    expect(told).toEqual(["noAnswer"]);
    expect(errorToasts()).toEqual([]);
  });

  it("hands a paste outside a text field on at once with no text, asking nothing", () => {
    const stage = document.createElement("div");
    document.body.append(stage);
    const seen = pastesSeen();
    expect(enginePaste(stage)).toBe(false);
    expect(reads).toEqual([]);
    expect(seen).toEqual([""]);
  });

  it("drops the text when the user has gone on to another field before it came", async () => {
    const first = field();
    enginePaste(first);
    const second = field("input");
    await answer({ kind: "text", text: "late" });
    expect(first.value).toBe("");
    expect(second.value).toBe("");
  });
});
