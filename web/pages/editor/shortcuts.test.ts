import { describe, expect, it } from "vitest";
import { editorShortcut, type KeyPress, type ShortcutContext } from "./shortcuts";

const press = (key: string, mods = ""): KeyPress => ({
  key,
  ctrlKey: mods.includes("ctrl"),
  metaKey: mods.includes("cmd"),
  shiftKey: mods.includes("shift"),
  altKey: mods.includes("alt"),
});

const EDITING: ShortcutContext = { hasSelection: true, tab: "constructor", solo: false };

describe("editor shortcuts", () => {
  it("maps keys to actions and says which defaults are cancelled", () => {
    const cases: [KeyPress, Partial<ShortcutContext>, string | undefined, boolean?][] = [
      [press("z", "ctrl"), {}, "undo", true],
      [press("z", "cmd"), {}, "undo", true],
      [press("Z", "ctrl shift"), {}, "redo", true],
      [press("y", "ctrl"), {}, "redo", true],
      [press("c", "ctrl"), {}, "copy", false],
      [press("x", "ctrl"), {}, "cut", false],
      [press("d", "ctrl"), {}, "duplicate", true],
      [press("d", "ctrl"), { hasSelection: false }, undefined],
      [press("Delete"), {}, "delete", false],
      [press("Delete"), { tab: "animation" }, undefined],
      [press("Delete"), { hasSelection: false }, undefined],
      [press("Backspace"), {}, undefined],
      [press("Escape"), { solo: true }, "showAll", false],
      [press("Escape"), {}, undefined],
      [press("z"), {}, undefined],
      [press("z", "ctrl alt"), {}, undefined],
      [press("v", "ctrl"), {}, undefined], // pasting comes as a paste event
    ];
    for (const [key, context, action, cancel] of cases) {
      const found = editorShortcut(key, { ...EDITING, ...context });
      const name = `${JSON.stringify(key)} ${JSON.stringify(context)}`;
      expect(found?.action, name).toBe(action);
      if (action) expect(found?.cancelDefault, name).toBe(cancel);
    }
  });
});
