// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { newHudItem, type HudItem } from "../../model/hud";
import { HudPreview } from "./HudPreview";

/** Texts drawn on the preview's canvas, in order. */
let drawnTexts: string[] = [];

beforeEach(() => {
  drawnTexts = [];
  vi.useFakeTimers({ now: new Date(2026, 0, 1, 12, 0, 58) });
  // Any other drawing call does nothing; a text measures 10 pixels.
  const context = new Proxy<Record<string | symbol, unknown>>(
    { canvas: { width: 300 }, fillText: (text: string) => drawnTexts.push(text) },
    { get: (target, key) => (key in target ? target[key] : () => ({ width: 10 })) },
  );
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as never);
  for (const side of ["clientWidth", "clientHeight"] as const) {
    vi.spyOn(HTMLElement.prototype, side, "get").mockReturnValue(200);
  }
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("HudPreview", () => {
  it("redraws on its 500 ms tick only when the shown text changes", () => {
    const items: HudItem[] = [{ ...newHudItem("clock"), hour12: false }];
    const view = render(<HudPreview items={items} />);
    expect(drawnTexts).toEqual(["12:00"]);
    // 12:00:58.5 to 12:00:59.5: the same minute, nothing drawn.
    act(() => vi.advanceTimersByTime(1500));
    expect(drawnTexts).toEqual(["12:00"]);
    // The tick at 12:01:00.0 shows the new minute.
    act(() => vi.advanceTimersByTime(500));
    expect(drawnTexts).toEqual(["12:00", "12:01"]);
    act(() => vi.advanceTimersByTime(2000));
    expect(drawnTexts).toEqual(["12:00", "12:01"]);
    view.unmount();
  });
});
