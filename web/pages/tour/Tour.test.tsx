// @vitest-environment jsdom
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { leaveMainWindow, mountMainWindow, shownPage } from "../../app/mainWindowTesting";

afterEach(leaveMainWindow);

async function firstRun() {
  const mounted = await mountMainWindow({ settings: { tutorialDone: false } });
  const user = userEvent.setup();
  await screen.findByRole("dialog", { name: "Tarvex tour" });
  return { ...mounted, user };
}

const stepLabel = () => screen.getByText(/^Step \d+ of 13$/).textContent;

describe("guided tour", () => {
  it("waits on step 2 for another active crosshair, then moves on once", async () => {
    const m = await firstRun();
    expect(stepLabel()).toBe("Step 1 of 13");
    await m.user.click(screen.getByRole("button", { name: "Show me" }));
    expect(stepLabel()).toBe("Step 2 of 13");
    expect(screen.getByText("Click any crosshair")).toBeTruthy();
    await m.user.keyboard("{ArrowRight}");
    expect(stepLabel()).toBe("Step 2 of 13");

    const { crosshairs, activeId } = m.library.libraryStore.get();
    act(() => m.library.libraryActions.setActive(activeId));
    const other = crosshairs.find((crosshair) => crosshair.id !== activeId)!;
    act(() => m.library.libraryActions.setActive(other.id));
    act(() => m.library.libraryActions.setActive(crosshairs.find((c) => c.id !== other.id)!.id));
    await waitFor(() => expect(stepLabel()).toBe("Step 3 of 13"));
    await new Promise((resolve) => setTimeout(resolve, 600));
    expect(stepLabel()).toBe("Step 3 of 13");
  });

  it("opens the editor on the active crosshair at step 7 and the hotkeys page at step 11", async () => {
    const m = await firstRun();
    await m.user.click(screen.getByRole("button", { name: "Show me" }));
    await m.user.click(screen.getByRole("button", { name: /Skip this step/ }));
    for (let step = 3; step < 7; step++) await m.user.keyboard("{ArrowRight}");
    expect(stepLabel()).toBe("Step 7 of 13");
    expect(shownPage()).toBe("editor");
    for (let step = 7; step < 11; step++) await m.user.click(screen.getByRole("button", { name: "Next" }));
    expect(shownPage()).toBe("hotkeys");
    expect(screen.getByText("Hotkeys", { selector: ".tour-title" })).toBeTruthy();
    await m.user.keyboard("{ArrowLeft}");
    expect(stepLabel()).toBe("Step 10 of 13");
  });

  it("closes on Escape, marks the tutorial done, and starts again at step 1 from Settings", async () => {
    const m = await firstRun();
    await m.user.click(screen.getByRole("button", { name: "Show me" }));
    await m.user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "Tarvex tour" })).toBeNull();
    expect(m.settings.settingsStore.get().tutorialDone).toBe(true);

    await m.user.click(screen.getByRole("button", { name: "Settings" }));
    await m.user.click(await screen.findByRole("button", { name: "Show" }));
    expect(stepLabel()).toBe("Step 1 of 13");
    expect(shownPage()).toBe("library");
    await m.user.click(screen.getByRole("button", { name: "Skip tour" }));
    expect(screen.queryByRole("dialog", { name: "Tarvex tour" })).toBeNull();
  });

  it("leaves keys typed into a field alone", async () => {
    const m = await firstRun();
    await m.user.click(screen.getByRole("button", { name: "Show me" }));
    await m.user.click(screen.getByRole("button", { name: /Skip this step/ }));
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    await m.user.keyboard("{ArrowLeft}{Escape}");
    expect(stepLabel()).toBe("Step 3 of 13");
    field.remove();
    await m.user.click(screen.getByRole("button", { name: "Close the tour" }));
    expect(m.settings.settingsStore.get().tutorialDone).toBe(true);
  });
});
