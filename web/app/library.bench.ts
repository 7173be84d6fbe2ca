/*
 * Loading a large library: "library.json" with 1000 crosshairs read through the host's
 * file group (answered from memory here), parsed, normalised and merged with the
 * built-ins, and written back. Run: cd web && npx vitest bench --run app/library.bench.ts
 * The real program's figure (WebKitGTK, host round trip included) is printed by
 * build/app/bench/e2e/edit_to_pixels_bench.
 */
import { bench, describe } from "vitest";
import { FakeDesktop, FakeStorage, installDesktop } from "./fakeDesktop";
import { buildBuiltinPresets } from "./presets";

const CROSSHAIRS = 1000;

const desktop = new FakeDesktop();
installDesktop(desktop, new FakeStorage());
const library = await import("./library");

const builtins = buildBuiltinPresets();
const stamp = Date.UTC(2024, 0, 1);
// User crosshairs copied from the built-ins (their layers vary in kind and size).
const crosshairs = Array.from({ length: CROSSHAIRS }, (_, i) => ({
  ...builtins[i % builtins.length]!,
  id: `user-${i}`,
  name: `Crosshair ${i}`,
  source: "local",
  created: stamp + i,
  modified: stamp + i,
}));
const fileText = JSON.stringify({
  version: 1,
  activeId: "user-0",
  categories: [],
  seenBuiltins: builtins.map((crosshair) => crosshair.id),
  crosshairs,
});
desktop.files.set(library.LIBRARY_FILE, fileText);

describe(`library.json with ${CROSSHAIRS} crosshairs (${(fileText.length / 1024).toFixed(0)} KiB)`, () => {
  bench("load: read, parse, normalise, merge", async () => {
    await library.loadLibrary();
    if (library.libraryStore.get().crosshairs.length !== CROSSHAIRS) {
      throw new Error("the library did not load whole");
    }
  });

  bench("save: serialise", () => {
    library.serialiseLibrary(library.libraryStore.get());
  });
});
