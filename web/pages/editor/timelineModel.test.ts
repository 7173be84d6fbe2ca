import { describe, expect, it } from "vitest";
import { newLayer, type AnimationTrack, type LayerAnimation } from "../../model/crosshair";
import { normaliseLayer } from "../../model/normalise";
import {
  ANIMATION_PRESETS,
  addKey,
  addTrack,
  changeKey,
  freeParams,
  keyTooltip,
  moveKey,
  rulerTicks,
  scratchAnimation,
  settleKeys,
  shownOnRelease,
  timeAtPointer,
  withDuration,
} from "./timelineModel";

const layer = newLayer("cross", { gap: 4, length: 10, y: 2, scale: 1.5, rotation: 30, opacity: 0.4 });

const keysOf = (anim: LayerAnimation) => anim.tracks.map((entry: AnimationTrack) => [entry.param, entry.keys]);

describe("animation presets", () => {
  it("builds every preset with its exact settings and keys from the layer's values", () => {
    // gap 4, length 10, y 2, scale 1.5, rotation 30
    const table: [string, string, string, boolean, number, unknown[]][] = [
      ["Recoil", "fire", "press", false, 140, [["gap", [{ t: 0, v: 4 }, { t: 140, v: 10, ease: "out" }]]]],
      [
        "Spread",
        "fire",
        "hold",
        false,
        220,
        [
          ["gap", [{ t: 0, v: 4 }, { t: 220, v: 12 }]],
          ["length", [{ t: 0, v: 10 }, { t: 220, v: 12 }]],
        ],
      ],
      ["Kick", "fire", "press", false, 110, [["y", [{ t: 0, v: 2 }, { t: 110, v: -1, ease: "out" }]]]],
      ["Shrink on aim", "aim", "hold", false, 200, [["scale", [{ t: 0, v: 1.5 }, { t: 200, v: 0.9 }]]]],
      ["Fade in on aim", "aim", "hold", false, 160, [["opacity", [{ t: 0, v: 0 }, { t: 160, v: 1 }]]]],
      ["Hide on aim", "aim", "hold", false, 120, [["opacity", [{ t: 0, v: 1 }, { t: 120, v: 0 }]]]],
      [
        "Pulse",
        "autoplay",
        "hold",
        true,
        1200,
        [["scale", [{ t: 0, v: 1.5 }, { t: 600, v: 1.95 }, { t: 1200, v: 1.5 }]]],
      ],
      [
        "Breathe",
        "autoplay",
        "hold",
        true,
        2000,
        [["opacity", [{ t: 0, v: 1 }, { t: 1000, v: 0.35 }, { t: 2000, v: 1 }]]],
      ],
      [
        "Spin",
        "autoplay",
        "hold",
        true,
        3000,
        [["rotation", [{ t: 0, v: 30 }, { t: 3000, v: 390, ease: "linear" }]]],
      ],
    ];
    expect(ANIMATION_PRESETS.map((preset) => preset.name)).toEqual(table.map(([name]) => name));
    for (const [name, trigger, activation, loop, duration, tracks] of table) {
      const anim = ANIMATION_PRESETS.find((preset) => preset.name === name)!.build(layer);
      expect(anim, name).toMatchObject({ trigger, activation, onRelease: "reverse", loop, duration });
      expect(keysOf(anim), name).toEqual(tracks);
    }
    expect(ANIMATION_PRESETS.map((preset) => preset.description)).toEqual([
      "Gap opens on each shot",
      "Opens while you hold fire",
      "Jumps up a little on each shot",
      "Tightens while aiming",
      "Appears while aiming",
      "Fades out while aiming",
      "Grows and shrinks, always",
      "Slowly fades in and out",
      "Turns all the time",
    ]);
  });

  it("rounds scale keys to two decimals and leaves clamping to the normaliser", () => {
    const build = (name: string, members: Parameters<typeof newLayer>[1]) =>
      ANIMATION_PRESETS.find((preset) => preset.name === name)!.build(newLayer("cross", members));
    expect(build("Shrink on aim", { scale: 1.25 }).tracks[0]!.keys[1]!.v).toBe(0.75);
    const recoil = build("Recoil", { gap: 250 });
    expect(recoil.tracks[0]!.keys[1]!.v).toBe(256);
    const normalised = normaliseLayer({ ...newLayer("cross", { gap: 250 }), anim: recoil });
    expect(normalised!.anim!.tracks[0]!.keys[1]!.v).toBeLessThanOrEqual(250);
  });

  it("starts from scratch with one gap track", () => {
    expect(scratchAnimation(layer)).toEqual({
      trigger: "fire",
      activation: "hold",
      onRelease: "reverse",
      loop: false,
      duration: 300,
      tracks: [{ param: "gap", keys: [{ t: 0, v: 4 }, { t: 300, v: 10 }] }],
    });
  });
});

describe("timeline keys", () => {
  const gapTrack = (keys: AnimationTrack["keys"], duration = 300): LayerAnimation => ({
    ...scratchAnimation(layer),
    duration,
    tracks: [{ param: "gap", keys }],
  });

  it("rescales key times with the length, rounding", () => {
    const anim = withDuration(gapTrack([{ t: 0, v: 1 }, { t: 225, v: 2 }]), 150);
    expect(anim.duration).toBe(150);
    expect(anim.tracks[0]!.keys.map((key) => key.t)).toEqual([0, 113]);
  });

  it("rescales from the gesture's start, so a drag back and forth returns the exact keys", () => {
    const origin = gapTrack([{ t: 0, v: 1 }, { t: 37, v: 2 }, { t: 151, v: 3 }, { t: 299, v: 4 }]);
    let shown = origin;
    for (const length of [50, 60, 70, 2990, 1230, 310, 300]) shown = withDuration(origin, length);
    expect(shown).toEqual(origin);
    // Compounding each step on the last one would drift.
    let compounded = origin;
    for (const length of [50, 60, 70, 2990, 1230, 310, 300]) compounded = withDuration(compounded, length);
    expect(compounded).not.toEqual(origin);
  });

  it("adds a key valued as the track stands there, replacing a key at the same time", () => {
    const anim = gapTrack([{ t: 0, v: 4 }, { t: 300, v: 10 }]);
    const middle = addKey(anim, 0, 150, layer);
    expect(middle.anim.tracks[0]!.keys).toEqual([{ t: 0, v: 4 }, { t: 150, v: 7 }, { t: 300, v: 10 }]);
    expect(middle.index).toBe(1);
    const eased = gapTrack([{ t: 0, v: 0 }, { t: 300, v: 10, ease: "in" }]);
    expect(addKey(eased, 0, 100, layer).anim.tracks[0]!.keys[1]).toEqual({ t: 100, v: 0.37 });
    // Before the first key the layer's own value leads in.
    const late = gapTrack([{ t: 200, v: 14 }]);
    expect(addKey(late, 0, 0, layer).anim.tracks[0]!.keys[0]).toEqual({ t: 0, v: 4 });
    const replaced = addKey(middle.anim, 0, 300, layer);
    expect(replaced.anim.tracks[0]!.keys).toHaveLength(3);
    expect(replaced.index).toBe(2);
  });

  it("keeps both keys when one is dragged onto another's time, and follows the dragged key when sorting", () => {
    const anim = gapTrack([{ t: 0, v: 1 }, { t: 100, v: 2 }, { t: 200, v: 3 }]);
    const dragged = moveKey(anim, 0, 0, 200);
    expect(dragged.tracks[0]!.keys.map((key) => key.t)).toEqual([200, 100, 200]);
    const settled = settleKeys(dragged, 0, 0);
    expect(settled.anim.tracks[0]!.keys.map((key) => key.v)).toEqual([2, 1, 3]);
    expect(settled.index).toBe(1);
    const past = settleKeys(moveKey(anim, 0, 0, 250), 0, 0);
    expect(past.index).toBe(2);
  });

  it("stores a key's ease except smooth, which it removes", () => {
    const anim = gapTrack([{ t: 0, v: 1 }, { t: 100, v: 2, ease: "in" }]);
    expect(changeKey(anim, 0, 1, { ease: "step" }).tracks[0]!.keys[1]).toEqual({ t: 100, v: 2, ease: "step" });
    expect(changeKey(anim, 0, 1, { ease: "smooth" }).tracks[0]!.keys[1]).toEqual({ t: 100, v: 2 });
    expect(changeKey(anim, 0, 1, { v: 5 }).tracks[0]!.keys[1]).toEqual({ t: 100, v: 5, ease: "in" });
  });

  it("adds a parameter's track at its base value, opacity at 1 whatever the layer's opacity", () => {
    const anim = gapTrack([], 400);
    expect(addTrack(anim, "opacity", layer).tracks[1]).toEqual({
      param: "opacity",
      keys: [{ t: 0, v: 1 }, { t: 400, v: 1 }],
    });
    expect(addTrack(anim, "rotation", layer).tracks[1]!.keys[1]).toEqual({ t: 400, v: 30 });
    expect(freeParams(anim)).not.toContain("gap");
    expect(freeParams(anim)).toHaveLength(7);
  });

  it("maps pointers to times and lays out the ruler", () => {
    const cases: [number, number, number, number, number][] = [
      // x, left, width, duration, time
      [100, 100, 400, 300, 0],
      [300, 100, 400, 300, 150],
      [99, 100, 400, 300, 0],
      [900, 100, 400, 300, 300],
      [101, 100, 400, 300, 1],
    ];
    for (const [x, left, width, duration, time] of cases) expect(timeAtPointer(x, left, width, duration)).toBe(time);
    expect(rulerTicks(300)).toEqual([0, 50, 100, 150, 200, 250, 300]);
    expect(rulerTicks(400).at(-1)).toBe(400);
    expect(rulerTicks(450)).toEqual([0, 100, 200, 300, 400]);
    expect(rulerTicks(3000)).toHaveLength(13);
    expect(rulerTicks(3010)).toEqual([0, 500, 1000, 1500, 2000, 2500, 3000]);
  });

  it("writes key tooltips with the parameter's unit", () => {
    expect(keyTooltip("gap", { t: 150, v: 7 })).toBe("150 ms: 7px");
    expect(keyTooltip("opacity", { t: 0, v: 0.356 })).toBe("0 ms: 36%");
    expect(keyTooltip("rotation", { t: 3000, v: 390 })).toBe("3000 ms: 390°");
  });

  it("shows a press animation's stored Finish as Jump back, keeping what is stored", () => {
    const hold: LayerAnimation = { ...scratchAnimation(layer), onRelease: "finish" };
    expect(shownOnRelease(hold)).toBe("finish");
    const press = { ...hold, activation: "press" as const };
    expect(press.onRelease).toBe("finish");
    expect(shownOnRelease(press)).toBe("reset");
  });
});
