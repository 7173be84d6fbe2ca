// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, lazy, Suspense } from "react";
import { createRoot, type Root } from "react-dom/client";
import { ErrorBoundary, errorText } from "./ErrorBoundary";
import type { WindowRole } from "./role";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
afterEach(async () => {
  await act(async () => root?.unmount());
  root = undefined;
  window.removeEventListener("error", quiet);
  vi.restoreAllMocks();
});

const quiet = (event: Event) => event.preventDefault();

function Broken(): never {
  throw new Error("layer list broke");
}

async function mount(role: WindowRole, child: React.ReactNode) {
  // React reports caught errors on the console and, in development, as window errors;
  // the test only cares what is drawn.
  vi.spyOn(console, "error").mockImplementation(() => {});
  window.addEventListener("error", quiet);
  const container = document.createElement("div");
  root = createRoot(container);
  await act(async () => root!.render(<ErrorBoundary role={role}>{child}</ErrorBoundary>));
  return container;
}

describe("error boundary", () => {
  it("draws its children while nothing fails", async () => {
    const container = await mount("main", <p>fine</p>);
    expect(container.textContent).toBe("fine");
  });

  it("shows the crash card with message and stack in the main window", async () => {
    const container = await mount("main", <Broken />);
    expect(container.querySelector("h1")?.textContent).toBe("Tarvex couldn't open this screen");
    expect(container.textContent).toContain("TARVEX");
    const text = container.querySelector("pre")?.textContent ?? "";
    expect(text.startsWith("layer list broke\n")).toBe(true);
    expect(text).toContain("Broken");
    expect(container.querySelector("button")?.textContent).toBe("Reload");
  });

  it.each(["overlay", "arcade"] as const)("draws nothing in the %s window", async (role) => {
    const container = await mount(role, <Broken />);
    expect(container.innerHTML).toBe("");
  });

  it("catches a page module that fails to load", async () => {
    const Missing = lazy(() => Promise.reject(new Error("chunk missing")));
    const container = await mount(
      "main",
      <Suspense fallback={null}>
        <Missing />
      </Suspense>,
    );
    expect(container.querySelector("pre")?.textContent).toMatch(/^chunk missing\n/);
  });

  it("writes values that are no errors as text", () => {
    expect(errorText("plain")).toBe("plain");
    expect(errorText(42)).toBe("42");
    const bare = new Error("no stack");
    bare.stack = undefined;
    expect(errorText(bare)).toBe("no stack\n");
  });
});
