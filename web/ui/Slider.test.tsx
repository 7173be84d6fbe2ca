// @vitest-environment jsdom
import "./testing";
import { fireEvent, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { renderNumeric } from "./numericTesting";
import { Slider, type SliderProps } from "./Slider";

const percent = { label: "Opacity", value: 0.35, min: 0, max: 1, step: 0.05, display: 100, unit: "%" };
const pixels = { label: "Size", value: 5, min: 0, max: 12, unit: "px" };

function slider(props: Omit<SliderProps, "onChange" | "onBegin">) {
  const { calls } = renderNumeric(Slider, props);
  return { calls, bar: screen.getByRole("slider") };
}

describe("Slider", () => {
  it("shows the value through the display factor, with its fill and accessible range", () => {
    const { bar } = slider(percent);
    expect(bar.textContent).toBe("35%");
    expect(bar).toHaveProperty("ariaValueNow", "0.35");
    expect(bar.getAttribute("aria-valuetext")).toBe("35%");
    expect((bar.querySelector(".slider-fill") as HTMLElement).style.width).toBe("35%");
  });

  it.each([
    ["{ArrowRight}", ["begin", "change 6"]],
    ["{ArrowUp}{ArrowUp}", ["begin", "change 6", "begin", "change 7"]],
    ["{ArrowLeft}", ["begin", "change 4"]],
    ["{Shift>}{ArrowRight}{/Shift}", ["begin", "change 12"]],
    ["{Shift>}{ArrowDown}{/Shift}", ["begin", "change 0"]],
    ["{Shift>}{ArrowRight}{ArrowRight}{/Shift}", ["begin", "change 12"]],
    ["{PageUp}a", []],
  ])("steps with %s", async (keys, expected) => {
    const { calls, bar } = slider(pixels);
    bar.focus();
    await userEvent.keyboard(keys);
    expect(calls).toEqual(expected);
  });

  it("types a value: the nearest multiple of the step, a comma as decimal point", async () => {
    const { calls, bar } = slider(percent);
    fireEvent.doubleClick(bar);
    const entry = screen.getByRole("textbox", { name: "Opacity" });
    expect(entry).toHaveProperty("value", "35");
    expect(document.activeElement).toBe(entry);
    await userEvent.clear(entry);
    await userEvent.type(entry, "42{Enter}");
    expect(calls).toEqual(["begin", "change 0.4"]);
    expect(screen.getByRole("slider").textContent).toBe("40%");
    expect(document.activeElement).toBe(screen.getByRole("slider"));

    screen.getByRole("slider").focus();
    await userEvent.keyboard("{Enter}");
    await userEvent.clear(screen.getByRole("textbox"));
    await userEvent.type(screen.getByRole("textbox"), "62,5");
    await userEvent.click(document.body);
    expect(calls.slice(2)).toEqual(["begin", "change 0.65"]);
  });

  it.each([["{Escape}"], ["abc{Enter}"], ["{Enter}"]])("typing %s changes nothing", async (keys) => {
    const { calls, bar } = slider(pixels);
    fireEvent.doubleClick(bar);
    const entry = screen.getByRole("textbox");
    await userEvent.clear(entry);
    await userEvent.type(entry, keys === "{Escape}" ? "9{Escape}" : keys);
    // Escape closed the entry before the blur that removing it may cause: nothing applied.
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(calls).toEqual([]);
  });

  it("drags from a press: one begin, then the value under the pointer", () => {
    const { calls, bar } = slider(pixels);
    bar.getBoundingClientRect = () => DOMRect.fromRect({ x: 100, y: 0, width: 120, height: 28 });
    fireEvent.pointerDown(bar, { button: 0, clientX: 130, pointerId: 1 });
    fireEvent.pointerMove(bar, { clientX: 160, pointerId: 1 });
    fireEvent.pointerMove(bar, { clientX: 161, pointerId: 1 });
    fireEvent.pointerMove(bar, { clientX: 400, pointerId: 1 });
    fireEvent.pointerUp(bar, { pointerId: 1 });
    fireEvent.pointerMove(bar, { clientX: 100, pointerId: 1 });
    expect(calls).toEqual(["begin", "change 3", "change 6", "change 12"]);
  });

  it("steps with the wheel only while it has the focus", () => {
    const { calls, bar } = slider(pixels);
    fireEvent.wheel(bar, { deltaY: -100 });
    expect(calls).toEqual([]);
    bar.focus();
    fireEvent.wheel(bar, { deltaY: -100 });
    fireEvent.wheel(bar, { deltaY: 100 });
    fireEvent.wheel(bar, { deltaY: 100 });
    expect(calls).toEqual(["begin", "change 6", "begin", "change 5", "begin", "change 4"]);
  });

  it("does nothing while disabled and cannot take the focus", async () => {
    const { calls, bar } = slider({ ...pixels, disabled: true });
    expect(bar.hasAttribute("tabindex")).toBe(false);
    fireEvent.pointerDown(bar, { button: 0, clientX: 10 });
    fireEvent.keyDown(bar, { key: "ArrowRight" });
    fireEvent.doubleClick(bar);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(calls).toEqual([]);
  });
});
