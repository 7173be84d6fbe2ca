// @vitest-environment jsdom
import "./testing";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { openLayerCount } from "./layers";
import { Modal } from "./Modal";
import { Popover, type PopoverCloseReason } from "./Popover";
import { Slider } from "./Slider";

/** A button that opens a popover holding `children`; records why it closed. */
function Opener({ name, children, closed, keepOpen }: {
  readonly name: string;
  readonly children?: ReactNode;
  readonly closed: string[];
  readonly keepOpen?: () => boolean;
}) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  return (
    <>
      <button ref={button} onClick={() => setOpen(!open)}>
        {name}
      </button>
      {open && (
        <Popover
          anchor={button.current}
          label={`${name} panel`}
          keepOpenOnBlur={keepOpen}
          onClose={(reason: PopoverCloseReason) => {
            closed.push(`${name} ${reason}`);
            setOpen(false);
          }}
        >
          {children}
        </Popover>
      )}
    </>
  );
}

const panel = (name: string) => screen.queryByRole("dialog", { name: `${name} panel` });

function nested(closed: string[]) {
  render(
    <>
      <p>page</p>
      <Opener name="parent" closed={closed}>
        <Opener name="child" closed={closed}>
          <span>inside child</span>
        </Opener>
      </Opener>
    </>,
  );
}

async function openBoth() {
  await userEvent.click(screen.getByText("parent"));
  await userEvent.click(screen.getByText("child"));
  expect(openLayerCount()).toBe(2);
}

describe("floating layers", () => {
  it("Escape closes the topmost layer only, and nothing below hears it", async () => {
    const closed: string[] = [];
    nested(closed);
    const page = vi.fn();
    window.addEventListener("keydown", page);
    await openBoth();
    await userEvent.keyboard("{Escape}");
    expect(closed).toEqual(["child escape"]);
    expect(panel("parent")).not.toBeNull();
    await userEvent.keyboard("{Escape}");
    expect(closed).toEqual(["child escape", "parent escape"]);
    expect(page).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    expect(page).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", page);
  });

  it("a press outside closes only the topmost; a press inside the child is inside its parent", async () => {
    const closed: string[] = [];
    nested(closed);
    await openBoth();
    await userEvent.click(screen.getByText("inside child"));
    expect(closed).toEqual([]);
    await userEvent.click(screen.getByText("page"));
    expect(closed).toEqual(["child outside"]);
    await userEvent.click(screen.getByText("page"));
    expect(closed).toEqual(["child outside", "parent outside"]);
    expect(openLayerCount()).toBe(0);
  });

  it("a press on the anchor is left to the anchor, which toggles", async () => {
    const closed: string[] = [];
    nested(closed);
    await userEvent.click(screen.getByText("parent"));
    await userEvent.click(screen.getByText("parent"));
    expect(closed).toEqual([]);
    expect(panel("parent")).toBeNull();
  });

  it("the window losing focus closes popovers, except one that asks to stay and those below it", async () => {
    const closed: string[] = [];
    let picking = true;
    render(
      <Opener name="parent" closed={closed}>
        <Opener name="color" closed={closed} keepOpen={() => picking} />
      </Opener>,
    );
    await userEvent.click(screen.getByText("parent"));
    await userEvent.click(screen.getByText("color"));
    act(() => void window.dispatchEvent(new Event("blur")));
    expect(closed).toEqual([]);
    picking = false;
    act(() => void window.dispatchEvent(new Event("blur")));
    expect(closed).toEqual(["color blur", "parent blur"]);
  });

  it("Escape in a typed entry inside a popover inside a dialog closes only the entry", async () => {
    const closed: string[] = [];
    function Dialog() {
      const [value, setValue] = useState(3);
      return (
        <Modal title="Settings" onClose={() => closed.push("dialog")}>
          <Opener name="more" closed={closed}>
            <Slider label="Size" value={value} min={0} max={9} onChange={setValue} />
          </Opener>
        </Modal>
      );
    }
    render(<Dialog />);
    await userEvent.click(screen.getByText("more"));
    screen.getByRole("slider").focus();
    await userEvent.keyboard("{Enter}5{Escape}");
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByRole("slider").textContent).toBe("3");
    expect(closed).toEqual([]);
    await userEvent.keyboard("{Escape}");
    expect(closed).toEqual(["more escape"]);
    await userEvent.keyboard("{Escape}");
    expect(closed).toEqual(["more escape", "dialog"]);
  });

  it("a dialog closes on its backdrop, its close button and Escape, not on presses inside or a lost focus", async () => {
    const onClose = vi.fn();
    render(
      <Modal title="Rename" eyebrow="Library" onClose={onClose} footer={<button>Save</button>}>
        <input aria-label="Name" />
      </Modal>,
    );
    const dialog = screen.getByRole("dialog", { name: "Rename" });
    expect(dialog.textContent).toContain("Library");
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Name" }));
    fireEvent.pointerDown(screen.getByRole("textbox"));
    act(() => void window.dispatchEvent(new Event("blur")));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(dialog.parentElement!);
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
