import { describe, expect, it, vi } from "vitest";
import { flush, usePageTestHooks } from "./fakeDesktop";
import { boot, bootStarted, storedCrosshair } from "./publishingFixture";

usePageTestHooks();

type Booted = Awaited<ReturnType<typeof bootStarted>>;

/**
 * Edits the library and the settings, and notes what their stores hold on disk when the
 * command that ends the program is invoked; the test then expects both edits there.
 */
function editBeforeTheEnd(b: Booted, command: string): () => void {
  b.m.libraryActions.update("a", (c) => ({ ...c, name: "edited just before" }));
  b.m.updateSettings({ compact: true });
  let written: { library: string; settings: string } | undefined;
  b.desktop.answers.set(command, () => {
    written = { library: b.desktop.files.get("library.json")!, settings: b.storage.items.get("tarvex.settings.v1")! };
    return null;
  });
  return () => {
    expect(written).toBeDefined();
    expect(JSON.parse(written!.library).crosshairs[0].name).toBe("edited just before");
    expect(JSON.parse(written!.settings).compact).toBe(true);
  };
}

async function toastTexts() {
  const { toastStore } = await import("../ui/toasts");
  return toastStore.get().map((toast) => `${toast.tone ?? "plain"}: ${toast.text}`);
}

describe("start as administrator", () => {
  it("relaunches only on a clear no, and only after the last edits are written", async () => {
    const b = await bootStarted({ settings: { startAsAdmin: true }, crosshairs: [storedCrosshair("a")] });
    b.desktop.answers.set("is_elevated", false);
    const expectEditsWritten = editBeforeTheEnd(b, "relaunch_as_admin");
    await b.m.relaunchAsAdminIfAsked();
    const sent = b.desktop.takeNames();
    expect(sent.filter((name) => name === "is_elevated" || name === "relaunch_as_admin")).toEqual([
      "is_elevated",
      "relaunch_as_admin",
    ]);
    expectEditsWritten();
    // Once per window.
    await b.m.relaunchAsAdminIfAsked();
    expect(b.desktop.takeNames()).toEqual([]);
  });

  it.each([
    ["already elevated", true],
    ["the query failing", undefined],
  ])("does not relaunch with %s", async (_name, elevated) => {
    const b = await bootStarted({ settings: { startAsAdmin: true } });
    if (elevated !== undefined) b.desktop.answers.set("is_elevated", elevated);
    b.desktop.answers.set("relaunch_as_admin", null);
    await b.m.relaunchAsAdminIfAsked();
    expect(b.desktop.takeNames()).toEqual(["is_elevated"]);
  });

  it("asks nothing while the setting is off", async () => {
    const b = await bootStarted();
    b.desktop.answers.set("is_elevated", false);
    await b.m.relaunchAsAdminIfAsked();
    expect(b.desktop.takeNames()).toEqual([]);
  });

  it.each([
    ["windows", "Tarvex isn't running as administrator: Windows didn't allow it."],
    ["linux", "Tarvex isn't running as administrator: the system didn't allow it."],
  ])("says so on %s when the relaunch is refused, and keeps the setting for the next start", async (platform, text) => {
    const b = await bootStarted({ settings: { startAsAdmin: true } });
    b.desktop.answers.set("is_elevated", false);
    b.desktop.answers.set("runtime_info", { platform, architecture: "x86_64" });
    // Not answered: the fake throws "unknown command", as a refused prompt rejects.
    await b.m.relaunchAsAdminIfAsked();
    expect(await toastTexts()).toEqual([`error: ${text}`]);
    expect(b.m.settingsStore.get().startAsAdmin).toBe(true);
  });
});

describe("main window events", () => {
  it("announces an update in a plain toast", async () => {
    const b = await bootStarted();
    const stop = b.m.listenMainEvents();
    await flush();
    b.desktop.deliver("update://available", "2.4.0");
    b.desktop.deliver("update://available", { version: "not a text" });
    expect(await toastTexts()).toEqual(["plain: Tarvex 2.4.0 is available. Install it from Settings → About."]);
    stop();
    for (const event of ["tarvex://enabled", "tarvex://nudge", "update://available", "tarvex://overlay-ready"]) {
      expect(b.desktop.listenerCount(event)).toBe(0);
    }
  });

  it("ends the program when it is about to end, once the last edits are written", async () => {
    const b = await bootStarted({ crosshairs: [storedCrosshair("a")] });
    const stop = b.m.listenMainEvents();
    await flush();
    const expectEditsWritten = editBeforeTheEnd(b, "quit_app");
    b.desktop.deliver("tarvex://quit", null);
    await vi.waitFor(expectEditsWritten);
    stop();
    expect(b.desktop.listenerCount("tarvex://quit")).toBe(0);
  });

  it("reacts to hotkey events while nothing of the window is drawn", async () => {
    const b = await boot({ crosshairs: [storedCrosshair("a")] });
    const stop = b.m.listenMainEvents();
    await b.m.startMainWindow();
    await flush();
    b.desktop.deliver("tarvex://enabled", false);
    expect(b.m.settingsStore.get().overlayEnabled).toBe(false);
    await vi.advanceTimersByTimeAsync(16);
    expect(b.desktop.take("overlay_configure").at(-1)!.payload).toMatchObject({ config: { enabled: false } });
    stop();
  });
});
