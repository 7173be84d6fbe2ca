import { describe, expect, it } from "vitest";
import { newLayer } from "../model/crosshair";
import { newHudItem } from "../model/hud";
import {
  ACTIVE_STORAGE_KEY,
  parseActivePayload,
  readStoredPayload,
  storeActivePayload,
  type ActivePayload,
} from "./activePayload";

const crosshair = (name: string) => ({ name, layers: [newLayer("cross")] });

/** An in-memory storage; `full` makes every write fail as a full quota does. */
function memoryStorage(full = false) {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem(key: string, value: string) {
      if (full) throw new DOMException("quota", "QuotaExceededError");
      items.set(key, value);
    },
    removeItem: (key: string) => void items.delete(key),
  };
}

describe("parseActivePayload", () => {
  it.each([null, undefined, "x", 3, [crosshair("a")]])("gives no payload for %o", (value) => {
    expect(parseActivePayload(value)).toBeUndefined();
  });

  it("normalises both crosshairs and the heads-up items", () => {
    const payload = parseActivePayload({
      crosshair: crosshair("Main"),
      aimMode: "switch",
      aimCrosshair: crosshair("Scope"),
      hud: [{ kind: "counter", value: 3 }, { kind: "nope" }],
    })!;
    expect(payload.crosshair?.name).toBe("Main");
    expect(payload.aimCrosshair?.name).toBe("Scope");
    expect(payload.aimMode).toBe("switch");
    expect(payload.hud).toEqual([expect.objectContaining({ kind: "counter", value: 3 })]);
  });

  it("turns missing, null and undrawable crosshairs into null", () => {
    expect(parseActivePayload({})).toEqual({ crosshair: null, aimMode: "none", aimCrosshair: null, hud: [] });
    const payload = parseActivePayload({ crosshair: { layers: [] }, aimCrosshair: null })!;
    expect(payload.crosshair).toBeNull();
    expect(payload.aimCrosshair).toBeNull();
  });

  it.each([
    ["hide", "hide"],
    ["showOnly", "showOnly"],
    ["switch", "switch"],
    ["none", "none"],
    ["SWITCH", "none"],
    [1, "none"],
  ])("aim mode %o reads as %s", (given, expected) => {
    expect(parseActivePayload({ aimMode: given })!.aimMode).toBe(expected);
  });
});

describe("stored payload", () => {
  const payload: ActivePayload = {
    crosshair: parseActivePayload({ crosshair: crosshair("Kept") })!.crosshair,
    aimMode: "hide",
    aimCrosshair: null,
    hud: [newHudItem("clock")],
  };

  it("reads back what was stored", () => {
    const storage = memoryStorage();
    storeActivePayload(storage, payload);
    const read = readStoredPayload(storage)!;
    expect(read.crosshair?.name).toBe("Kept");
    expect(read.aimMode).toBe("hide");
    expect(read.hud).toHaveLength(1);
  });

  it.each([
    ["nothing stored", undefined],
    ["invalid JSON", "{crosshair"],
    ["JSON that is no record", "[1,2]"],
  ])("gives no payload for %s", (_, text) => {
    const storage = memoryStorage();
    if (text !== undefined) storage.items.set(ACTIVE_STORAGE_KEY, text);
    expect(readStoredPayload(storage)).toBeUndefined();
  });

  it("gives no payload when storage is missing or refuses to be read", () => {
    expect(readStoredPayload(undefined)).toBeUndefined();
    const locked = {
      getItem: () => {
        throw new DOMException("denied", "SecurityError");
      },
    };
    expect(readStoredPayload(locked)).toBeUndefined();
  });

  it("removes the old payload when the new one cannot be stored", () => {
    const storage = memoryStorage(true);
    storage.items.set(ACTIVE_STORAGE_KEY, JSON.stringify({ crosshair: crosshair("Stale") }));
    storeActivePayload(storage, payload);
    expect(storage.items.has(ACTIVE_STORAGE_KEY)).toBe(false);
    expect(readStoredPayload(storage)).toBeUndefined();
  });
});
