import { describe, expect, it } from "vitest";
import { SpriteCache, type SpriteCacheOptions, type SpriteSurface } from "./spriteCache";

interface FakeSurface extends SpriteSurface {
  /** What was painted on it since it was last cleared. */
  painted: string[];
}

/** A cache on surfaces that record the keys painted on them; `made` lists the surfaces. */
function fakeCache(options: Omit<SpriteCacheOptions, "createSurface"> = {}) {
  const made: FakeSurface[] = [];
  const cache = new SpriteCache({
    ...options,
    createSurface(width, height) {
      const surface: FakeSurface = {
        width,
        height,
        painted: [],
        getContext: () => ({
          paint: (what: string) => surface.painted.push(what),
          setTransform() {},
          clearRect: () => (surface.painted = []),
        }),
      };
      made.push(surface);
      return surface;
    },
  });
  return { cache, made };
}

type Paint = { paint(what: string): void };

/** One frame that asks for sprites of the given keys (w × h, 10 × 10 by default), painted with their key. */
function frame(cache: SpriteCache, keys: (string | [string, number, number])[]) {
  cache.beginFrame();
  const got = keys.map((entry) => {
    const [key, w, h] = typeof entry === "string" ? [entry, 10, 10] : entry;
    return cache.sprite<Paint>(key, w, h, (ctx) => ctx.paint(key));
  });
  cache.endFrame();
  return got as (FakeSurface | undefined)[];
}

describe("SpriteCache", () => {
  it("makes a sprite from the second frame that asks for a key, then keeps it", () => {
    const { cache, made } = fakeCache();
    expect(frame(cache, ["a"])).toEqual([undefined]);
    const [first] = frame(cache, ["a"]);
    expect(first?.painted).toEqual(["a"]);
    expect(frame(cache, ["a"])).toEqual([first]);
    expect(made).toHaveLength(1);
    expect(cache.pixels).toBe(100);
  });

  it("never makes sprites for keys that change on every frame", () => {
    const { cache, made } = fakeCache();
    for (let i = 0; i < 5; i++) expect(frame(cache, [`moving ${i}`])).toEqual([undefined]);
    expect(made).toEqual([]);
  });

  it("makes only a few sprites a frame; the rest follow in later frames", () => {
    const { cache } = fakeCache({ newPerFrame: 2 });
    const keys = ["a", "b", "c", "d", "e"];
    frame(cache, keys);
    expect(frame(cache, keys).map((sprite) => sprite !== undefined)).toEqual([true, true, false, false, false]);
    expect(frame(cache, keys).map((sprite) => sprite !== undefined)).toEqual([true, true, true, true, false]);
    expect(frame(cache, keys).every((sprite) => sprite !== undefined)).toBe(true);
  });

  it("paints a new sprite on the surface of a freed one of the same size", () => {
    const { cache, made } = fakeCache();
    frame(cache, ["a"]);
    const [a] = frame(cache, ["a"]);
    frame(cache, ["b"]);
    const [b] = frame(cache, ["b"]);
    expect(b).toBe(a);
    expect(b?.painted).toEqual(["b"]);
    frame(cache, [["c", 10, 20]]);
    expect(frame(cache, [["c", 10, 20]])[0]).not.toBe(a);
    expect(made).toHaveLength(2);
  });

  it("frees the sprites a frame did not use, and everything on clear", () => {
    const { cache, made } = fakeCache();
    frame(cache, ["a", "b"]);
    frame(cache, ["a", "b"]);
    frame(cache, ["b"]);
    expect([cache.size, cache.pixels, cache.allPixels]).toEqual([1, 100, 200]);

    cache.clear();
    expect([cache.size, cache.allPixels]).toEqual([0, 0]);
    expect(made.map((surface) => [surface.width, surface.height])).toEqual([
      [0, 0],
      [0, 0],
    ]);
    // What was drawn before the clear no longer counts towards a sprite.
    expect(frame(cache, ["b"])).toEqual([undefined]);
  });

  it("lets spare surfaces go when asked, keeping the sprites in use", () => {
    const { cache, made } = fakeCache();
    frame(cache, ["a", "b"]);
    frame(cache, ["a", "b"]);
    frame(cache, ["b"]);
    cache.releaseSpare();
    expect([cache.size, cache.pixels, cache.allPixels]).toEqual([1, 100, 100]);
    expect(made.map((surface) => surface.width)).toEqual([0, 10]);
  });

  it("lets spare surfaces go when they stay unused", () => {
    const { cache, made } = fakeCache();
    frame(cache, ["a"]);
    frame(cache, ["a"]);
    for (let i = 0; i < 62; i++) frame(cache, []);
    expect(cache.allPixels).toBe(0);
    expect(made[0]).toMatchObject({ width: 0, height: 0 });
  });

  it("keeps no more pixels than its budget; the rest is drawn directly", () => {
    const { cache, made } = fakeCache({ maxPixels: 250, newPerFrame: 10 });
    frame(cache, ["a", "b", "c"]);
    expect(frame(cache, ["a", "b", "c"]).map((sprite) => sprite !== undefined)).toEqual([true, true, false]);
    expect(cache.allPixels).toBe(200);
    // "a" is freed but its surface stays spare: "c" takes it.
    frame(cache, ["b", "c"]);
    expect(frame(cache, ["b", "c"]).every((sprite) => sprite !== undefined)).toBe(true);
    expect(made).toHaveLength(2);
    // A size of its own needs room: the spare surfaces go first.
    frame(cache, ["b", ["d", 10, 5]]);
    frame(cache, [["d", 10, 5]]);
    expect(cache.allPixels).toBeLessThanOrEqual(250);
  });

  it("draws everything directly where no surface can be made", () => {
    const cache = new SpriteCache({ createSurface: () => undefined });
    for (let i = 0; i < 3; i++) expect(frame(cache, ["a"])).toEqual([undefined]);
  });
});
