// @vitest-environment jsdom
import "./testing";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop } from "../app/fakeDesktop";
import { encodeHotkey } from "../model/hotkeys";
import type { HotkeyFieldProps } from "./HotkeyField";

const CTRL = 1;
const SHIFT = 2;

let desktop: FakeDesktop;
let HotkeyField: (props: HotkeyFieldProps) => JSX.Element;

beforeEach(async () => {
  desktop = new FakeDesktop();
  desktop.answers.set("hotkeys_pause", null);
  window.__TARVEX__ = desktop.host;
  // The bridge finds the host when it loads, and the pause owner is one per page.
  vi.resetModules();
  ({ HotkeyField } = await import("./HotkeyField"));
});

afterEach(() => {
  delete window.__TARVEX__;
  vi.useRealTimers();
});

/** Renders fields that keep their values, recording every reported code. */
function fields(props: Partial<HotkeyFieldProps>[], values: number[] = props.map(() => 118)) {
  const reported: number[] = [];
  function Host() {
    const [codes, setCodes] = useState(values);
    return (
      <>
        {props.map((extra, i) => (
          <HotkeyField
            key={i}
            label={`Key ${i}`}
            value={codes[i]!}
            onChange={(code) => {
              reported.push(code);
              setCodes((all) => all.map((c, j) => (j === i ? code : c)));
            }}
            {...extra}
          />
        ))}
        <p>outside</p>
      </>
    );
  }
  const view = render(<Host />);
  const field = (i = 0) => screen.getByRole("button", { name: new RegExp(`^Key ${i}:`) });
  return { reported, field, view };
}

const pauses = () => desktop.take("hotkeys_pause").map((sent) => (sent.payload as { paused: boolean }).paused);

describe("HotkeyField", () => {
  it("shows key caps, or a dimmed 'Not set'", () => {
    const { field } = fields([{}, {}], [encodeHotkey(120, CTRL | SHIFT), 0]);
    expect([...field(0).querySelectorAll("kbd")].map((cap) => cap.textContent)).toEqual(["Ctrl", "Shift", "F9"]);
    expect(field(1).textContent).toBe("Not set");
  });

  it.each([
    ["Ctrl, Shift, K", {}, "{Control>}{Shift>}k{/Shift}{/Control}", [encodeHotkey(75, CTRL | SHIFT)]],
    ["Ctrl alone where allowed", { allowModsOnly: true }, "{Control}", [encodeHotkey(0, CTRL)]],
    ["Ctrl and Shift released", { allowModsOnly: true }, "{Control>}{Shift>}{/Shift}{/Control}", [encodeHotkey(0, CTRL | SHIFT)]],
    ["Ctrl alone waits for a key", {}, "{Control}{ArrowUp}", [38]],
    ["Escape keeps the binding", {}, "{Escape}{ArrowUp}", []],
    ["Backspace clears", {}, "{Backspace}", [0]],
    ["Delete clears", {}, "{Delete}", [0]],
    ["Ctrl+Backspace binds", {}, "{Control>}{Backspace}{/Control}", [encodeHotkey(8, CTRL)]],
    ["a letter by its physical key", {}, "q", [81]],
  ])("%s", async (_, props: Partial<HotkeyFieldProps>, keys, expected) => {
    const { reported, field } = fields([props]);
    await userEvent.click(field());
    expect(field().textContent).toBe("Press keys or a mouse button…");
    await userEvent.keyboard(keys);
    expect(reported).toEqual(expected);
    expect(field().classList.contains("listening")).toBe(false);
  });

  it("binds Ctrl + Shift + F9 pressed one after the other", async () => {
    const { reported, field } = fields([{}]);
    await userEvent.click(field());
    fireEvent.keyDown(window, { key: "Control", code: "ControlLeft", ctrlKey: true });
    fireEvent.keyDown(window, { key: "Shift", code: "ShiftLeft", ctrlKey: true, shiftKey: true });
    fireEvent.keyDown(window, { key: "F9", code: "F9", ctrlKey: true, shiftKey: true });
    expect(reported).toEqual([encodeHotkey(120, CTRL | SHIFT)]);
    expect(field().textContent).toBe("CtrlShiftF9");
  });

  it("shows the held modifiers while listening, and ignores auto-repeats", async () => {
    const { reported, field } = fields([{}]);
    await userEvent.click(field());
    await userEvent.keyboard("{Control>}{Shift>}");
    expect(field().textContent).toBe("Ctrl + Shift + …");
    fireEvent.keyDown(window, { code: "KeyA", key: "a", repeat: true, ctrlKey: true, shiftKey: true });
    expect(reported).toEqual([]);
  });

  it("keeps every key press from the rest of the page while it listens", async () => {
    const { field } = fields([{}]);
    const elsewhere = vi.fn();
    window.addEventListener("keydown", elsewhere);
    document.addEventListener("keydown", elsewhere, true);
    await userEvent.click(field());
    await userEvent.keyboard("{Control>}r{/Control}");
    expect(elsewhere).not.toHaveBeenCalled();
    await userEvent.keyboard("r");
    expect(elsewhere).toHaveBeenCalled();
    window.removeEventListener("keydown", elsewhere);
    document.removeEventListener("keydown", elsewhere, true);
  });

  it.each([
    ["right button inside", {}, 2, true, [2]],
    ["middle button inside", {}, 1, true, [4]],
    ["a button inside where mouse buttons are not allowed", { allowMouse: false }, 2, true, []],
    ["any press outside cancels", {}, 0, false, []],
  ])("%s", async (_, props: Partial<HotkeyFieldProps>, button, inside, expected) => {
    const { reported, field } = fields([props]);
    await userEvent.click(field());
    if (props.allowMouse === false) expect(field().textContent).toBe("Press a key or combination…");
    fireEvent.mouseDown(inside ? field() : screen.getByText("outside"), { button });
    expect(reported).toEqual(expected);
    expect(field().classList.contains("listening")).toBe(!inside ? false : expected.length === 0);
  });

  it("binds the left button without the click that follows starting over", async () => {
    const { reported, field } = fields([{}]);
    await userEvent.click(field());
    await userEvent.click(field());
    expect(reported).toEqual([1]);
    expect(field().classList.contains("listening")).toBe(false);
    expect(field().textContent).toBe("LMouse");
  });

  it("suppresses the context menu over the field", async () => {
    const { field } = fields([{}]);
    expect(fireEvent.contextMenu(field())).toBe(false);
  });
});

describe("the global hotkey pause", () => {
  it("pauses while a field listens and resumes 400 ms after it stops", async () => {
    vi.useFakeTimers();
    const { field } = fields([{}]);
    fireEvent.click(field());
    await act(async () => {});
    expect(pauses()).toEqual([true]);
    fireEvent.keyDown(window, { key: "F2", code: "F2" });
    await act(async () => {});
    vi.advanceTimersByTime(399);
    expect(pauses()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(pauses()).toEqual([false]);
  });

  it("stays paused when another field starts listening before the resume", async () => {
    vi.useFakeTimers();
    const { field } = fields([{}, {}]);
    fireEvent.click(field(0));
    await act(async () => {});
    fireEvent.keyDown(window, { key: "Escape", code: "Escape" });
    await act(async () => {});
    vi.advanceTimersByTime(300);
    fireEvent.click(field(1));
    await act(async () => {});
    vi.advanceTimersByTime(500);
    expect(pauses()).toEqual([true]);
    fireEvent.keyDown(window, { key: "Escape", code: "Escape" });
    await act(async () => {});
    vi.advanceTimersByTime(400);
    expect(pauses()).toEqual([false]);
  });

  it("resumes after a listening field goes away", async () => {
    vi.useFakeTimers();
    const { field, view } = fields([{}]);
    fireEvent.click(field());
    await act(async () => {});
    view.unmount();
    vi.advanceTimersByTime(400);
    expect(pauses()).toEqual([true, false]);
  });
});
