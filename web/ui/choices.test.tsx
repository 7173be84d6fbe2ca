// @vitest-environment jsdom
import "./testing";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Pill, PillToggle } from "./Pill";
import { SegmentedControl } from "./SegmentedControl";
import { ToggleSwitch } from "./ToggleSwitch";

describe("two-state buttons", () => {
  it.each([
    ["switch on", (f: () => void) => <ToggleSwitch checked label="Tray" onChange={f} />, "switch", false],
    ["switch off", (f: () => void) => <ToggleSwitch checked={false} label="Tray" onChange={f} />, "switch", true],
    ["pill on", (f: () => void) => <PillToggle on onChange={f}>Tray</PillToggle>, "button", false],
    ["cell off", (f: () => void) => <PillToggle cell on={false} onChange={f}>Tray</PillToggle>, "button", true],
  ])("%s reports the opposite state", async (_, draw, role, expected) => {
    const onChange = vi.fn();
    render(draw(onChange));
    await userEvent.click(screen.getByRole(role, { name: "Tray" }));
    expect(onChange).toHaveBeenCalledWith(expected);
  });

  it("a disabled switch does nothing", async () => {
    const onChange = vi.fn();
    render(<ToggleSwitch checked label="Tray" disabled onChange={onChange} />);
    await userEvent.click(screen.getByRole("switch"));
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole("switch").getAttribute("aria-checked")).toBe("true");
  });

  it("a pill is a label, or a button when it has an action", async () => {
    const onClick = vi.fn();
    render(
      <>
        <Pill>label</Pill>
        <Pill onClick={onClick}>action</Pill>
      </>,
    );
    expect(screen.queryByRole("button", { name: "label" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "action" }));
    expect(onClick).toHaveBeenCalled();
  });
});

describe("SegmentedControl", () => {
  const options = [
    { value: "press", label: "Press" },
    { value: "cycle", label: "Cycle" },
    { value: "hold", label: "Hold", disabled: true },
  ];

  it("marks the chosen option, reports clicks, and disables one option or all", async () => {
    const onChange = vi.fn();
    const { rerender } = render(<SegmentedControl label="Mode" value="press" options={options} onChange={onChange} />);
    expect(screen.getByRole("button", { name: "Press" }).getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(screen.getByRole("button", { name: "Cycle" }));
    await userEvent.click(screen.getByRole("button", { name: "Hold" }));
    expect(onChange.mock.calls).toEqual([["cycle"]]);
    rerender(<SegmentedControl label="Mode" value="press" options={options} onChange={onChange} disabled />);
    expect(screen.getAllByRole("button").every((button) => (button as HTMLButtonElement).disabled)).toBe(true);
  });
});
