// @vitest-environment jsdom
import "./testing";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { PanelSection } from "./PanelSection";

function section(defaultOpen?: boolean) {
  return render(
    <PanelSection id="fill" title="Fill" defaultOpen={defaultOpen} extra={<button>reset</button>}>
      <p>body</p>
    </PanelSection>,
  );
}

describe("PanelSection", () => {
  it.each([
    [null, undefined, true],
    [null, false, false],
    ["1", false, true],
    ["0", true, false],
    ["junk", false, false],
  ])("stored %j with default %j starts open: %j", (stored, defaultOpen, open) => {
    if (stored !== null) localStorage.setItem("tarvex.section.fill", stored);
    section(defaultOpen);
    expect(screen.queryByText("body") !== null).toBe(open);
    expect(screen.getByRole("button", { name: "Fill" }).getAttribute("aria-expanded")).toBe(String(open));
  });

  it("remembers each toggle and keeps its extra content beside the toggle", async () => {
    const { unmount } = section();
    await userEvent.click(screen.getByRole("button", { name: "Fill" }));
    expect(localStorage.getItem("tarvex.section.fill")).toBe("0");
    expect(screen.queryByText("body")).toBeNull();
    expect(screen.getByRole("button", { name: "reset" })).toBeTruthy();
    unmount();
    section();
    expect(screen.queryByText("body")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Fill" }));
    expect(localStorage.getItem("tarvex.section.fill")).toBe("1");
  });
});
