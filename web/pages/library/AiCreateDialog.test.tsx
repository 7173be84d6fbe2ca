// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AiCreateDialog } from "./AiCreateDialog";
import { dataUrl, pngBytes } from "../../model/pictureFixture";
import { pictureRefusals } from "../../model/pictures";
import { AI_DESCRIPTION_LIMIT, AI_REPLY_LIMIT, aiReplyMessages } from "./aiPrompt";
import { FakeDesktop } from "../../app/fakeDesktop";
import type { PasteRefusal } from "../../model/systemClipboard";
import { announcePasteRefusal, pasteRefusalMessages } from "../../ui/pasteRefusal";

afterEach(cleanup);

const REPLY = '{ "crosshair": { "name": "Small", "layers": [ { "kind": "dot" } ] } }';
/** What a hostile or mistaken paste looks like: megabytes of text. */
const HUGE = "x".repeat(10 * 1024 * 1024);

async function replyStep() {
  const user = userEvent.setup();
  render(<AiCreateDialog onAdd={vi.fn()} onClose={vi.fn()} />);
  await user.click(screen.getByRole("button", { name: "I already have an answer" }));
  const dialog = screen.getByRole("dialog", { name: "Create a crosshair with AI" });
  const box = within(dialog).getByRole("textbox", { name: "The AI's reply" }) as HTMLTextAreaElement;
  return { user, dialog, box };
}

function paste(box: HTMLTextAreaElement, text: string): boolean {
  return fireEvent.paste(box, { clipboardData: { getData: () => text } });
}

describe("the AI reply box", () => {
  it("refuses a paste over the limit whole and says so; a reply within it is read", async () => {
    const { dialog, box } = await replyStep();
    expect(box.maxLength).toBe(AI_REPLY_LIMIT);
    expect(paste(box, HUGE)).toBe(false);
    expect(box.value).toBe("");
    expect(within(dialog).getByRole("alert").textContent).toBe(aiReplyMessages.tooLong);

    expect(paste(box, REPLY)).toBe(true);
    fireEvent.change(box, { target: { value: REPLY } });
    expect(within(dialog).getByText("1 layer")).toBeTruthy();

    // Replacing the whole selection counts only what stays.
    box.setSelectionRange(0, box.value.length);
    expect(paste(box, REPLY.padEnd(AI_REPLY_LIMIT, " "))).toBe(true);
    box.setSelectionRange(box.value.length, box.value.length);
    expect(paste(box, " ".repeat(AI_REPLY_LIMIT))).toBe(false);
    expect(box.value).toBe(REPLY);
  });

  it("refuses a clipboard reply over the limit and keeps the box as it was", async () => {
    const { user, dialog, box } = await replyStep();
    let clipboard = REPLY;
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { readText: async () => clipboard } });
    await user.click(within(dialog).getByRole("button", { name: "Paste from clipboard" }));
    expect(box.value).toBe(REPLY);
    clipboard = HUGE;
    await user.click(within(dialog).getByRole("button", { name: "Paste from clipboard" }));
    expect(box.value).toBe(REPLY);
    expect(within(dialog).getByRole("alert").textContent).toBe(aiReplyMessages.tooLong);
    await user.type(box, " ");
    expect(within(dialog).getByText("1 layer")).toBeTruthy();
  });

  it("keeps a value over the limit out of the box however it is set, a script or an input method", async () => {
    const { dialog, box } = await replyStep();
    fireEvent.change(box, { target: { value: REPLY } });
    fireEvent.change(box, { target: { value: HUGE } });
    expect(box.value).toBe(REPLY);
    expect(within(dialog).getByRole("alert").textContent).toBe(aiReplyMessages.tooLong);
    // The limit itself is still a reply.
    fireEvent.change(box, { target: { value: REPLY.padEnd(AI_REPLY_LIMIT, " ") } });
    expect(box.value.length).toBe(AI_REPLY_LIMIT);
    expect(within(dialog).getByText("1 layer")).toBeTruthy();
  });

  it("keeps the reply it had when a script sets a value over the limit without an input event", async () => {
    const { dialog, box } = await replyStep();
    fireEvent.change(box, { target: { value: REPLY } });
    box.value = HUGE;
    expect(box.value).toBe(REPLY);
    expect((await within(dialog).findByRole("alert")).textContent).toBe(aiReplyMessages.tooLong);
  });

  it("reads a reply whose picture is over the limits and says the picture is not shown", async () => {
    const { dialog, box } = await replyStep();
    const image = dataUrl("image/png", pngBytes(16000, 16000));
    const reply = JSON.stringify({ crosshair: { name: "Huge", layers: [{ kind: "image", image }, { kind: "dot" }] } });
    fireEvent.change(box, { target: { value: reply } });
    expect(within(dialog).getByText("2 layers")).toBeTruthy();
    expect(within(dialog).getByText(`Picture not shown. ${pictureRefusals.tooLarge}`)).toBeTruthy();
  });
});

describe("the AI dialog in the desktop host", () => {
  afterEach(() => {
    delete window.__TARVEX__;
  });

  /** The dialog over a fake host whose clipboard read answers `read`, at its reply step. */
  async function desktopReplyStep(read: () => unknown) {
    vi.resetModules();
    const desktop = new FakeDesktop();
    desktop.answers.set("host.clipboard.read_text", read);
    window.__TARVEX__ = desktop.host;
    const { AiCreateDialog: Dialog } = await import("./AiCreateDialog");
    const toasts = await import("../../ui/toasts");
    const user = userEvent.setup();
    render(<Dialog onAdd={vi.fn()} onClose={vi.fn()} />);
    await user.click(screen.getByRole("button", { name: "I already have an answer" }));
    const dialog = screen.getByRole("dialog", { name: "Create a crosshair with AI" });
    const box = within(dialog).getByRole("textbox", { name: "The AI's reply" }) as HTMLTextAreaElement;
    const pasteButton = within(dialog).getByRole("button", { name: "Paste from clipboard" });
    const errors = () => toasts.toastStore.get().filter((toast) => toast.tone === "error").map((toast) => toast.text);
    return { user, dialog, box, pasteButton, errors, desktop };
  }

  it("says the answer is too long when the host finds more on the clipboard than the box holds, and keeps the box", async () => {
    const { user, dialog, box, pasteButton, errors } = await desktopReplyStep(() => ({ tooLong: true }));
    fireEvent.change(box, { target: { value: REPLY } });
    await user.click(pasteButton);
    expect(box.value).toBe(REPLY);
    expect((await within(dialog).findByRole("alert")).textContent).toBe(aiReplyMessages.tooLong);
    expect(errors()).toEqual([]);
  });

  it("pastes what the host reads from the system clipboard, not the page's own clipboard", async () => {
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { readText: async () => Promise.reject(new DOMException("not allowed", "NotAllowedError")) },
    });
    const { user, dialog, box, pasteButton, errors, desktop } = await desktopReplyStep(() => REPLY);
    await user.click(pasteButton);
    expect(box.value).toBe(REPLY);
    expect(within(dialog).getByText("1 layer")).toBeTruthy();
    expect(desktop.sent.map((sent) => sent.name)).toContain("host.clipboard.read_text");
    expect(errors()).toEqual([]);
  });

  it("says in the box why a paste brought nothing, the same by either way it came, and keeps the box", async () => {
    const { user, dialog, box, pasteButton, errors } = await desktopReplyStep(() => ({ noAnswer: true }));
    fireEvent.change(box, { target: { value: REPLY } });
    const said = async () => (await within(dialog).findByRole("alert")).textContent;
    await user.click(pasteButton);
    expect(await said()).toBe(pasteRefusalMessages.noAnswer);
    // The same refusals, of a paste into the box (Ctrl+V, a middle click).
    const cases: { reason: PasteRefusal; said: string | null }[] = [
      { reason: "tooLong", said: aiReplyMessages.tooLong },
      { reason: "noAnswer", said: pasteRefusalMessages.noAnswer },
      // Left to the window's own toast.
      { reason: "failed", said: null },
    ];
    for (const c of cases) {
      // Typing brings the reading back.
      fireEvent.change(box, { target: { value: "" } });
      fireEvent.change(box, { target: { value: REPLY } });
      expect(within(dialog).getByText("1 layer")).toBeTruthy();
      expect(announcePasteRefusal(box, c.reason)).toBe(c.said !== null);
      if (c.said !== null) expect(await said()).toBe(c.said);
      expect(box.value).toBe(REPLY);
    }
    expect(errors()).toEqual([]);
  });

  it("says how to paste by hand when the host cannot read the clipboard, and keeps the box", async () => {
    let answer: () => unknown = () => {
      throw "the clipboard holds no text";
    };
    const { user, box, pasteButton, errors } = await desktopReplyStep(() => answer());
    fireEvent.change(box, { target: { value: REPLY } });
    await user.click(pasteButton);
    // An answer that is no text is a failure too.
    answer = () => null;
    await user.click(pasteButton);
    expect(box.value).toBe(REPLY);
    expect(errors()).toEqual([
      "Couldn't read the clipboard. Paste into the box with Ctrl+V.",
      "Couldn't read the clipboard. Paste into the box with Ctrl+V.",
    ]);
  });
});

describe("the AI description box", () => {
  function descriptionStep() {
    const user = userEvent.setup();
    render(<AiCreateDialog onAdd={vi.fn()} onClose={vi.fn()} />);
    const dialog = screen.getByRole("dialog", { name: "Create a crosshair with AI" });
    const box = within(dialog).getByRole("textbox", { name: "Describe your crosshair" }) as HTMLTextAreaElement;
    const prompt = () => dialog.querySelector(".ai-prompt pre")!.textContent!;
    return { user, box, prompt };
  }

  it("holds at most 600 characters of a text a script sets with an input event, and describes the crosshair by them", () => {
    const { box, prompt } = descriptionStep();
    expect(box.maxLength).toBe(AI_DESCRIPTION_LIMIT);
    fireEvent.change(box, { target: { value: HUGE } });
    expect(box.value).toBe(HUGE.slice(0, AI_DESCRIPTION_LIMIT));
    expect(prompt().endsWith(`DESIGN THIS CROSSHAIR\n${HUGE.slice(0, AI_DESCRIPTION_LIMIT)}`)).toBe(true);
  });

  it("holds at most 600 characters of a text a script sets without an input event", () => {
    const { box } = descriptionStep();
    box.value = HUGE;
    expect(box.value).toBe(HUGE.slice(0, AI_DESCRIPTION_LIMIT));
  });

  it("takes a description typed within the limit as it is", async () => {
    const { user, box, prompt } = descriptionStep();
    await user.type(box, "a red dot");
    expect(box.value).toBe("a red dot");
    expect(prompt().endsWith("a red dot")).toBe(true);
  });
});
