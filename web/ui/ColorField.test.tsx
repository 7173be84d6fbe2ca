// @vitest-environment jsdom
import "./testing";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { ColorField } from "./ColorField";
import { addRecentColor, hexEntry, readRecentColors, RECENT_COLORS_KEY } from "./colors";

const stored = () => JSON.parse(localStorage.getItem(RECENT_COLORS_KEY) ?? "null");

describe("recent colours", () => {
  it.each([
    ["missing", null, []],
    ["not JSON", "[", []],
    ["not a list", '{"a":1}', []],
    ["bad entries dropped", '["#AABBCC", "red", 5, "#12345", "#00ff00"]', ["#AABBCC", "#00ff00"]],
    ["at most 12", JSON.stringify(Array.from({ length: 14 }, (_, i) => `#0000${(i + 16).toString(16)}`)), Array.from({ length: 12 }, (_, i) => `#0000${(i + 16).toString(16)}`)],
  ])("reads %s", (_, text, colors) => {
    if (text !== null) localStorage.setItem(RECENT_COLORS_KEY, text);
    expect(readRecentColors()).toEqual(colors);
  });

  it("puts a colour first, once, in lower case, and keeps twelve", () => {
    localStorage.setItem(RECENT_COLORS_KEY, JSON.stringify(Array.from({ length: 12 }, (_, i) => `#1111${(i + 16).toString(16)}`)));
    addRecentColor("#11111A");
    expect(stored()[0]).toBe("#11111a");
    expect(stored()).toHaveLength(12);
    expect(new Set(stored()).size).toBe(12);
    addRecentColor("#ABCDEF");
    expect(stored().slice(0, 2)).toEqual(["#abcdef", "#11111a"]);
    expect(stored()).not.toContain("#11111f");
  });

  it.each([
    ["FF0000", "#ff0000"],
    ["#aAbBcC", "#aabbcc"],
    ["12 34 56 78", "#123456"],
    ["ff00", undefined],
    ["ghijkl", undefined],
  ])("hex entry %j gives %j", (text, color) => {
    expect(hexEntry(text)).toBe(color);
  });
});

function Field({ log, initial = "#38f28b" }: { readonly log: string[]; readonly initial?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <p>page</p>
      <ColorField
        label="Fill"
        value={value}
        onBegin={() => log.push("begin")}
        onChange={(color) => {
          log.push(color);
          setValue(color);
        }}
      />
    </>
  );
}

const field = () => screen.getByRole("button", { name: /^Fill:/ });
const hexInput = () => screen.getByRole("textbox", { name: "Hex color" }) as HTMLInputElement;

async function open(log: string[] = [], initial?: string) {
  render(<Field log={log} initial={initial} />);
  await userEvent.click(field());
  return log;
}

afterEach(() => {
  delete (window as unknown as { EyeDropper?: unknown }).EyeDropper;
});

describe("ColorField", () => {
  it("shows the hex code and a chip, and only the chip when compact", () => {
    const { rerender } = render(<ColorField value="#38f28b" onChange={() => {}} />);
    expect(screen.getByRole("button").textContent).toBe("38F28B");
    rerender(<ColorField value="#38f28b" onChange={() => {}} compact />);
    expect(screen.getByRole("button").textContent).toBe("");
    expect(screen.getByRole("button", { name: "Color: #38F28B" })).toBeTruthy();
  });

  it("marks the current swatch and sets a clicked one as one undo step", async () => {
    const log = await open();
    expect(screen.queryByText("Recent")).toBeNull();
    expect(screen.getByRole("button", { name: "#38F28B" }).getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(screen.getByRole("button", { name: "#FF3B4A" }));
    expect(log).toEqual(["begin", "#ff3b4a"]);
    expect(hexInput().value).toBe("FF3B4A");
  });

  it.each([
    ["a press outside", async () => userEvent.click(screen.getByText("page")), ["#ff7a1a"]],
    ["Escape", async () => userEvent.keyboard("{Escape}"), ["#ff7a1a"]],
    ["the window losing focus", async () => act(() => void window.dispatchEvent(new Event("blur"))), ["#ff7a1a"]],
    ["its own button", async () => userEvent.click(field()), null],
  ])("closing by %s remembers the colour: %j", async (_, close, recent) => {
    await open();
    await userEvent.click(screen.getByRole("button", { name: "#FF7A1A" }));
    await close();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(stored()).toEqual(recent);
  });

  it("offers the remembered colours the next time it opens", async () => {
    localStorage.setItem(RECENT_COLORS_KEY, '["#123456"]');
    await open();
    expect(screen.getByText("Recent")).toBeTruthy();
    expect(screen.getByText("Colors")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "#123456" })).toHaveLength(1);
  });

  it.each([
    ["six digits with Enter", "{Enter}", "FF00AA", ["begin", "#ff00aa"]],
    ["fewer than six digits", "{Enter}", "ff00", []],
    ["a '#' takes one of the six places", "{Enter}", "#0A0B0C", []],
    ["six digits on leaving", "{Tab}", "0A0B0C", ["begin", "#0a0b0c"]],
  ])("the hex entry: %s", async (_, commit, text, expected) => {
    const log = await open();
    await userEvent.clear(hexInput());
    await userEvent.type(hexInput(), `${text}${commit}`);
    expect(log).toEqual(expected);
    expect(hexInput().value).toBe(expected.length ? expected[1]!.slice(1).toUpperCase() : "38F28B");
  });

  it("opens ready for a typed code, even with recent colours before the palette", async () => {
    localStorage.setItem(RECENT_COLORS_KEY, '["#ff3b4a"]');
    const log = await open();
    expect(document.activeElement).toBe(hexInput());
    await userEvent.keyboard("FFFF00{Enter}");
    expect(log).toEqual(["begin", "#ffff00"]);
    expect(hexInput().value).toBe("FFFF00");
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("a focused hex entry follows a colour picked elsewhere until the user types in it", async () => {
    const log: string[] = [];
    const fieldOf = (value: string) => (
      <ColorField label="Fill" value={value} onBegin={() => log.push("begin")} onChange={(color) => log.push(color)} />
    );
    const { rerender } = render(fieldOf("#38f28b"));
    await userEvent.click(field());
    rerender(fieldOf("#ff3b4a"));
    expect(hexInput().value).toBe("FF3B4A");
    expect(document.activeElement).toBe(hexInput());
    await userEvent.clear(hexInput());
    await userEvent.type(hexInput(), "12");
    rerender(fieldOf("#0000ff"));
    rerender(fieldOf("#00ff00"));
    expect(hexInput().value).toBe("12");
    await userEvent.type(hexInput(), "3456{Enter}");
    expect(log).toEqual(["begin", "#123456"]);
  });

  it("a typed hex is applied by a press outside and dropped by Escape", async () => {
    const log = await open();
    await userEvent.clear(hexInput());
    await userEvent.type(hexInput(), "0000ff");
    await userEvent.keyboard("{Escape}");
    expect(log).toEqual([]);
    expect(stored()).toEqual(["#38f28b"]);
    await userEvent.click(field());
    await userEvent.clear(hexInput());
    await userEvent.type(hexInput(), "00ff00");
    await userEvent.click(screen.getByText("page"));
    expect(log).toEqual(["begin", "#00ff00"]);
    expect(stored()).toEqual(["#00ff00", "#38f28b"]);
  });

  it("stays open while the system colour picker has the focus", async () => {
    const log = await open();
    await userEvent.click(screen.getByLabelText("Pick a color"));
    expect(log).toEqual(["begin"]);
    act(() => void window.dispatchEvent(new Event("blur")));
    expect(screen.getByRole("dialog")).toBeTruthy();
    act(() => void window.dispatchEvent(new Event("focus")));
    act(() => void window.dispatchEvent(new Event("blur")));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("takes a colour from the screen where the eyedropper exists; a cancel changes nothing", async () => {
    let picks = 0;
    (window as unknown as { EyeDropper: unknown }).EyeDropper = class {
      open() {
        picks += 1;
        return picks === 1
          ? Promise.resolve({ sRGBHex: "#AABBCC" })
          : Promise.reject(new DOMException("cancelled", "AbortError"));
      }
    };
    const log = await open();
    await userEvent.click(screen.getByRole("button", { name: "Pick a color from the screen" }));
    await userEvent.click(screen.getByRole("button", { name: "Pick a color from the screen" }));
    expect(log).toEqual(["begin", "#aabbcc"]);
  });

  it("offers no eyedropper where the webview has none", async () => {
    await open();
    expect(screen.queryByRole("button", { name: "Pick a color from the screen" })).toBeNull();
  });
});
