import { act, render, screen } from "@testing-library/react";
import { vi } from "vitest";
import { FakeDesktop } from "./fakeDesktop";
import "../ui/testing";

/*
 * The whole main window rendered in jsdom over a fake desktop host, for the frame's and
 * the pages' component tests.
 */

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface MainWindowOptions {
  /** Stored settings. */
  readonly settings?: Record<string, unknown>;
  /** No host: the page runs as in a plain browser. */
  readonly browser?: boolean;
  /** Command answers beyond the publishing ones. */
  readonly answers?: Record<string, unknown>;
  /** Files in the application-data folder, by name. */
  readonly files?: Record<string, string>;
}

// The last window's saves still waiting: written when it is left, so that they cannot
// land in the next test's storage.
let flushLeftSaves: (() => Promise<void>) | undefined;

/** Fresh modules over the fake host, the main window mounted and its library loaded. */
export async function mountMainWindow(options: MainWindowOptions = {}) {
  vi.resetModules();
  const desktop = new FakeDesktop();
  for (const command of ["overlay_configure", "overlay_set_nudge", "set_close_to_tray"]) {
    desktop.answers.set(command, null);
  }
  for (const [command, answer] of Object.entries(options.answers ?? {})) desktop.answers.set(command, answer);
  for (const [name, text] of Object.entries(options.files ?? {})) desktop.files.set(name, text);
  if (options.browser) delete window.__TARVEX__;
  else window.__TARVEX__ = desktop.host;
  localStorage.clear();
  // Settings that say the tour is done, unless the test says otherwise.
  localStorage.setItem("tarvex.settings.v1", JSON.stringify({ tutorialDone: true, ...options.settings }));
  const { RoleRoot } = await import("./RoleRoot");
  const settings = await import("./settings");
  const library = await import("./library");
  const toasts = await import("../ui/toasts");
  const publishing = await import("./publishing");
  flushLeftSaves = publishing.flushPendingSaves;
  const { unmount } = render(<RoleRoot role="main" />);
  const loadingShown = screen.queryByText("Loading your crosshairs…") !== null;
  await screen.findByRole("navigation", { name: "Pages" });
  await act(async () => {});
  return { desktop, settings, library, toasts, loadingShown, unmount };
}

/** The page shown in the content area. */
export function shownPage(): string | undefined {
  return document.querySelector<HTMLElement>(".app-content")?.dataset.page;
}

export async function leaveMainWindow(): Promise<void> {
  await flushLeftSaves?.();
  flushLeftSaves = undefined;
  delete window.__TARVEX__;
  vi.doUnmock("../pages/tour/Tour");
}
