import { beforeEach, describe, expect, it } from "vitest";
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

  it("reads a file changed between its pieces again, never putting two versions together", async () => {
    desktop.files.set("library.json", "old ".repeat(10));
    desktop.pieceLimit = 8;
    let changes = 0;
    desktop.beforePiece = (path, offset) => {
      if (offset > 0 && changes < 2) desktop.files.set(path, `new${(changes += 1)} `.repeat(10));
    };
    expect(await (await files()).readText("library.json")).toBe("new2 ".repeat(10));
  });

  it("gives up on a file that changes at every read, with the host's answer", async () => {
    desktop.files.set("library.json", "0".repeat(20));
    desktop.pieceLimit = 8;
    let changes = 0;
    desktop.beforePiece = (path, offset) => {
      if (offset > 0) desktop.files.set(path, String((changes += 1)).repeat(20));
    };
    await expect((await files()).readText("library.json")).rejects.toBe(
      "the file library.json changed while it was read",
    );
    expect(changes).toBe(3);
  });

  it("does not read again after any other failure", async () => {
    desktop.files.set("library.json", "text");
    desktop.readErrors.set("library.json", "the file library.json is a hard link");
    await expect((await files()).readText("library.json")).rejects.toBe("the file library.json is a hard link");
    expect(desktop.fileCalls).toHaveLength(1);
  });
});
