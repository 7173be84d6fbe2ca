// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from "vitest";
import { installBrowserGuard, isTextField } from "./browserGuard";

beforeAll(() => {
  installBrowserGuard(window);
  document.body.innerHTML = `
    <input id="text" />
    <input id="check" type="checkbox" />
    <input id="range" type="range" />
    <textarea id="area"></textarea>
    <div contenteditable="true"><span id="inside">x</span></div>
    <div id="plain"></div>
    <div id="dropzone"></div>`;
  document.getElementById("dropzone")!.addEventListener("dragover", (event) => event.preventDefault());
});

const el = (id: string) => document.getElementById(id)!;

/** Dispatches at the element and says whether the default action was cancelled. */
function blocked(target: EventTarget, event: Event): boolean {
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

const key = (key: string, mods: KeyboardEventInit = {}) =>
  new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...mods });

describe("text fields", () => {
  it.each([
    ["text", true],
    ["area", true],
    ["inside", true],
    ["check", false],
    ["range", false],
    ["plain", false],
  ])("%s: %s", (id, expected) => {
    expect(isTextField(el(id))).toBe(expected);
  });

  it("treats a target that is no element as no text field", () => {
    expect(isTextField(window)).toBe(false);
    expect(isTextField(null)).toBe(false);
  });
});

describe("browser guard", () => {
  it.each<[string, KeyboardEventInit, boolean]>([
    ["F5", {}, true],
    ["F3", {}, true],
    ["F7", {}, true],
    ["F12", {}, true],
    ["F11", {}, false],
    ["r", { ctrlKey: true }, true],
    ["R", { ctrlKey: true, shiftKey: true }, true],
    ["p", { metaKey: true }, true],
    ["f", { ctrlKey: true }, true],
    ["I", { ctrlKey: true, shiftKey: true }, true],
    ["i", { ctrlKey: true }, false],
    ["Delete", { ctrlKey: true, shiftKey: true }, true],
    ["ArrowLeft", { altKey: true }, true],
    ["ArrowRight", { altKey: true }, true],
    ["ArrowLeft", {}, false],
    ["BrowserBack", {}, true],
    ["BrowserRefresh", {}, true],
    ["c", { ctrlKey: true }, false],
    ["v", { ctrlKey: true }, false],
    ["r", {}, false],
  ])("key %s %o blocked: %s", (name, mods, expected) => {
    expect(blocked(el("plain"), key(name, mods))).toBe(expected);
  });

  it("keeps Ctrl+A for text fields only", () => {
    expect(blocked(el("text"), key("a", { ctrlKey: true }))).toBe(false);
    expect(blocked(el("area"), key("a", { ctrlKey: true }))).toBe(false);
    expect(blocked(el("check"), key("a", { ctrlKey: true }))).toBe(true);
    expect(blocked(el("range"), key("a", { ctrlKey: true }))).toBe(true);
    expect(blocked(el("plain"), key("a", { ctrlKey: true }))).toBe(true);
  });

  it("still lets the page's own handlers see blocked keys", () => {
    const seen: string[] = [];
    el("text").addEventListener("keydown", (event) => seen.push(event.key));
    expect(blocked(el("text"), key("F5"))).toBe(true);
    expect(seen).toEqual(["F5"]);
  });

  it("keeps the edit menu in text fields and no menu elsewhere", () => {
    const menu = () => new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    expect(blocked(el("text"), menu())).toBe(false);
    expect(blocked(el("plain"), menu())).toBe(true);
  });

  it.each(["mousedown", "mouseup", "auxclick"])("%s of the back and forward buttons", (type) => {
    for (const [button, expected] of [[3, true], [4, true], [0, false], [1, false], [2, false]] as const) {
      expect(blocked(el("plain"), new MouseEvent(type, { button, bubbles: true, cancelable: true }))).toBe(expected);
    }
  });

  it("shows that nothing can be dropped, unless a view accepts the drop", () => {
    const dragOver = () => {
      const event = new Event("dragover", { bubbles: true, cancelable: true });
      const dataTransfer = { dropEffect: "copy" };
      Object.defineProperty(event, "dataTransfer", { value: dataTransfer });
      return { event, dataTransfer };
    };
    const plain = dragOver();
    expect(blocked(el("plain"), plain.event)).toBe(true);
    expect(plain.dataTransfer.dropEffect).toBe("none");
    const zone = dragOver();
    el("dropzone").dispatchEvent(zone.event);
    expect(zone.dataTransfer.dropEffect).toBe("copy");
    expect(blocked(el("plain"), new Event("drop", { bubbles: true, cancelable: true }))).toBe(true);
  });

  it("blocks page zoom with Ctrl and the wheel only", () => {
    expect(blocked(el("plain"), new WheelEvent("wheel", { ctrlKey: true, bubbles: true, cancelable: true }))).toBe(true);
    expect(blocked(el("plain"), new WheelEvent("wheel", { bubbles: true, cancelable: true }))).toBe(false);
  });
});
