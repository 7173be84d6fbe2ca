// @vitest-environment jsdom
import "./testing";
import { fireEvent, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { renderNumeric } from "./numericTesting";
import { ScrubField, scrubTooltip, type ScrubFieldProps } from "./ScrubField";
import { TOOLTIP_ATTRIBUTE } from "./Tooltip";

const gap = { label: "Gap", value: 10, min: 0, max: 250, unit: "px", def: 4 };

function scrub(props: Omit<ScrubFieldProps, "onChange" | "onBegin">) {
  const { calls } = renderNumeric(ScrubField, props);
  return { calls, field: screen.getByRole("spinbutton") };
}

/** A press, moves to the given pointer x positions (from 100), and a release. */
function drag(field: HTMLElement, xs: readonly number[], shiftKey = false) {
  fireEvent.pointerDown(field, { button: 0, clientX: 100, pointerId: 1 });
  for (const x of xs) fireEvent.pointerMove(field, { clientX: x, pointerId: 1, shiftKey });
  fireEvent.pointerUp(field, { pointerId: 1 });
}

describe("ScrubField", () => {
  it.each([
    [undefined, undefined, "Drag sideways to change · click to type"],
    ["Soft blur", undefined, "Soft blur\nDrag sideways to change · click to type"],
    [undefined, "4px", "Drag sideways to change · click to type · right-click to reset (4px)"],
  ])("tooltip with hint %j and default %j", (hint, def, text) => {
    expect(scrubTooltip(hint, def)).toBe(text);
  });

  it("marks a value that differs from its default, and offers the reset in its tooltip", () => {
    const { field } = scrub(gap);
    expect(field.classList.contains("changed")).toBe(true);
    expect(field.getAttribute(TOOLTIP_ATTRIBUTE)).toContain("right-click to reset (4px)");
    expect(field.getAttribute("aria-valuetext")).toBe("10px");
  });

  it.each([
    // range, pointer xs, shift, calls, typed entry opened by the release
    ["0..250 moves a step per 2 px", gap, [104, 106, 110], false, ["begin", "change 12", "change 13", "change 15"], false],
    ["under 3 px is still a click", gap, [101, 102.9, 97.1], false, [], true],
    ["0..4 moves a step per 10 px", { ...gap, value: 1, max: 4 }, [105, 114, 116, 200], false, ["begin", "change 2", "change 3", "change 4"], false],
    ["ten steps with Shift", gap, [104], true, ["begin", "change 30"], false],
    ["back to the start reports the start", gap, [110, 100], false, ["begin", "change 15", "change 10"], false],
  ])("drag: %s", (_, props, xs, shift, expected, typing) => {
    const { calls, field } = scrub(props);
    drag(field, xs, shift);
    expect(calls).toEqual(expected);
    expect(screen.queryByRole("textbox") !== null).toBe(typing);
  });

  it("a click without movement types a number, with the text selected", async () => {
    const { calls, field } = scrub({ ...gap, display: 100, value: 0.5, max: 1, step: 0.01, unit: "%" });
    drag(field, [101]);
    const entry = screen.getByRole("textbox") as HTMLInputElement;
    expect(entry.value).toBe("50");
    expect([entry.selectionStart, entry.selectionEnd]).toEqual([0, 2]);
    await userEvent.keyboard("62,5 %{Enter}");
    expect(calls).toEqual(["begin", "change 0.63"]);
  });

  it.each([["   "], ["px"], ["abc"]])("a typed %j changes nothing", async (text) => {
    const { calls, field } = scrub(gap);
    drag(field, []);
    await userEvent.keyboard(`${text}{Enter}`);
    expect(calls).toEqual([]);
  });

  it("Escape leaves the typed text unapplied", async () => {
    const { calls, field } = scrub(gap);
    drag(field, []);
    await userEvent.keyboard("99{Escape}");
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(document.activeElement).toBe(field);
    expect(calls).toEqual([]);
  });

  it("right-click resets a changed value and never when it already is the default", () => {
    const { calls, field } = scrub(gap);
    expect(fireEvent.contextMenu(field)).toBe(false);
    expect(calls).toEqual(["begin", "change 4"]);
    expect(fireEvent.contextMenu(field)).toBe(false);
    expect(calls).toEqual(["begin", "change 4"]);
    expect(field.classList.contains("changed")).toBe(false);
  });

  it.each([
    ["{ArrowUp}", ["begin", "change 11"]],
    ["{ArrowLeft}{ArrowDown}", ["begin", "change 9", "begin", "change 8"]],
    ["{Shift>}{ArrowRight}{/Shift}", ["begin", "change 20"]],
  ])("steps with %s", async (keys, expected) => {
    const { calls, field } = scrub(gap);
    field.focus();
    await userEvent.keyboard(keys);
    expect(calls).toEqual(expected);
  });

  it("Enter opens typed entry", async () => {
    const { field } = scrub(gap);
    field.focus();
    await userEvent.keyboard("{Enter}");
    expect(document.activeElement).toBe(screen.getByRole("textbox"));
  });
});
