import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../app/fakeDesktop";
import {
  arcadeRecordsOf,
  bestScore,
  formatRecordDate,
  readArcadeRecords,
  RECORDS_STORAGE_KEY,
  submitScore,
  type ArcadeRecord,
} from "./records";

function storageWith(value: unknown): FakeStorage {
  const storage = new FakeStorage();
  storage.items.set(RECORDS_STORAGE_KEY, typeof value === "string" ? value : JSON.stringify(value));
  return storage;
}

const day = (n: number) => `2026-01-${String(n).padStart(2, "0")}T12:00:00.000Z`;
const scores = (records: readonly ArcadeRecord[]) => records.map((r) => r.score);

describe("reading the records", () => {
  it.each([
    ["nothing stored", new FakeStorage()],
    ["an empty text", storageWith("")],
    ["text that is not JSON", storageWith("{not json")],
    ["an array at the top", storageWith([{ score: 5, date: day(1) }])],
    ["a number", storageWith(42)],
    ["null", storageWith("null")],
  ])("reads %s as no records", (_, storage) => {
    expect(readArcadeRecords(storage)).toEqual({});
  });

  it("reads storage that cannot be read as no records", () => {
    const storage = { getItem: () => { throw new Error("denied"); }, setItem: () => {} };
    expect(readArcadeRecords(storage)).toEqual({});
    expect(submitScore("snake", 10, new Date(), storage)).toBe(0);
  });

  it("drops malformed entries and games, sorts, and keeps five", () => {
    const storage = storageWith({
      snake: [
        { score: "90", date: day(1) },
        { score: 10, date: day(1), extra: true },
        { score: 30 },
        { score: 20, date: day(2) },
        null,
        { score: Number.MAX_VALUE, date: 5 },
        { score: 40, date: day(3) },
        { score: 40, date: day(4) },
        { score: 1, date: day(5) },
        { score: 2, date: day(6) },
      ],
      glide: "not a list",
      bricks: {},
      meteors: [],
    });
    expect(readArcadeRecords(storage)).toEqual({
      snake: [
        { score: 40, date: day(4) },
        { score: 40, date: day(3) },
        { score: 20, date: day(2) },
        { score: 10, date: day(1) },
        { score: 2, date: day(6) },
      ],
      meteors: [],
    });
    expect(bestScore("snake", storage)).toBe(40);
    expect(bestScore("glide", storage)).toBe(0);
    expect(arcadeRecordsOf("glide", storage)).toEqual([]);
  });

  it("keeps a game id that names an object member as a plain key", () => {
    const storage = storageWith('{"__proto__":[{"score":3,"date":"x"}],"constructor":[]}');
    const records = readArcadeRecords(storage);
    expect(Object.getPrototypeOf(records)).toBe(Object.prototype);
    expect(scores(arcadeRecordsOf("__proto__", storage))).toEqual([3]);
    expect(arcadeRecordsOf("toString", storage)).toEqual([]);
  });
});

describe("submitting a score", () => {
  const five = () =>
    storageWith({ snake: [50, 40, 30, 20, 10].map((score, i) => ({ score, date: day(i + 1) })), glide: [{ score: 7, date: day(1) }] });

  it.each([
    ["0", 0],
    ["a negative score", -5],
    ["not a number", Number.NaN],
  ])("refuses %s and stores nothing", (_, score) => {
    const storage = five();
    expect(submitScore("snake", score, new Date(day(20)), storage)).toBe(-1);
    expect(storage.writes).toBe(0);
  });

  it.each([
    [25, 3, [50, 40, 30, 25, 20]],
    [10, 4, [50, 40, 30, 20, 10]],
    [5, -1, [50, 40, 30, 20, 10]],
    [50, 0, [50, 50, 40, 30, 20]],
    [99, 0, [99, 50, 40, 30, 20]],
  ])("with 50, 40, 30, 20 and 10 kept, %d ranks %d", (score, rank, after) => {
    const storage = five();
    expect(submitScore("snake", score, new Date(day(20)), storage)).toBe(rank);
    const kept = arcadeRecordsOf("snake", storage);
    expect(scores(kept)).toEqual(after);
    if (rank >= 0) expect(kept[rank]).toEqual({ score, date: day(20) });
    else expect(storage.writes).toBe(0);
    expect(scores(arcadeRecordsOf("glide", storage))).toEqual([7]);
  });

  it("starts a game's list and writes the normalised whole", () => {
    const storage = storageWith({ glide: [{ score: 7, date: day(1), junk: 1 }], bad: 3 });
    expect(submitScore("bricks", 120, new Date(day(9)), storage)).toBe(0);
    expect(JSON.parse(storage.items.get(RECORDS_STORAGE_KEY)!)).toEqual({
      glide: [{ score: 7, date: day(1) }],
      bricks: [{ score: 120, date: day(9) }],
    });
  });

  it("returns the rank even when the write fails", () => {
    const storage = five();
    storage.failWrites = true;
    expect(submitScore("snake", 45, new Date(day(20)), storage)).toBe(1);
    expect(scores(arcadeRecordsOf("snake", storage))).toEqual([50, 40, 30, 20, 10]);
  });
});

describe("formatRecordDate", () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it.each([
    ["2026-03-07T15:30:00.000Z", "UTC", "2026-03-07"],
    ["2026-03-07T00:10:00.000Z", "America/New_York", "2026-03-06"],
    ["2026-12-31T23:30:00.000Z", "Asia/Tokyo", "2027-01-01"],
    ["0099-01-05T12:00:00.000Z", "UTC", "0099-01-05"],
    ["yesterday", "UTC", ""],
    ["", "UTC", ""],
  ])("shows %s in %s as %j", (iso, zone, text) => {
    vi.stubEnv("TZ", zone);
    expect(formatRecordDate(iso)).toBe(text);
  });
});
