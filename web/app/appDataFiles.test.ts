import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop, FakeStorage, installDesktop, usePageTestHooks } from "./fakeDesktop";

let desktop: FakeDesktop;

async function files(): Promise<typeof import("./appDataFiles")> {
  installDesktop(desktop, new FakeStorage());
  return import("./appDataFiles");
}

usePageTestHooks();

beforeEach(() => {
  desktop = new FakeDesktop();
});

describe("readText", () => {
  const text = "caf\u00e9 \u{1f3af} ".repeat(40);

  it.each([
    ["in one piece", Number.POSITIVE_INFINITY, 1],
    ["in pieces", 16, Math.ceil(text.length / 16)],
    ["a character at a time", 1, text.length],
  ])("reads the whole file %s", async (_name, pieceLimit, reads) => {
    desktop.files.set("library.json", text);
    desktop.pieceLimit = pieceLimit;
    expect(await (await files()).readText("library.json")).toBe(text);
    expect(desktop.fileCalls).toHaveLength(reads);
  });

  it("reads an empty file", async () => {
    desktop.files.set("empty.json", "");
    expect(await (await files()).readText("empty.json")).toBe("");
  });

  it("reads a file changed between its pieces again once it is still, never putting two versions together", async () => {
    desktop.files.set("library.json", "old ".repeat(10));
    desktop.pieceLimit = 8;
    let changes = 0;
    desktop.beforePiece = (path, offset) => {
      if (offset > 0 && changes < 2) desktop.files.set(path, `new${(changes += 1)} `.repeat(10));
    };
    const read = (await files()).readText("library.json");
    await vi.advanceTimersByTimeAsync(1000);
    expect(await read).toBe("new2 ".repeat(10));
  });

  let rewrites = 0;
  it.each([
    ["touched", (path: string) => desktop.touch(path)],
    ["rewritten", (path: string) => desktop.files.set(path, String((rewrites += 1) % 10).repeat(20))],
  ])("reads a file %s every 50 ms once that ends, however long it took", async (_name, change) => {
    const { readText, STILL_FOR_MS } = await files();
    desktop.files.set("library.json", "0".repeat(20));
    desktop.pieceLimit = 8;
    const changesEnd = Date.now() + 3000;
    const changing = setInterval(() => change("library.json"), 50);
    // Each read meets a change between its pieces while the changes go on.
    desktop.beforePiece = (path, offset) => {
      if (offset > 0 && Date.now() < changesEnd) change(path);
    };
    let readAt: number | undefined;
    const read = readText("library.json").then((text) => {
      readAt = Date.now();
      return text;
    });
    await vi.advanceTimersByTimeAsync(3000);
    expect(readAt).toBeUndefined();
    clearInterval(changing);
    await vi.advanceTimersByTimeAsync(3 * STILL_FOR_MS);
    expect(await read).toBe(desktop.files.get("library.json"));
    expect(readAt).toBeLessThanOrEqual(changesEnd + 3 * STILL_FOR_MS);
  });

  it("answers with the host's refusal when the file it waits on turns unreadable", async () => {
    desktop.files.set("library.json", "0".repeat(20));
    desktop.pieceLimit = 8;
    desktop.beforePiece = (path, offset) => {
      if (offset > 0) desktop.touch(path);
    };
    const read = (await files()).readText("library.json");
    const refused = expect(read).rejects.toBe("the file library.json is a hard link");
    desktop.readErrors.set("library.json", "the file library.json is a hard link");
    await vi.advanceTimersByTimeAsync(1000);
    await refused;
  });

  it("does not read again after any other failure", async () => {
    desktop.files.set("library.json", "text");
    desktop.readErrors.set("library.json", "the file library.json is a hard link");
    await expect((await files()).readText("library.json")).rejects.toBe("the file library.json is a hard link");
    expect(desktop.fileCalls).toHaveLength(1);
  });
});
