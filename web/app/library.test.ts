import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Crosshair } from "../model/crosshair";
import { FakeDesktop, FakeStorage, flush, installDesktop, usePageTestHooks } from "./fakeDesktop";

type Library = typeof import("./library");
type Settings = typeof import("./settings");

const NOW = Date.UTC(2024, 4, 1, 12, 0, 0);
const STAMP = "2024-05-01T12-00-00-000Z";

let desktop: FakeDesktop;
let storage: FakeStorage;

/** Fresh modules; inside the desktop host unless `inDesktop` is false. */
async function start(inDesktop = true): Promise<Library & Settings> {
  installDesktop(inDesktop ? desktop : null, storage);
  const library = await import("./library");
  const settings = await import("./settings");
  return { ...library, ...settings };
}

async function startLoaded(inDesktop = true) {
  const m = await start(inDesktop);
  await m.loadLibrary();
  desktop.fileCalls.length = 0;
  return m;
}

function crosshair(id: string, members: Partial<Crosshair> = {}): Crosshair {
  return {
    id,
    name: id,
    category: "Custom",
    favorite: false,
    author: "Unknown",
    source: "local",
    created: 1,
    modified: 1,
    layers: [{ kind: "dot" } as never],
    adjust: { scale: 1, opacity: 1, tint: "#ffffff", offsetX: 0, offsetY: 0, halfPixel: false },
    ...members,
  };
}

const ids = (list: readonly { id: string }[]) => list.map((c) => c.id);

usePageTestHooks(NOW);

beforeEach(() => {
  desktop = new FakeDesktop();
  storage = new FakeStorage();
});

describe("mergeLibrary", () => {
  let m: Library;
  let builtins: Crosshair[];
  let builtinIds: string[];
  beforeEach(async () => {
    m = await start(false);
    builtins = (await import("./presets")).buildBuiltinPresets();
    builtinIds = ids(builtins);
  });

  it("starts a first run from every built-in, the first active", () => {
    for (const stored of [undefined, null, 5, "text", [crosshair("a")]]) {
      expect(m.mergeLibrary(stored, builtins)).toEqual({
        loaded: true,
        crosshairs: builtins,
        activeId: "builtin-001",
        categories: [],
        seenBuiltins: builtinIds,
      });
    }
  });

  it("does not bring back a built-in the user deleted", () => {
    const state = m.mergeLibrary(
      { crosshairs: [builtins[1], crosshair("mine")], seenBuiltins: builtinIds },
      builtins,
    );
    expect(ids(state.crosshairs)).toEqual(["builtin-002", "mine"]);
  });

  it("counts only the stored built-ins as seen when the file has no seen list", () => {
    const edited = { ...builtins[0]!, name: "My green" };
    const state = m.mergeLibrary({ crosshairs: [crosshair("mine"), edited] }, builtins);
    expect(ids(state.crosshairs)).toEqual(["mine", "builtin-001", ...builtinIds.slice(1)]);
    expect(state.crosshairs[1]!.name).toBe("My green");
    expect(state.seenBuiltins).toEqual(builtinIds);
  });

  it("appends built-ins new to this version after the stored ones", () => {
    const state = m.mergeLibrary(
      { crosshairs: [crosshair("mine")], seenBuiltins: builtinIds.slice(0, 127) },
      builtins,
    );
    expect(ids(state.crosshairs)).toEqual(["mine", "builtin-128", "builtin-129"]);
  });

  it("keeps categories and the seen list of an object without a valid crosshair", () => {
    const state = m.mergeLibrary(
      {
        crosshairs: [{ layers: [] }, "junk"],
        activeId: "builtin-129",
        categories: ["Mine", 3, "Other"],
        seenBuiltins: builtinIds.slice(0, 128),
      },
      builtins,
    );
    expect(ids(state.crosshairs)).toEqual(["builtin-129"]);
    expect(state.activeId).toBeNull();
    expect(state.categories).toEqual(["Mine", "Other"]);
  });

  it.each([
    ["a stored active id", "b", "b"],
    ["an active id no crosshair has", "zzz", "a"],
    ["an active id that is not a text", 7, "a"],
  ])("chooses the active crosshair from %s", (_name, activeId, expected) => {
    const state = m.mergeLibrary(
      { crosshairs: [crosshair("a"), crosshair("b")], activeId, seenBuiltins: builtinIds },
      builtins,
    );
    expect(state.activeId).toBe(expected);
  });

  it("reads at most 50 categories, untrimmed", () => {
    const categories = Array.from({ length: 60 }, (_, i) => ` c${i} `);
    const state = m.mergeLibrary({ crosshairs: [], categories, seenBuiltins: [] }, []);
    expect(state.categories).toEqual(categories.slice(0, 50));
  });
});

describe("libraryActions", () => {
  let m: Library & Settings;
  beforeEach(async () => {
    m = await start(false);
    m.libraryStore.set({
      loaded: true,
      crosshairs: [crosshair("a", { category: "Old" }), crosshair("b"), crosshair("c", { category: "Old" })],
      activeId: "a",
      categories: ["Old", "Keep"],
      seenBuiltins: [],
    });
  });
  const state = () => m.libraryStore.get();

  it("update stamps the change with the time; an unknown id still notifies", () => {
    const listener = vi.fn();
    m.libraryStore.subscribe(listener);
    m.libraryActions.update("b", (c) => ({ ...c, name: "Bee" }));
    expect(state().crosshairs[1]).toMatchObject({ name: "Bee", modified: NOW });
    expect(state().crosshairs[0]!.modified).toBe(1);
    const before = state().crosshairs;
    m.libraryActions.update("nope", (c) => c);
    expect(listener).toHaveBeenCalledTimes(2);
    expect(state().crosshairs).toEqual(before);
  });

  it("add puts the crosshair first and activates it unless told not to", () => {
    expect(m.libraryActions.add(crosshair("n"))).toMatchObject({ id: "n" });
    expect(ids(state().crosshairs)).toEqual(["n", "a", "b", "c"]);
    expect(state().activeId).toBe("n");
    m.libraryActions.add(crosshair("q"), false);
    expect(ids(state().crosshairs)[0]).toBe("q");
    expect(state().activeId).toBe("n");
  });

  it("duplicate places a deep copy by You right after the original, not active", () => {
    const original = state().crosshairs[1]!;
    const copy = m.libraryActions.duplicate("b")!;
    expect(ids(state().crosshairs)).toEqual(["a", "b", copy.id, "c"]);
    expect(copy).toMatchObject({
      name: "b (copy)", source: "local", author: "You", favorite: false, created: NOW, modified: NOW,
    });
    expect(copy.id).toMatch(/^[0-9a-f]{16}$/);
    expect(copy.layers[0]!.id).toMatch(/^[0-9a-f]{16}$/);
    expect(copy.layers[0]).not.toBe(original.layers[0]);
    expect(copy.adjust).not.toBe(original.adjust);
    expect(state().activeId).toBe("a");
    expect(m.libraryActions.duplicate("nope")).toBeNull();
  });

  it.each([
    ["the active crosshair", "a", ["b", "c"], "b"],
    ["another crosshair", "b", ["a", "c"], "a"],
  ])("remove of %s", (_name, id, left, active) => {
    m.libraryActions.remove(id);
    expect(ids(state().crosshairs)).toEqual(left);
    expect(state().activeId).toBe(active);
  });

  it("remove of the last crosshair leaves none active", () => {
    for (const id of ["a", "b", "c"]) m.libraryActions.remove(id);
    expect(state()).toMatchObject({ crosshairs: [], activeId: null });
  });

  it("remove clears the crosshair from the aim switch and every switch binding", () => {
    m.updateHotkeys({
      aimSwitchTo: "b",
      switches: [
        { id: "s1", vk: 49, mode: "press", crosshairs: ["b", "c"] },
        { id: "s2", vk: 50, mode: "cycle", crosshairs: ["a"] },
      ],
    });
    m.updateSettings({ appCrosshairs: [{ exe: "game.exe", crosshairId: "b" }] });
    const untouched = m.settingsStore.get().hotkeys.switches[1];
    m.libraryActions.remove("b");
    const { hotkeys, appCrosshairs } = m.settingsStore.get();
    expect(hotkeys.aimSwitchTo).toBeNull();
    expect(hotkeys.switches.map((s) => s.crosshairs)).toEqual([["c"], ["a"]]);
    expect(hotkeys.switches[1]).toBe(untouched);
    expect(appCrosshairs).toEqual([{ exe: "game.exe", crosshairId: "b" }]);
  });

  it("remove leaves the settings alone when nothing names the crosshair", () => {
    const settings = m.settingsStore.get();
    m.libraryActions.remove("c");
    expect(m.settingsStore.get()).toBe(settings);
  });

  it("toggleFavorite flips the mark and keeps the time", () => {
    m.libraryActions.toggleFavorite("c");
    expect(state().crosshairs[2]).toMatchObject({ favorite: true, modified: 1 });
    m.libraryActions.toggleFavorite("c");
    expect(state().crosshairs[2]!.favorite).toBe(false);
  });

  it.each([
    ["  New  ", ["Old", "Keep", "New"]],
    ["x".repeat(40), ["Old", "Keep", "x".repeat(30)]],
    [`${"y".repeat(29)} z`, ["Old", "Keep", "y".repeat(29)]],
    ["   ", ["Old", "Keep"]],
  ])("addCategory %j", (name, categories) => {
    m.libraryActions.addCategory(name);
    expect(state().categories).toEqual(categories);
  });

  it("addCategory of a name already there notifies nobody", () => {
    const listener = vi.fn();
    m.libraryStore.subscribe(listener);
    m.libraryActions.addCategory(" Keep ");
    expect(listener).not.toHaveBeenCalled();
  });

  it("renameCategory moves the crosshairs and merges with an existing name", () => {
    m.libraryActions.renameCategory("Old", " Keep ");
    expect(state().categories).toEqual(["Keep"]);
    expect(state().crosshairs.map((c) => c.category)).toEqual(["Keep", "Custom", "Keep"]);
    expect(state().crosshairs[0]!.modified).toBe(1);
  });

  it.each(["", "  ", "Old"])("renameCategory to %j does nothing", (name) => {
    const before = state();
    m.libraryActions.renameCategory("Old", name);
    expect(state()).toBe(before);
  });

  it("removeCategory moves its crosshairs to Custom", () => {
    m.libraryActions.removeCategory("Old");
    expect(state().categories).toEqual(["Keep"]);
    expect(state().crosshairs.map((c) => c.category)).toEqual(["Custom", "Custom", "Custom"]);
  });

  it("restoreBuiltins replaces edited built-ins by fresh ones at the end", async () => {
    const builtins = (await import("./presets")).buildBuiltinPresets();
    m.libraryStore.set({
      ...state(),
      crosshairs: [{ ...builtins[0]!, name: "Edited", favorite: true }, crosshair("a")],
      activeId: "builtin-001",
      seenBuiltins: ["builtin-001"],
    });
    m.libraryActions.restoreBuiltins();
    expect(ids(state().crosshairs)).toEqual(["a", ...ids(builtins)]);
    expect(state().crosshairs[1]).toEqual(builtins[0]);
    expect(state()).toMatchObject({ activeId: "builtin-001", seenBuiltins: ["builtin-001"] });
  });

  it("setActive takes any id and activeCrosshair finds it or gives null", () => {
    m.libraryActions.setActive("c");
    expect(m.activeCrosshair()?.id).toBe("c");
    m.libraryActions.setActive("gone");
    expect(m.activeCrosshair()).toBeNull();
  });
});

describe("the library file", () => {
  const stored = (activeId: string, extra: Record<string, unknown> = {}) =>
    JSON.stringify({
      version: 1,
      activeId,
      categories: ["Mine"],
      seenBuiltins: [],
      crosshairs: [crosshair("a"), crosshair("b")],
      ...extra,
    });

  it("starts from the built-ins without a file and writes nothing on load", async () => {
    const m = await start();
    await m.loadLibrary();
    expect(m.libraryStore.get()).toMatchObject({ loaded: true, activeId: "builtin-001" });
    expect(m.libraryStore.get().crosshairs).toHaveLength(129);
    expect(desktop.fileWrites()).toEqual([]);
  });

  it("saves nothing before the load", async () => {
    const m = await start();
    m.scheduleLibrarySave();
    await m.saveLibrary();
    await vi.advanceTimersByTimeAsync(1000);
    expect(desktop.fileCalls).toEqual([]);
    expect(desktop.sent).toEqual([]);
  });

  it("writes once, 400 ms after the last of ten quick edits, through a temporary file", async () => {
    const m = await startLoaded();
    m.libraryStore.subscribe(m.scheduleLibrarySave);
    for (let i = 0; i < 10; i++) {
      if (i > 0) await vi.advanceTimersByTimeAsync(30);
      m.libraryActions.update("builtin-001", (c) => ({ ...c, name: `Edit ${i}` }));
    }
    await vi.advanceTimersByTimeAsync(399);
    await flush();
    expect(desktop.fileWrites()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(desktop.fileWrites()).toEqual([
      "write_text_file library.json.tmp",
      "rename library.json.tmp -> library.json",
    ]);
    const text = desktop.files.get("library.json")!;
    expect(text).not.toContain("\n");
    const file = JSON.parse(text);
    expect(Object.keys(file)).toEqual(["version", "activeId", "categories", "seenBuiltins", "crosshairs"]);
    expect(file).toMatchObject({ version: 1, activeId: "builtin-001", categories: [] });
    expect(file.crosshairs[0].name).toBe("Edit 9");
  });

  it("comes back the same after a restart", async () => {
    desktop.files.set("library.json", stored("b"));
    let m = await startLoaded();
    m.libraryActions.addCategory("Extra");
    m.libraryActions.toggleFavorite("a");
    await m.saveLibrary();
    const saved = m.libraryStore.get();
    m = await start();
    await m.loadLibrary();
    const again = m.libraryStore.get();
    expect(again).toMatchObject({ activeId: "b", categories: ["Mine", "Extra"], seenBuiltins: saved.seenBuiltins });
    expect(ids(again.crosshairs)).toEqual(ids(saved.crosshairs));
    expect(again.crosshairs[0]!.favorite).toBe(true);
  });

  it.each([
    ["cannot be read", (d: FakeDesktop) => d.failing.add("read_text_file"), "read_text_file failed"],
    [
      "is larger than the host reads",
      (d: FakeDesktop) => (d.readLimit = 10),
      "the file is larger than the 64 MiB Tarvex can read",
    ],
    [
      "is a link to another file",
      (d: FakeDesktop) => d.readErrors.set("library.json", "the file library.json is a symbolic link"),
      "it is a link to another file, and Tarvex keeps its library only in a file of its own",
    ],
    [
      "is another file's hard link",
      (d: FakeDesktop) => d.readErrors.set("library.json", "the file library.json is a hard link"),
      "it is a link to another file, and Tarvex keeps its library only in a file of its own",
    ],
    ["is not JSON", (d: FakeDesktop) => d.files.set("library.json", '{"version":1,'), "it isn't valid JSON"],
    ["holds no object", (d: FakeDesktop) => d.files.set("library.json", "[1,2]"), "it doesn't hold a library"],
  ])("moves a file that %s aside at the start, intact, and says why and where", async (_name, damage, reason) => {
    desktop.files.set("library.json", stored("a"));
    damage(desktop);
    const original = desktop.files.get("library.json");
    const m = await start();
    await m.loadLibrary();
    expect(m.libraryStore.get().crosshairs).toHaveLength(129);
    const kept = `library-unreadable-${STAMP}.json`;
    expect(desktop.fileWrites()).toEqual([`rename library.json -> ${kept}`]);
    expect(desktop.files.get(kept)).toBe(original);
    expect(m.unreadableLibraryStore.get()).toEqual({ reason, keptAs: kept });
    expect(m.unreadableLibraryText(m.unreadableLibraryStore.get()!)).toBe(
      `Your library could not be read: ${reason}. The file was kept, unchanged, as ${kept} in Tarvex's data folder, ` +
        "beside library.json. Until you bring it back, you see the built-in crosshairs.",
    );
    desktop.failing.clear();
    desktop.fileCalls.length = 0;
    await m.saveLibrary();
    expect(desktop.fileWrites()).toEqual(["write_text_file library.json.tmp", "rename library.json.tmp -> library.json"]);
    expect(desktop.files.get(kept)).toBe(original);
  });

  it("reads a library touched every 50 ms while the window starts once that ends, and moves nothing aside", async () => {
    desktop.files.set("library.json", stored("a"));
    desktop.pieceLimit = 64;
    const touchesEnd = Date.now() + 1000;
    const touching = setInterval(() => desktop.touch("library.json"), 50);
    desktop.beforePiece = (path, offset) => {
      if (offset > 0 && Date.now() < touchesEnd) desktop.touch(path);
    };
    const m = await start();
    const load = m.loadLibrary();
    await vi.advanceTimersByTimeAsync(1000);
    expect(m.libraryStore.get().loaded).toBe(false);
    clearInterval(touching);
    await vi.advanceTimersByTimeAsync(1000);
    await load;
    expect(m.libraryStore.get()).toMatchObject({ loaded: true, activeId: "a" });
    expect(m.unreadableLibraryStore.get()).toBeNull();
    expect(desktop.fileWrites()).toEqual([]);
  });

  it("moves a file it could not even check aside before the first save", async () => {
    desktop.files.set("library.json", stored("a"));
    desktop.failing.add("exists");
    const original = desktop.files.get("library.json");
    const m = await start();
    await m.loadLibrary();
    expect(m.unreadableLibraryStore.get()).toEqual({ reason: "exists failed", keptAs: null });
    expect(m.unreadableLibraryText(m.unreadableLibraryStore.get()!)).toContain(
      "The file stays as library.json and is moved aside before your library is next saved.",
    );
    desktop.failing.clear();
    desktop.fileCalls.length = 0;
    await m.saveLibrary();
    expect(desktop.fileWrites()).toEqual([
      `rename library.json -> library-unreadable-${STAMP}.json`,
      "write_text_file library.json.tmp",
      "rename library.json.tmp -> library.json",
    ]);
    expect(desktop.files.get(`library-unreadable-${STAMP}.json`)).toBe(original);
    desktop.fileCalls.length = 0;
    await m.saveLibrary();
    expect(desktop.fileWrites()).toHaveLength(2);
  });

  it("does not save over a file it could not move aside, and tries again later", async () => {
    desktop.files.set("library.json", "garbage");
    desktop.failing.add("rename");
    const m = await startLoaded();
    expect(m.unreadableLibraryStore.get()).toEqual({ reason: "it isn't valid JSON", keptAs: null });
    await m.saveLibrary();
    expect(desktop.files.get("library.json")).toBe("garbage");
    expect(console.error).toHaveBeenCalledWith("saving the library", "rename failed");
    desktop.failing.clear();
    await m.saveLibrary();
    expect(desktop.files.get(`library-unreadable-${STAMP}.json`)).toBe("garbage");
    expect(JSON.parse(desktop.files.get("library.json")!).version).toBe(1);
  });

  /** A library loaded from a stored file, the file's text, and the save failures reported. */
  async function startStored() {
    desktop.files.set("library.json", stored("a"));
    const m = await startLoaded();
    const reported = vi.fn();
    m.onSaveError(reported);
    return { m, before: desktop.files.get("library.json"), reported };
  }

  /** Adds a crosshair whose picture holds `length` characters of base64. */
  function addPictured(m: Library, id: string, length: number): void {
    const base = m.libraryStore.get().crosshairs[0]!;
    const image = `data:image/png;base64,${"A".repeat(length)}`;
    m.libraryActions.add({ ...base, id, layers: [{ ...base.layers[0]!, kind: "image", image }] });
  }

  it("refuses a save the next start could not read, says so, and leaves the file on disk as it was", async () => {
    const { m, before, reported } = await startStored();
    // One crosshair carrying more than a start reads (a file from elsewhere, say).
    addPictured(m, "huge", 66 * 1024 * 1024);
    await m.saveLibrary();
    expect(desktop.fileWrites()).toEqual([]);
    expect(desktop.files.get("library.json")).toBe(before);
    expect(reported).toHaveBeenCalledTimes(1);
    expect(reported.mock.calls[0]![0].message).toBe(
      "Could not save your library: at 67 MiB it would be larger than the 64 MiB Tarvex can read back, so the file " +
        "on disk was left as it was. Delete some crosshairs (those with large pictures first) to save again.",
    );
    m.libraryActions.remove("huge");
    await m.saveLibrary();
    expect(JSON.parse(desktop.files.get("library.json")!).crosshairs).toHaveLength(m.libraryStore.get().crosshairs.length);
  }, 120_000);

  it("keeps a copy of a file from a newer version before the first save", async () => {
    const newer = stored("b", { version: 2, futureMember: true });
    desktop.files.set("library.json", newer);
    const m = await startLoaded();
    expect(m.libraryStore.get().activeId).toBe("b");
    await m.saveLibrary();
    await m.saveLibrary();
    expect(desktop.files.get(`library-v2-backup-${STAMP}.json`)).toBe(newer);
    expect(desktop.fileWrites().filter((w) => w.includes("backup"))).toHaveLength(1);
    expect(JSON.parse(desktop.files.get("library.json")!).version).toBe(1);
  });

  it("keeps a copy of a file with crosshairs it had to drop, and none for a clean file", async () => {
    const withBad = stored("a", { crosshairs: [crosshair("a"), { id: "pic", layers: [{ kind: "image" }] }] });
    desktop.files.set("library.json", withBad);
    let m = await startLoaded();
    expect(ids(m.libraryStore.get().crosshairs)[0]).toBe("a");
    await m.saveLibrary();
    expect(desktop.files.get(`library-dropped-backup-${STAMP}.json`)).toBe(withBad);

    desktop.fileCalls.length = 0;
    m = await startLoaded();
    await m.saveLibrary();
    expect(desktop.fileWrites()).toEqual([
      "write_text_file library.json.tmp",
      "rename library.json.tmp -> library.json",
    ]);
  });

  it("tells the user when a write fails, keeps the library and writes it with the next change", async () => {
    const m = await startLoaded();
    const reported = vi.fn();
    m.onSaveError(reported);
    m.libraryStore.subscribe(m.scheduleLibrarySave);
    desktop.failing.add("write_text_file");
    m.libraryActions.setActive("builtin-002");
    await vi.advanceTimersByTimeAsync(400);
    await flush();
    expect(console.error).toHaveBeenCalledWith("saving the library", "write_text_file failed");
    expect(reported).toHaveBeenCalledTimes(1);
    expect(reported.mock.calls[0]![0].message).toBe("Could not save your library: write_text_file failed");
    expect(desktop.files.has("library.json")).toBe(false);
    desktop.failing.clear();
    m.libraryActions.setActive("builtin-003");
    await vi.advanceTimersByTimeAsync(400);
    await flush();
    expect(JSON.parse(desktop.files.get("library.json")!).activeId).toBe("builtin-003");
  });

  /** The texts of the page's writes and appends, in order, as they were handed to the host. */
  function recordPieces(): string[] {
    const pieces: string[] = [];
    const invoke = desktop.host.invoke;
    desktop.host.invoke = async (command, args, text) => {
      if (command === "plugin:fs|write_text_file" && text !== undefined) pieces.push(text);
      return invoke(command, args, text);
    };
    return pieces;
  }

  it("writes a large library in pieces that make up its text exactly", async () => {
    const m = await startLoaded();
    const piece = m.LIBRARY_WRITE_PIECE;
    const base = m.libraryStore.get().crosshairs[0]!;
    // Names of characters outside the basic plane, one of them a unit further on: some
    // cut falls between the halves of one.
    for (const [id, name] of [["far", "🎯".repeat(piece)], ["farther", `x${"🎯".repeat(piece)}`]] as const) {
      m.libraryActions.add({ ...base, id, name }, false);
    }
    addPictured(m, "pictured", piece * 2);
    const pieces = recordPieces();
    await m.saveLibrary();
    expect(desktop.fileWrites()[0]).toBe("write_text_file library.json.tmp");
    expect(new Set(desktop.fileWrites().slice(1, -1))).toEqual(new Set(["append_text_file library.json.tmp"]));
    expect(desktop.fileWrites().at(-1)).toBe("rename library.json.tmp -> library.json");
    expect(pieces.join("")).toBe(m.serialiseLibrary(m.libraryStore.get()));
    expect(desktop.files.get("library.json")).toBe(pieces.join(""));
    expect(pieces.every((text) => text.length <= piece && !/^[\udc00-\udfff]|[\ud800-\udbff]$/.test(text))).toBe(true);
    expect(pieces.some((text) => text.length === piece - 1)).toBe(true);
  });

  it("writes out again only the crosshairs around a change, and the file stays the library's text", async () => {
    const m = await startLoaded();
    const base = m.libraryStore.get().crosshairs[0]!;
    for (let i = 0; i < 4000; i++) m.libraryActions.add({ ...base, id: `mine-${i}`, name: `Mine ${i}` }, false);
    await m.saveLibrary();
    const count = m.libraryStore.get().crosshairs.length;
    const stringify = vi.spyOn(JSON, "stringify");
    const changes = [
      () => m.libraryActions.update("mine-1000", (c) => ({ ...c, name: "Renamed" })),
      () => m.libraryActions.add({ ...base, id: "new", name: "New" }, false),
      () => m.libraryActions.remove("mine-500"),
      () => m.libraryActions.toggleFavorite("mine-3"),
    ];
    for (const change of changes) {
      change();
      stringify.mockClear();
      await m.saveLibrary();
      expect(stringify.mock.calls.length).toBeLessThan(count / 4);
      stringify.mockClear();
      expect(desktop.files.get("library.json")).toBe(m.serialiseLibrary(m.libraryStore.get()));
    }
  });

  it("saves a change made during a save with the next, and every change meanwhile with that one", async () => {
    const m = await startLoaded();
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const invoke = desktop.host.invoke;
    desktop.host.invoke = async (command, args, text) => {
      if (command === "plugin:fs|rename") await held;
      return invoke(command, args, text);
    };
    const rename = (name: string) => m.libraryActions.update("builtin-001", (c) => ({ ...c, name }));
    rename("First");
    const first = m.saveLibrary();
    await flush();
    rename("Second");
    const second = m.saveLibrary();
    rename("Third");
    expect(m.saveLibrary()).toBe(second);
    release();
    await first;
    await second;
    expect(desktop.fileWrites().filter((write) => write.startsWith("rename"))).toHaveLength(2);
    expect(JSON.parse(desktop.files.get("library.json")!).crosshairs[0].name).toBe("Third");
  });

  it("leaves the file as it was when a piece cannot be written, empties what it began, and says so", async () => {
    const { m, before, reported } = await startStored();
    addPictured(m, "pictured", m.LIBRARY_WRITE_PIECE * 2);
    desktop.failing.add("append_text_file");
    await m.saveLibrary();
    expect(desktop.files.get("library.json")).toBe(before);
    expect(desktop.files.get("library.json.tmp")).toBe("");
    expect(reported.mock.calls[0]![0].message).toBe("Could not save your library: append_text_file failed");
    desktop.failing.clear();
    await m.saveLibrary();
    expect(JSON.parse(desktop.files.get("library.json")!).crosshairs[0].id).toBe("pictured");
  });

  it("reads a large library in turns, with the page's other work running between them", async () => {
    const crosshairs = Array.from({ length: 300 }, (_, i) => crosshair(`c-${i}`));
    desktop.files.set("library.json", JSON.stringify({ version: 1, activeId: "c-7", crosshairs }));
    // Each look at the clock finds a millisecond gone: the work takes its time.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 1));
    const m = await start();
    let turns = 0;
    let loaded = false;
    const otherWork = () => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        turns += 1;
        if (!loaded) otherWork();
      };
      channel.port2.postMessage(null);
    };
    otherWork();
    await m.loadLibrary();
    loaded = true;
    expect(turns).toBeGreaterThan(10);
    expect(m.libraryStore.get()).toMatchObject({ loaded: true, activeId: "c-7" });
    expect(ids(m.libraryStore.get().crosshairs.slice(0, 300))).toEqual(ids(crosshairs));
  });

  it("uses browser storage outside the desktop app", async () => {
    storage.items.set("tarvex.library.v1", stored("b"));
    let m = await startLoaded(false);
    expect(m.libraryStore.get().activeId).toBe("b");
    m.libraryActions.setActive("a");
    await m.saveLibrary();
    expect(desktop.fileCalls).toEqual([]);
    m = await startLoaded(false);
    expect(m.libraryStore.get().activeId).toBe("a");
  });
});
