// @vitest-environment jsdom
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import html from "../index.html?raw";

/** The inline script of the page, the one that runs before any module loads. */
const fallbackScript = /<script>([\s\S]*?)<\/script>/.exec(html)![1]!;

let root: HTMLElement;

beforeAll(() => {
  // Runs the script as the page would, in the window's global scope.
  new Function(fallbackScript)();
});

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
  root = document.getElementById("root")!;
  history.replaceState(null, "", "/index.html");
});

const fail = (init: ErrorEventInit) => window.dispatchEvent(new ErrorEvent("error", init));

describe("start-up fallback", () => {
  it("reports a start-up error with its file and line in the main window", () => {
    fail({ message: "Uncaught SyntaxError: oops", filename: "http://127.0.0.1/assets/index.js", lineno: 12 });
    expect(root.textContent).toBe(
      "Tarvex couldn't start.\n\nUncaught SyntaxError: oops\nhttp://127.0.0.1/assets/index.js:12",
    );
    expect(root.style.background).toBe("rgb(18, 19, 22)");
    expect(root.style.whiteSpace).toBe("pre-wrap");
  });

  it("says a file failed to load when a script element fails without a message", () => {
    const script = document.createElement("script");
    document.head.append(script);
    script.dispatchEvent(new Event("error"));
    expect(root.textContent).toBe("Tarvex couldn't start.\n\nA file the app needs failed to load.");
  });

  it.each(["?overlay=1", "?arcade=1", "?x=1&overlay="])("stays empty for %s", (query) => {
    history.replaceState(null, "", `/index.html${query}`);
    fail({ message: "boom" });
    expect(root.childNodes).toHaveLength(0);
  });

  it("leaves a page that has drawn alone", () => {
    root.append(document.createElement("main"));
    fail({ message: "late" });
    expect(root.textContent).toBe("");
  });
});
