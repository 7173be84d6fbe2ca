// @vitest-environment jsdom
import "./testing";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { Trash2 } from "lucide-react";
import { describe, expect, it } from "vitest";
import { MenuList, type MenuEntry } from "./MenuList";
import { SelectMenu } from "./SelectMenu";
import { useContextMenu } from "./useContextMenu";

function entries(log: string[]): MenuEntry[] {
  return [
    { label: "Edit", onClick: () => log.push("edit") },
    { label: "Share", hint: "A code for friends", disabled: true, onClick: () => log.push("share") },
    { separator: true },
    { label: "Delete", icon: Trash2, danger: true, onClick: () => log.push("delete") },
  ];
}

describe("MenuList", () => {
  it("closes first, then runs the item; disabled items are inert; separators are lines", async () => {
    const log: string[] = [];
    render(<MenuList entries={entries(log)} onClose={() => log.push("close")} />);
    expect(screen.getByRole("separator")).toBeTruthy();
    expect(screen.getByRole("menuitem", { name: /Share/ }).textContent).toContain("A code for friends");
    expect(screen.getByRole("menuitem", { name: "Delete" }).classList.contains("danger")).toBe(true);
    await userEvent.click(screen.getByRole("menuitem", { name: /Share/ }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(log).toEqual(["close", "delete"]);
  });

  it.each([
    ["{ArrowDown}", "Delete"],
    ["{ArrowDown}{ArrowDown}", "Edit"],
    ["{ArrowUp}", "Delete"],
    ["{End}{Home}", "Edit"],
  ])("moves the focus with %s, skipping disabled items", async (keys, focused) => {
    render(<MenuList entries={entries([])} onClose={() => {}} />);
    expect(document.activeElement?.textContent).toBe("Edit");
    await userEvent.keyboard(keys);
    expect(document.activeElement?.textContent).toBe(focused);
  });

  it("Enter runs the focused item; Tab closes the menu", async () => {
    const log: string[] = [];
    render(<MenuList entries={entries(log)} onClose={() => log.push("close")} />);
    await userEvent.keyboard("{ArrowDown}{Enter}");
    await userEvent.keyboard("{Tab}");
    expect(log).toEqual(["close", "delete", "close"]);
  });
});

function Select({ initial }: { readonly initial: number }) {
  const [value, setValue] = useState(initial);
  return (
    <SelectMenu
      label="Screen"
      value={value}
      onChange={setValue}
      options={[
        { value: -1, label: "Automatic", hint: "Where the game is" },
        { value: 0, label: "Screen #1" },
        { value: 1, label: "Screen #2", disabled: true },
      ]}
    />
  );
}

describe("SelectMenu", () => {
  it("shows the chosen label, checks it in the list, and reports a choice", async () => {
    render(<Select initial={0} />);
    const button = screen.getByRole("button", { name: "Screen: Screen #1" });
    await userEvent.click(button);
    expect(screen.getByRole("menuitemradio", { name: "Screen #1" }).getAttribute("aria-checked")).toBe("true");
    expect(document.activeElement).toBe(screen.getByRole("menuitemradio", { name: "Screen #1" }));
    expect(screen.getByRole("menuitemradio", { name: /Screen #2/ })).toHaveProperty("disabled", true);
    await userEvent.click(screen.getByRole("menuitemradio", { name: /Automatic/ }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button.textContent).toBe("Automatic");
  });

  it("says 'Choose…' when no option has the value", () => {
    render(<Select initial={7} />);
    expect(screen.getByRole("button").textContent).toBe("Choose…");
  });
});

function ContextArea() {
  const menu = useContextMenu();
  const list: MenuEntry[] = [{ label: "Rename" }];
  return (
    <>
      <div onContextMenu={(event) => menu.open(event, list)}>card</div>
      <button onClick={(event) => menu.openAt(event.currentTarget, list)}>more</button>
      {menu.menu}
    </>
  );
}

describe("useContextMenu", () => {
  it("opens at the pointer instead of the webview's menu, and under an element that toggles it", async () => {
    render(<ContextArea />);
    expect(fireEvent.contextMenu(screen.getByText("card"), { clientX: 40, clientY: 50 })).toBe(false);
    expect(screen.getByRole("menuitem", { name: "Rename" })).toBeTruthy();
    await userEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
    expect(screen.queryByRole("menu")).toBeNull();
    await userEvent.click(screen.getByText("more"));
    expect(screen.getByRole("menu")).toBeTruthy();
    await userEvent.click(screen.getByText("more"));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
