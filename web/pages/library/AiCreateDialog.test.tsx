// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AiCreateDialog } from "./AiCreateDialog";
import { dataUrl, pngBytes } from "../../model/pictureFixture";
import { pictureRefusals } from "../../model/pictures";
import { AI_REPLY_LIMIT, aiReplyMessages } from "./aiPrompt";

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

  it("reads a reply whose picture is over the limits and says the picture is not shown", async () => {
    const { dialog, box } = await replyStep();
    const image = dataUrl("image/png", pngBytes(16000, 16000));
    const reply = JSON.stringify({ crosshair: { name: "Huge", layers: [{ kind: "image", image }, { kind: "dot" }] } });
    fireEvent.change(box, { target: { value: reply } });
    expect(within(dialog).getByText("2 layers")).toBeTruthy();
    expect(within(dialog).getByText(`Picture not shown. ${pictureRefusals.tooLarge}`)).toBeTruthy();
  });
});
