// What the controls' tests need from the page beyond jsdom: size observation for the
// floating panels, pointer capture, and a fresh layer stack and storage per test.
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";

class NoResizeObserver {
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}

globalThis.ResizeObserver ??= NoResizeObserver as unknown as typeof ResizeObserver;
const element = HTMLElement.prototype as unknown as Record<string, unknown>;
element.setPointerCapture ??= function setPointerCapture() {};
element.releasePointerCapture ??= function releasePointerCapture() {};
element.hasPointerCapture ??= () => false;
element.scrollIntoView ??= function scrollIntoView() {};

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());
