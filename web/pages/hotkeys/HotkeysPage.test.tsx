// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { leaveMainWindow, mountMainWindow } from "../../app/mainWindowTesting";

afterEach(leaveMainWindow);

async function openHotkeys(options: Parameters<typeof mountMainWindow>[0] = {}) {
  const mounted = await mountMainWindow(options);
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Hotkeys" }));
  await screen.findByRole("heading", { name: "Hotkeys" });
  await act(async () => {});
  return { ...mounted, user };
}

const hotkeys = (m: Awaited<ReturnType<typeof openHotkeys>>) => m.settings.settingsStore.get().hotkeys;

describe("hotkeys page", () => {
  it("shows the picker only for Switch to, keeping the aim crosshair when another mode is chosen", async () => {
    const m = await openHotkeys();
    const cards = screen.getByRole("radiogroup", { name: "Crosshair while aiming" });
    expect(within(cards).getAllByRole("radio").map((card) => card.querySelector(".aim-card-title")?.textContent)).toEqual(
      ["No change", "Hide", "Show only", "Switch to"],
    );
    await m.user.click(within(cards).getByRole("radio", { name: /Switch to/ }));
    const picker = screen.getByRole("button", { name: "While aiming show: Choose crosshairs…" });
    await m.user.click(picker);
    const second = m.library.libraryStore.get().crosshairs[1]!;
    await m.user.click(screen.getByRole("option", { name: second.name }));
    expect(hotkeys(m).aimSwitchTo).toBe(second.id);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByText("Switch to", { selector: ".aim-summary b" })).toBeTruthy();

    await m.user.click(within(cards).getByRole("radio", { name: /Hide/ }));
    expect(screen.queryByRole("button", { name: /While aiming show/ })).toBeNull();
    expect(hotkeys(m)).toMatchObject({ aimMode: "hide", aimSwitchTo: second.id });
  });

  it("adds an unbound switching binding, picks crosshairs in order and removes it", async () => {
    const m = await openHotkeys();
    await m.user.click(screen.getByRole("button", { name: "Add binding" }));
    expect(hotkeys(m).switches).toEqual([{ id: expect.any(String), vk: 0, mode: "press", crosshairs: [] }]);
    expect(screen.getByRole("button", { name: /Key of switch 1/ }).textContent).toContain("Not set");

    await m.user.click(screen.getByRole("button", { name: "Crosshairs of switch 1: Choose crosshairs…" }));
    await m.user.type(screen.getByRole("textbox", { name: "Search crosshairs" }), "o");
    const options = screen.getAllByRole("option");
    for (const option of options.slice(0, 3)) await m.user.click(option);
    expect(options.slice(0, 3).map((option) => option.querySelector(".picker-number")?.textContent)).toEqual(["1", "2", "3"]);
    expect(screen.getByRole("listbox")).toBeTruthy();
    expect(hotkeys(m).switches[0]!.crosshairs).toHaveLength(3);

    await m.user.keyboard("{Escape}");
    await m.user.click(screen.getByRole("button", { name: "Remove binding" }));
    expect(hotkeys(m).switches).toEqual([]);
  });

  it("says why a picker lists no crosshair: none matches the search, or the library has none", async () => {
    const m = await openHotkeys();
    await m.user.click(screen.getByRole("button", { name: "Add binding" }));
    await m.user.click(screen.getByRole("button", { name: "Crosshairs of switch 1: Choose crosshairs…" }));
    const list = screen.getByRole("dialog", { name: "Crosshairs of switch 1" });
    expect(within(list).queryByText("No crosshair matches your search.")).toBeNull();
    await m.user.type(within(list).getByRole("textbox", { name: "Search crosshairs" }), "no such crosshair");
    expect(within(list).queryAllByRole("option")).toEqual([]);
    expect(within(list).getByText("No crosshair matches your search.")).toBeTruthy();
    act(() => m.library.libraryStore.set({ ...m.library.libraryStore.get(), crosshairs: [], activeId: null }));
    expect(within(list).getByText("Your library has no crosshairs yet.")).toBeTruthy();
  });

  it.each([
    [[], "Save positions in Settings → Overlay, then step through them with this key"],
    [[{ name: "A", x: 1, y: 0 }], "Steps through your 1 saved position"],
  ])("describes the next-position key with %j saved", async (positions, text) => {
    await openHotkeys({ settings: { positions } });
    expect(screen.getByText(text)).toBeTruthy();
  });
});
