// @vitest-environment jsdom
import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TOOLTIP_ATTRIBUTE } from "../ui/Tooltip";
import { leaveMainWindow, mountMainWindow, shownPage } from "./mainWindowTesting";
import { NAV_PAGES } from "./navigation";

afterEach(leaveMainWindow);

describe("main window frame", () => {
  it("says it is loading until the library is read, then shows the rail and the library", async () => {
    const { loadingShown } = await mountMainWindow();
    expect(loadingShown).toBe(true);
    expect(screen.queryByText("Loading your crosshairs…")).toBeNull();
    expect(shownPage()).toBe("library");
    expect(screen.getByRole("button", { name: "Library" }).getAttribute("aria-current")).toBe("page");
  });

  it("says when the stored library could not be read and where its file was kept, until closed", async () => {
    const { desktop } = await mountMainWindow({ files: { "library.json": '{"crosshairs":[' } });
    const notice = screen.getByRole("alert");
    const kept = [...desktop.files.keys()].find((name) => name.startsWith("library-unreadable-"));
    expect(desktop.files.get(kept!)).toBe('{"crosshairs":[');
    expect(notice.textContent).toBe(
      `Your library could not be read: it isn't valid JSON. The file was kept, unchanged, as ${kept} in Tarvex's ` +
        "data folder, beside library.json. Until you bring it back, you see the built-in crosshairs.",
    );
    await userEvent.setup().click(screen.getByRole("button", { name: "Close this message" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("tells the user in the window when the library could not be saved", async () => {
    const { desktop, library } = await mountMainWindow();
    desktop.failing.add("write_text_file");
    act(() => library.libraryActions.toggleFavorite(library.libraryStore.get().crosshairs[0]!.id));
    expect(await screen.findByText("Could not save your library: write_text_file failed")).toBeTruthy();
  });

  it("opens every page from the rail and lights only its button; no page leaves a hint to the webview", async () => {
    await mountMainWindow();
    const user = userEvent.setup();
    const pages = [
    ...NAV_PAGES.map((entry) => [entry.label, entry.page] as const),
    ["Feedback", "feedback"],
    ["Settings", "settings"],
  ] as const;
    for (const [label, page] of pages) {
      await user.click(screen.getByRole("button", { name: label }));
      expect(shownPage()).toBe(page);
      const lit = screen.getAllByRole("button", { current: "page" }).map((button) => button.getAttribute("aria-label"));
      expect(lit).toEqual([label]);
      // The webview turns a title into a tooltip window of its own that outlives the page.
      expect(document.querySelectorAll("[title]")).toHaveLength(0);
    }
  });

  it("shows the status of the overlay in the title bar from the first answer and every report", async () => {
    const { desktop } = await mountMainWindow({
      answers: { overlay_status: { visible: true, enabled: true, monitor: 1, foreground: "" } },
    });
    const summary = () => document.querySelector(".status-summary")!;
    await vi.waitFor(() => expect(summary().textContent).toBe("Crosshair on·Auto · Screen #2·All apps"));
    act(() =>
      desktop.deliver("tarvex://overlay-status", {
        visible: false,
        enabled: true,
        monitor: 0,
        hiddenReason: "game.exe is on the blocked list",
      }),
    );
    expect(summary().getAttribute("data-indicator")).toBe("idle");
    expect(summary().textContent).toContain("Hidden: game.exe is on the blocked list");
  });

  it("opens the tour on a first run; closing it marks the tutorial done", async () => {
    vi.doMock("../pages/tour/Tour", () => ({
      Tour: ({ onClose }: { onClose: () => void }) => (
        <button type="button" onClick={onClose}>
          End tour
        </button>
      ),
    }));
    const { settings } = await mountMainWindow({ settings: { tutorialDone: false } });
    await userEvent.click(await screen.findByRole("button", { name: "End tour" }));
    expect(screen.queryByRole("button", { name: "End tour" })).toBeNull();
    expect(settings.settingsStore.get().tutorialDone).toBe(true);
  });

  it("shows the feedback badge while a reply is unread, clears it on the Feedback page and drops late answers", async () => {
    let report: (unread: boolean) => void = () => {};
    let stopped = false;
    vi.doMock("./mainWindowStart", async (importOriginal) => ({
      ...(await importOriginal<typeof import("./mainWindowStart")>()),
      startMainWindowServices: (onUnread: (unread: boolean) => void) => {
        report = onUnread;
        return () => (stopped = true);
      },
    }));
    const { unmount } = await mountMainWindow();
    const feedback = screen.getByRole("button", { name: "Feedback" });
    expect(feedback.getAttribute(TOOLTIP_ATTRIBUTE)).toBe("Feedback");
    act(() => report(true));
    expect(feedback.getAttribute(TOOLTIP_ATTRIBUTE)).toBe("Feedback: you have a reply");
    expect(screen.getByRole("img", { name: "New reply" })).toBeTruthy();
    await userEvent.click(feedback);
    expect(screen.queryByRole("img", { name: "New reply" })).toBeNull();
    act(() => report(true));
    expect(screen.getByRole("img", { name: "New reply" })).toBeTruthy();
    unmount();
    expect(stopped).toBe(true);
    // An answer after the window is gone changes nothing (and does not throw).
    act(() => report(false));
    vi.doUnmock("./mainWindowStart");
  });

  it("sends the window buttons to the host and follows the maximised state", async () => {
    const { desktop } = await mountMainWindow({
      answers: {
        "host.window.is_maximized": true,
        "host.window.minimize": null,
        "host.window.toggle_maximize": null,
        "host.window.close": null,
      },
    });
    const restore = await screen.findByRole("button", { name: "Restore" });
    desktop.take();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Minimize" }));
    await user.click(restore);
    await user.dblClick(restore);
    await user.click(screen.getByRole("button", { name: "Close" }));
    await user.dblClick(document.querySelector(".title-bar-name")!);
    expect(desktop.takeNames()).toEqual([
      "host.window.minimize",
      "host.window.toggle_maximize",
      "host.window.toggle_maximize",
      "host.window.toggle_maximize",
      "host.window.close",
      "host.window.toggle_maximize",
    ]);
    desktop.answers.set("host.window.is_maximized", false);
    act(() => desktop.deliver("host://window-resized", null));
    expect(await screen.findByRole("button", { name: "Maximize" })).toBeTruthy();
  });
});
