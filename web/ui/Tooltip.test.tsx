// @vitest-environment jsdom
import "./testing";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { Plus } from "lucide-react";
import { describe, expect, it } from "vitest";
import { IconButton } from "./Button";
import { MenuList } from "./MenuList";
import { Modal } from "./Modal";
import { Popover } from "./Popover";
import { Tooltip, TooltipProvider } from "./Tooltip";

const user = () => userEvent.setup();
// Counted as it shows, whatever a modal dialog hides from assistive technology meanwhile.
const shown = () => screen.queryByRole("tooltip", { hidden: true })?.textContent ?? null;
/** Longer than a tooltip waits under a resting pointer. */
async function rest() {
  await act(() => new Promise((resolve) => setTimeout(resolve, 600)));
}

/** A button that opens a menu, a field in the menu with a tooltip of its own, and a dialog. */
function Page({ withButton = true }: { readonly withButton?: boolean }) {
  const [menu, setMenu] = useState(false);
  const [dialog, setDialog] = useState(false);
  const opener = useRef<HTMLButtonElement>(null);
  return (
    <TooltipProvider>
      {withButton && <IconButton ref={opener} icon={Plus} title="New layer" onClick={() => setMenu(!menu)} />}
      <IconButton icon={Plus} title="Open the dialog" onClick={() => setDialog(true)} />
      <Tooltip text="The whole row">
        <div>
          row <IconButton icon={Plus} tiny title="Hide layer" />
        </div>
      </Tooltip>
      {menu && (
        <Popover anchor={opener.current} onClose={() => setMenu(false)}>
          <IconButton icon={Plus} title="Inside the menu" />
          <MenuList entries={[{ label: "Cross" }]} onClose={() => setMenu(false)} />
        </Popover>
      )}
      {dialog && (
        <Modal title="A dialog" onClose={() => setDialog(false)}>
          <IconButton icon={Plus} title="In the dialog" />
        </Modal>
      )}
    </TooltipProvider>
  );
}

describe("Tooltip", () => {
  it("shows after the pointer rests on the control and goes with the pointer or a press", async () => {
    const u = user();
    render(<Page />);
    const button = screen.getByRole("button", { name: "New layer" });
    await u.hover(button);
    expect(shown()).toBeNull();
    await rest();
    expect(shown()).toBe("New layer");
    await u.unhover(button);
    expect(shown()).toBeNull();
    await u.hover(screen.getByRole("button", { name: "Open the dialog" }));
    await rest();
    fireEvent.pointerDown(screen.getByRole("button", { name: "Open the dialog" }));
    expect(shown()).toBeNull();
  });

  it("never outlives its control", async () => {
    const u = user();
    const { rerender } = render(<Page />);
    await u.hover(screen.getByRole("button", { name: "New layer" }));
    await rest();
    expect(shown()).toBe("New layer");
    rerender(<Page withButton={false} />);
    await act(async () => {});
    expect(shown()).toBeNull();
  });

  it("shows nothing of the controls outside an open menu, its opener included, and those inside it as usual", async () => {
    const u = user();
    render(<Page />);
    const opener = screen.getByRole("button", { name: "New layer" });
    await u.click(opener);
    expect(screen.getByRole("menu")).toBeTruthy();
    for (const name of ["New layer", "Open the dialog"]) {
      await u.hover(screen.getByRole("button", { name }));
      await rest();
      expect(shown()).toBeNull();
    }
    await u.hover(screen.getByRole("button", { name: "Inside the menu" }));
    await rest();
    expect(shown()).toBe("Inside the menu");
    await u.keyboard("{Escape}");
    await u.unhover(opener);
    await u.hover(opener);
    await rest();
    expect(shown()).toBe("New layer");
  });

  it("goes when a menu or dialog opens over it, and shows inside the dialog", async () => {
    const u = user();
    render(<Page />);
    const button = screen.getByRole("button", { name: "Open the dialog" });
    await u.hover(button);
    await rest();
    expect(shown()).toBe("Open the dialog");
    act(() => button.click());
    expect(screen.getByRole("dialog", { name: "A dialog" })).toBeTruthy();
    expect(shown()).toBeNull();
    await u.hover(screen.getByRole("button", { name: "In the dialog" }));
    await rest();
    expect(shown()).toBe("In the dialog");
  });

  it("shows the innermost control's own tooltip, not the one around it", async () => {
    const u = user();
    render(<Page />);
    await u.hover(screen.getByText("row"));
    await rest();
    expect(shown()).toBe("The whole row");
    await u.hover(screen.getByRole("button", { name: "Hide layer" }));
    await rest();
    expect(screen.getAllByRole("tooltip", { hidden: true }).map((tip) => tip.textContent)).toEqual(["Hide layer"]);
  });

  it("goes with a scroll and comes back for the control resting under the pointer, unless it was pressed", async () => {
    const u = user();
    render(<Page />);
    const button = screen.getByRole("button", { name: "New layer" });
    document.elementFromPoint = () => button;
    try {
      const scroll = () => act(() => void window.dispatchEvent(new Event("scroll")));
      // A scroll while the tooltip still waits (scrolling the control into view) does not lose it.
      await u.hover(button);
      await scroll();
      await rest();
      expect(shown()).toBe("New layer");
      await scroll();
      expect(shown()).toBeNull();
      await rest();
      expect(shown()).toBe("New layer");
      fireEvent.pointerDown(button);
      await scroll();
      await rest();
      expect(shown()).toBeNull();
    } finally {
      Reflect.deleteProperty(document, "elementFromPoint");
    }
  });

  it("shows nothing for the focus a click gives", async () => {
    const u = user();
    render(<Page />);
    await u.click(screen.getByRole("button", { name: "Open the dialog" }));
    await u.keyboard("{Escape}");
    await rest();
    expect(shown()).toBeNull();
  });
});
