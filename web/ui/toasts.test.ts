import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

let toasts: typeof import("./toasts");

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  toasts = await import("./toasts");
});

afterEach(() => vi.useRealTimers());

const texts = () => toasts.toastStore.get().map((toast) => toast.text);

describe("toasts", () => {
  it("keeps the last three, newest last, with rising ids", () => {
    const ids = ["a", "b", "c", "d"].map((text) => toasts.showToast(text));
    expect(ids).toEqual([1, 2, 3, 4]);
    expect(texts()).toEqual(["b", "c", "d"]);
  });

  it("removes an error after 6 s and any other toast after 3.2 s", () => {
    toasts.showToast("saved", "ok");
    toasts.showToast("failed", "error");
    toasts.showToast("plain");
    vi.advanceTimersByTime(3199);
    expect(texts()).toEqual(["saved", "failed", "plain"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(["failed"]);
    vi.advanceTimersByTime(2800);
    expect(texts()).toEqual([]);
  });

  it.each([
    [new Error("Could not read the file: gone"), "Could not read the file: gone"],
    ["Unsupported picture type.", "Unsupported picture type."],
  ])("shows a failure's own text in an error toast", (failure, text) => {
    toasts.showErrorToast(failure);
    expect(toasts.toastStore.get()).toEqual([{ id: 1, text, tone: "error" }]);
  });
});
