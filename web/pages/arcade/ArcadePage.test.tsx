// @vitest-environment jsdom
import "../../ui/testing";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop } from "../../app/fakeDesktop";

type Modules = {
  ArcadePage: typeof import("./ArcadePage").ArcadePage;
  records: typeof import("../../arcade/records");
  settings: typeof import("../../app/settings");
  toasts: typeof import("../../ui/toasts");
};

/** Loads the page afresh, inside the desktop host when one is given (the bridge looks once). */
async function load(desktop?: FakeDesktop): Promise<Modules> {
  if (desktop) window.__TARVEX__ = desktop.host;
  vi.resetModules();
  return {
    ArcadePage: (await import("./ArcadePage")).ArcadePage,
    records: await import("../../arcade/records"),
    settings: await import("../../app/settings"),
    toasts: await import("../../ui/toasts"),
  };
}

afterEach(() => {
  delete window.__TARVEX__;
});

const rows = () =>
  within(screen.getByRole("list")).getAllByRole("listitem").map((row) => row.textContent);

describe("the arcade page", () => {
  it("shows the chosen game's records best first, and the empty text for a game without any", async () => {
    const { ArcadePage, records } = await load();
    records.submitScore("snake", 420, new Date("2026-03-07T12:00:00Z"));
    records.submitScore("snake", 1250, new Date("2026-03-08T12:00:00Z"));
    records.submitScore("bricks", 7, new Date("2026-03-09T12:00:00Z"));
    render(<ArcadePage />);

    const chips = within(screen.getByRole("group", { name: "Game" })).getAllByRole("button");
    expect(chips.map((chip) => [chip.textContent, chip.getAttribute("aria-pressed")])).toEqual([
      ["Snake", "true"],
      ["Glide", "false"],
      ["Bricks", "false"],
      ["Meteor Rain", "false"],
    ]);
    const day = (iso: string) => new Date(iso).toLocaleDateString(undefined, { dateStyle: "medium" });
    expect(rows()).toEqual([`${day("2026-03-08T12:00:00Z")}01250`, `2${day("2026-03-07T12:00:00Z")}00420`]);
    // The first place wears the trophy instead of its number.
    expect(within(screen.getAllByRole("listitem")[0]!).getByRole("img", { name: "1" })).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Glide" }));
    expect(screen.getByRole("button", { name: "Glide" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByRole("list")).toBeNull();
    expect(screen.getByText("No records yet. Open the arcade and play a round.")).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Bricks" }));
    expect(rows()).toEqual([`${day("2026-03-09T12:00:00Z")}00007`]);
  });

  it("updates the list when the arcade window finishes a round, without a click", async () => {
    const { ArcadePage, records } = await load();
    render(<ArcadePage />);
    expect(screen.queryByRole("list")).toBeNull();
    records.submitScore("snake", 30);
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: records.RECORDS_STORAGE_KEY }));
    });
    expect(rows()).toHaveLength(1);
  });

  it("cannot open the arcade outside the desktop host", async () => {
    const { ArcadePage } = await load();
    render(<ArcadePage />);
    expect((screen.getByRole("button", { name: "Open" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("opens the arcade through the host, and shows a failure's text in an error toast", async () => {
    const desktop = new FakeDesktop();
    desktop.answers.set("arcade_open", null);
    const { ArcadePage, toasts } = await load(desktop);
    render(<ArcadePage />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(desktop.takeNames()).toEqual(["arcade_open"]);
    expect(toasts.toastStore.get()).toEqual([]);

    desktop.answers.delete("arcade_open");
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    await vi.waitFor(() =>
      expect(toasts.toastStore.get().map((t) => [t.text, t.tone])).toEqual([["unknown command arcade_open", "error"]]),
    );
  });

  it("binds the arcade key in the settings, keys only", async () => {
    const desktop = new FakeDesktop();
    desktop.answers.set("hotkeys_pause", null);
    const { ArcadePage, settings } = await load(desktop);
    render(<ArcadePage />);
    const field = screen.getByRole("button", { name: /^Arcade key:/ });
    expect(field.textContent).toContain("F8");

    await userEvent.click(field);
    // A mouse button is not offered: the field keeps listening.
    await userEvent.pointer({ keys: "[MouseMiddle]", target: field });
    expect(settings.settingsStore.get().hotkeys.arcade).toBe(settings.DEFAULT_HOTKEYS.arcade);
    expect(field.textContent).toBe("Press a key or combination…");
    await userEvent.keyboard("g");
    expect(settings.settingsStore.get().hotkeys.arcade).toBe(0x47);
    expect(screen.getByRole("button", { name: /^Arcade key:/ }).textContent).toBe("G");
  });
});
