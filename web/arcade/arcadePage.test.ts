import { describe, expect, it } from "vitest";
import { forwardKeyDown } from "./arcadePage";
import type { MachineKey } from "./machine";

describe("keys reaching the machine", () => {
  const machine = (handled: boolean) => {
    const seen: MachineKey[] = [];
    return { seen, keyDown: (key: MachineKey) => (seen.push(key), handled) };
  };
  const press = (key: string, code: string, mods: Partial<Record<"ctrlKey" | "altKey" | "metaKey", boolean>> = {}) => ({
    key,
    code,
    repeat: false,
    ctrlKey: false,
    altKey: false,
    metaKey: false,
    ...mods,
  });

  it.each([
    ["Alt+F4", press("F4", "F4", { altKey: true })],
    ["Ctrl+R", press("r", "KeyR", { ctrlKey: true })],
    ["Ctrl+arrow", press("ArrowLeft", "ArrowLeft", { ctrlKey: true })],
    ["the Windows key with D", press("d", "KeyD", { metaKey: true })],
  ])("never hands %s to the machine", (_, event) => {
    const m = machine(true);
    expect(forwardKeyDown(m, event)).toBe(false);
    expect(m.seen).toEqual([]);
  });

  it.each([
    ["an arrow the machine ignored", press("ArrowDown", "ArrowDown"), false, true],
    ["Space", press(" ", "Space"), false, true],
    ["Enter", press("Enter", "Enter"), false, true],
    ["Escape", press("Escape", "Escape"), false, true],
    ["Tab", press("Tab", "Tab"), false, false],
    ["a handled letter", press("w", "KeyW"), true, true],
  ])("decides whether to stop the default of %s", (_, event, handled, prevented) => {
    const m = machine(handled);
    expect(forwardKeyDown(m, event)).toBe(prevented);
    expect(m.seen).toEqual([{ key: event.key, code: event.code, repeat: false }]);
  });
});
