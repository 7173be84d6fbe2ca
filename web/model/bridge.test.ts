import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostInterface } from "./hostInterface";

type Bridge = typeof import("./bridge");

/** Loads the bridge afresh in a window with the given URL and, optionally, a host object. */
async function loadBridge(search = "", host?: Partial<HostInterface>): Promise<Bridge> {
  vi.resetModules();
  const win: Record<string, unknown> = { location: { search } };
  if (host) win.__TARVEX__ = host;
  vi.stubGlobal("window", win);
  return import("./bridge");
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("outside the desktop host", () => {
  it("degrades every call", async () => {
    const bridge = await loadBridge();
    expect(bridge.isDesktop).toBe(false);
    await expect(bridge.invokeDesktop("runtime_info")).rejects.toThrow(
      "Only available in the desktop app.",
    );
    await expect(bridge.invokeQuiet("runtime_info")).resolves.toBeUndefined();
    const unsubscribe = bridge.listenApp("tarvex://overlay-status", () => {});
    expect(() => unsubscribe()).not.toThrow();
    expect(() => bridge.emitToQuiet("main", "tarvex://x", null)).not.toThrow();
    await expect(bridge.appVersion()).resolves.toBe("dev");
  });
});

describe("window roles from the query", () => {
  it.each([
    ["", false, false],
    ["?overlay=1", true, false],
    ["?overlay", true, false],
    ["?overlay=", true, false],
    ["?arcade=1", false, true],
    ["?overlay&arcade", true, true],
    ["?Overlay=1", false, false],
  ])("%j", async (search, overlay, arcade) => {
    const bridge = await loadBridge(search);
    expect(bridge.isOverlayWindow).toBe(overlay);
    expect(bridge.isArcadeWindow).toBe(arcade);
  });
});

describe("inside the desktop host", () => {
  it("passes commands through and reports failures", async () => {
    const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
      if (command === "bad") throw "invalid args `x` for command `bad`";
      return { command, args };
    });
    const bridge = await loadBridge("", { invoke });
    expect(bridge.isDesktop).toBe(true);
    await expect(bridge.invokeDesktop("runtime_info")).resolves.toEqual({
      command: "runtime_info",
      args: {},
    });
    await expect(bridge.invokeDesktop("hotkeys_pause", { paused: true })).resolves.toEqual({
      command: "hotkeys_pause",
      args: { paused: true },
    });
    await expect(bridge.invokeDesktop("bad")).rejects.toBe("invalid args `x` for command `bad`");
    await expect(bridge.invokeQuiet("bad")).resolves.toBeUndefined();
  });

  it("hands the handler only the payload", async () => {
    let registered: ((payload: unknown) => void) | undefined;
    const bridge = await loadBridge("", {
      listen: async (_event, handler) => {
        registered = handler;
        return () => {};
      },
    });
    const handler = vi.fn();
    bridge.listenApp("tarvex://fire", handler);
    registered?.(true);
    expect(handler).toHaveBeenCalledWith(true);
  });

  it("removes a listener whose unsubscribe came before the registration", async () => {
    let confirm: (removal: () => void) => void = () => {};
    const removal = vi.fn();
    const bridge = await loadBridge("", {
      listen: () => new Promise((resolve) => (confirm = resolve)),
    });
    const unsubscribe = bridge.listenApp("tarvex://fire", () => {});
    unsubscribe();
    expect(removal).not.toHaveBeenCalled();
    confirm(removal);
    await Promise.resolve();
    await Promise.resolve();
    expect(removal).toHaveBeenCalledTimes(1);
  });

  it("removes a confirmed listener at once and ignores failed registrations", async () => {
    const removal = vi.fn();
    const bridge = await loadBridge("", { listen: async () => removal });
    const unsubscribe = bridge.listenApp("a", () => {});
    await Promise.resolve();
    await Promise.resolve();
    unsubscribe();
    unsubscribe();
    expect(removal).toHaveBeenCalledTimes(1);

    const failing = await loadBridge("", { listen: () => Promise.reject(new Error("no")) });
    const off = failing.listenApp("a", () => {});
    await Promise.resolve();
    expect(() => off()).not.toThrow();
  });

  it("swallows failed event sends and passes version failures on", async () => {
    const bridge = await loadBridge("", {
      emitTo: () => Promise.reject(new Error("gone")),
      version: () => Promise.reject(new Error("no version")),
    });
    expect(() => bridge.emitToQuiet("overlay", "tarvex://active", {})).not.toThrow();
    await expect(bridge.appVersion()).rejects.toThrow("no version");
  });
});

describe("newId", () => {
  it("is 16 lower-case hex digits, keeping leading zeros", async () => {
    const bridge = await loadBridge();
    const spy = vi
      .spyOn(globalThis.crypto, "getRandomValues")
      .mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
        (array as unknown as Uint8Array).set([0x00, 0x0f, 0xab, 0x10, 0xff, 0x01, 0x7e, 0x09]);
        return array;
      });
    expect(bridge.newId()).toBe("000fab10ff017e09");
    spy.mockRestore();
    for (let i = 0; i < 200; i++) expect(bridge.newId()).toMatch(/^[0-9a-f]{16}$/);
  });
});
