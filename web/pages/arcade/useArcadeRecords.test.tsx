// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { RECORDS_STORAGE_KEY, submitScore } from "../../arcade/records";
import { formatRecordDay, formatRecordScore, useArcadeRecords } from "./useArcadeRecords";

afterEach(() => localStorage.clear());

describe("the arcade records of the main window", () => {
  it("reads the records again when another window changes them and when the window gains focus", () => {
    submitScore("snake", 30, new Date("2026-03-01T10:00:00Z"));
    const { result } = renderHook(() => useArcadeRecords());
    expect(result.current.snake?.map((r) => r.score)).toEqual([30]);

    // The arcade window finishes a round: the storage changes under the page.
    submitScore("snake", 50, new Date("2026-03-02T10:00:00Z"));
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: RECORDS_STORAGE_KEY }));
    });
    expect(result.current.snake?.map((r) => r.score)).toEqual([50, 30]);

    submitScore("glide", 4, new Date("2026-03-03T10:00:00Z"));
    act(() => {
      window.dispatchEvent(new FocusEvent("focus"));
    });
    expect(result.current.glide?.map((r) => r.score)).toEqual([4]);
  });

  it.each([
    [420, "00420"],
    [0, "00000"],
    [123456, "123456"],
  ])("writes the score %d as %s", (score, text) => {
    expect(formatRecordScore(score)).toBe(text);
  });

  it.each([
    ["2026-03-07T12:00:00.000Z", "Mar 7, 2026"],
    ["not a date", ""],
  ])("shows the day of %s as %j", (iso, text) => {
    expect(formatRecordDay(iso, "en-US")).toBe(text);
  });
});
