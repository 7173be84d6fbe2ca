import { beforeEach, describe, expect, it, vi } from "vitest";
import { AnimationPlayer, applyEase, poseLayer, trackValue, type AnimInput } from "./animation";
import { newLayer, type AnimationTrack, type CrosshairLayer, type LayerAnimation } from "./crosshair";
import { isAnimatedPicture } from "./pictures";

vi.mock("./pictures", () => ({ isAnimatedPicture: vi.fn(() => false) }));

function animated(anim: Partial<LayerAnimation>, layer: Partial<CrosshairLayer> = {}): CrosshairLayer {
  return newLayer("cross", {
    ...layer,
    anim: {
      trigger: "fire",
      activation: "hold",
      onRelease: "reverse",
      loop: false,
      duration: 100,
      tracks: [{ param: "gap", keys: [{ t: 100, v: 20, ease: "linear" }] }],
      ...anim,
    },
  });
}

describe("applyEase", () => {
  it.each([
    ["linear", 0.25, 0.25],
    ["in", 0.5, 0.125],
    ["out", 0.5, 0.875],
    ["step", 0.999, 0],
    ["step", 1, 1],
    ["smooth", 0.25, 0.15625],
    ["unknown", 0.25, 0.15625],
    [undefined, 0.5, 0.5],
    ["linear", -3, 0],
    ["in", 7, 1],
  ])("%s at %d is %d", (ease, x, value) => {
    expect(applyEase(x, ease)).toBeCloseTo(value, 12);
  });
});

describe("trackValue", () => {
  const track = (keys: AnimationTrack["keys"]): AnimationTrack => ({ param: "gap", keys });

  it.each<[string, AnimationTrack, number, number]>([
    ["no keys gives the base", track([]), 50, 4],
    ["ramps from the base to the first key", track([{ t: 100, v: 20, ease: "linear" }]), 25, 4 + 16 * 0.25],
    ["a key at 0 applies at t = 0", track([{ t: 0, v: 9 }]), 0, 9],
    ["without a key at 0 gives the base at t = 0", track([{ t: 50, v: 9 }]), 0, 4],
    [
      "shapes a segment by the ease of its end key",
      track([{ t: 0, v: 0 }, { t: 100, v: 10, ease: "in" }]),
      50,
      1.25,
    ],
    ["holds until a step key's time", track([{ t: 0, v: 0 }, { t: 100, v: 10, ease: "step" }]), 99, 0],
    ["jumps at a step key's time", track([{ t: 0, v: 0 }, { t: 100, v: 10, ease: "step" }]), 100, 10],
    [
      "two keys at one time jump at that time",
      track([{ t: 0, v: 1 }, { t: 50, v: 2 }, { t: 50, v: 8 }, { t: 100, v: 8 }]),
      50,
      2,
    ],
    [
      "after the jump the later key's value holds",
      track([{ t: 0, v: 1 }, { t: 50, v: 2 }, { t: 50, v: 8 }, { t: 100, v: 8 }]),
      50.001,
      8,
    ],
    ["keeps the last value after the last key", track([{ t: 0, v: 1 }, { t: 40, v: 3 }]), 90, 3],
    ["is not clamped", track([{ t: 0, v: -5 }]), 0, -5],
  ])("%s", (_, t, at, value) => {
    expect(trackValue(t, at, 4)).toBeCloseTo(value, 9);
  });
});

describe("poseLayer", () => {
  it("poses a layer without animation, or without t, with its own values", () => {
    const plain = newLayer("cross", { rainbow: 2 });
    expect(poseLayer(plain, 50, 500)).toEqual({ ...plain, alpha: 1, clock: 500, hue: 90 });
    const withAnim = animated({});
    expect(poseLayer(withAnim, undefined, 0)).toEqual({ ...withAnim, alpha: 1, clock: 0, hue: 0 });
  });

  it("turns the hue one full circle per rainbow period and stays in [0, 360)", () => {
    const layer = newLayer("cross", { rainbow: 1 });
    expect(poseLayer(layer, undefined, 1000).hue).toBe(0);
    expect(poseLayer(layer, undefined, 2750).hue).toBeCloseTo(270, 9);
    expect(poseLayer(newLayer("cross"), undefined, 2750).hue).toBe(0);
  });

  it("lets an opacity track drive alpha only, clamped", () => {
    const layer = animated(
      {
        tracks: [
          { param: "opacity", keys: [{ t: 0, v: 1 }, { t: 100, v: 0, ease: "linear" }] },
          { param: "rotation", keys: [{ t: 100, v: 90, ease: "linear" }] },
        ],
      },
      { opacity: 0.5 },
    );
    const pose = poseLayer(layer, 25, 0);
    expect(pose.alpha).toBeCloseTo(0.75, 12);
    expect(pose.opacity).toBe(0.5);
    expect(pose.rotation).toBeCloseTo(22.5, 12);
    // Ramping from the base 1 of opacity, an ease overshoot is clamped.
    const ramp = animated({ tracks: [{ param: "opacity", keys: [{ t: 100, v: 0, ease: "linear" }] }] });
    expect(poseLayer(ramp, 50).alpha).toBeCloseTo(0.5, 12);
    const keyless = animated({ tracks: [{ param: "opacity", keys: [] }] });
    expect(poseLayer(keyless, 50).alpha).toBe(1);
  });
});

type Action = AnimInput | `-${AnimInput}` | number;

/** Runs the actions on a one-layer player and gives the layer's [t, dir] afterwards. */
function run(anim: Partial<LayerAnimation>, actions: readonly Action[]): [number, number] {
  const layer = animated(anim);
  const player = new AnimationPlayer([layer]);
  for (const action of actions) {
    if (typeof action === "number") player.step(action);
    else if (action.startsWith("-")) player.input(action.slice(1) as AnimInput, false);
    else player.input(action as AnimInput, true);
  }
  const play = player.plays.get(layer.id)!;
  return [Math.round(play.t * 1e6) / 1e6, play.dir];
}

describe("AnimationPlayer state machine (duration 100)", () => {
  it.each<[string, Partial<LayerAnimation>, Action[], [number, number]]>([
    // autoplay: activation and release rule ignored, inputs never touch it
    ["autoplay starts playing at once", { trigger: "autoplay" }, [40], [40, 1]],
    ["autoplay without loop rests at its end", { trigger: "autoplay" }, [60, 60], [100, 0]],
    ["autoplay with loop wraps by the remainder", { trigger: "autoplay", loop: true }, [250], [50, 1]],
    [
      "autoplay ignores a press activation and its release rule",
      { trigger: "autoplay", activation: "press", onRelease: "reverse" },
      ["fire", 150, "-fire"],
      [100, 0],
    ],
    // press
    ["press plays on a press", { activation: "press" }, ["fire", 30], [30, 1]],
    ["press ignores its release", { activation: "press" }, ["fire", 30, "-fire", 30], [60, 1]],
    ["press with reverse plays back from the end", { activation: "press" }, ["fire", 120], [100, -1]],
    ["press with reverse reverses at its own pace", { activation: "press" }, ["fire", 120, 30], [70, -1]],
    ["press with reverse rests at 0", { activation: "press" }, ["fire", 120, 120], [0, 0]],
    ["press with reset jumps to 0", { activation: "press", onRelease: "reset" }, ["fire", 120], [0, 0]],
    ["press with finish jumps to 0", { activation: "press", onRelease: "finish" }, ["fire", 120], [0, 0]],
    [
      "press with loop plays once per press, even held",
      { activation: "press", loop: true, onRelease: "reset" },
      ["fire", 150],
      [0, 0],
    ],
    ["press restarts in mid-play", { activation: "press" }, ["fire", 50, "-fire", "fire", 10], [10, 1]],
    ["press restarts in mid-reverse", { activation: "press" }, ["fire", 130, "-fire", "fire"], [0, 1]],
    ["a repeated press changes nothing", { activation: "press" }, ["fire", 50, "fire"], [50, 1]],
    // hold without loop
    ["hold rests at its end while held", {}, ["fire", 150], [100, 0]],
    ["hold reverse plays back on release", {}, ["fire", 150, "-fire", 30], [70, -1]],
    ["hold reverse turns where it is", {}, ["fire", 50, "-fire", 20], [30, -1]],
    ["hold pressed while playing back plays forward from there", {}, ["fire", 50, "-fire", 20, "fire", 10], [40, 1]],
    ["hold reset jumps to 0 on release", { onRelease: "reset" }, ["fire", 50, "-fire"], [0, 0]],
    ["hold finish at rest at the end jumps to 0 at once", { onRelease: "finish" }, ["fire", 150, "-fire"], [0, 0]],
    ["hold finish plays on while released", { onRelease: "finish" }, ["fire", 50, "-fire", 30], [80, 1]],
    ["hold finish jumps to 0 at the end", { onRelease: "finish" }, ["fire", 50, "-fire", 60], [0, 0]],
    [
      "hold finish pressed again rests at the end while held",
      { onRelease: "finish" },
      ["fire", 50, "-fire", "fire", 60],
      [100, 0],
    ],
    ["a release without a press changes nothing", { onRelease: "finish" }, ["-fire", 30], [0, 0]],
    // hold with loop
    ["hold loop wraps while held", { loop: true }, ["fire", 250], [50, 1]],
    ["hold loop reverse plays back on release", { loop: true }, ["fire", 250, "-fire", 30], [20, -1]],
    ["hold loop reset jumps to 0", { loop: true, onRelease: "reset" }, ["fire", 250, "-fire"], [0, 0]],
    [
      "hold loop finish completes the cycle",
      { loop: true, onRelease: "finish" },
      ["fire", 250, "-fire", 30],
      [80, 1],
    ],
    [
      "hold loop finish then rests at 0",
      { loop: true, onRelease: "finish" },
      ["fire", 250, "-fire", 30, 30],
      [0, 0],
    ],
    // triggers
    ["an aim animation ignores fire", { trigger: "aim" }, ["fire", 50], [0, 0]],
    ["an aim animation plays on aim", { trigger: "aim" }, ["aim", 50], [50, 1]],
    ["a fire animation ignores aim", {}, ["aim", 50], [0, 0]],
  ])("%s", (_, anim, actions, expected) => {
    expect(run(anim, actions)).toEqual(expected);
  });
});

describe("AnimationPlayer", () => {
  beforeEach(() => {
    vi.mocked(isAnimatedPicture).mockReturnValue(false);
  });

  it("keeps play states only for animated layers and poses each layer at its own time", () => {
    const plain = newLayer("dot");
    const moving = animated({ activation: "press" });
    const player = new AnimationPlayer([moving, plain]);
    expect([...player.plays.keys()]).toEqual([moving.id]);
    player.input("fire", true);
    player.step(25);
    expect(player.time(plain.id)).toBeUndefined();
    const poses = player.pose();
    expect(poses.map((p) => p.id)).toEqual([moving.id, plain.id]);
    expect(poses[0]!.gap).toBeCloseTo(4 + 16 * 0.25, 12);
    expect(poses[0]!.clock).toBe(25);
    expect(poses[1]).toEqual({ ...plain, alpha: 1, clock: 25, hue: 0 });
  });

  it("keeps the clock and held triggers across a reset", () => {
    const first = animated({});
    const player = new AnimationPlayer([first]);
    player.input("fire", true);
    player.step(40);
    const next = animated({});
    const auto = animated({ trigger: "autoplay" });
    player.reset([next, auto]);
    expect(player.clock).toBe(40);
    expect(player.down.fire).toBe(true);
    expect(player.plays.get(next.id)).toEqual({ t: 0, dir: 0, finishing: false });
    expect(player.plays.get(auto.id)).toEqual({ t: 0, dir: 1, finishing: false });
    // The held trigger does not start the new hold animation; its release acts by the rule.
    player.input("fire", true);
    expect(player.plays.get(next.id)!.dir).toBe(0);
    player.input("fire", false);
    expect(player.plays.get(next.id)!.dir).toBe(-1);
    player.step(10);
    expect(player.plays.get(next.id)).toEqual({ t: 0, dir: 0, finishing: false });
  });

  it("asks for frames while something moves, a visible rainbow or an animated picture", () => {
    const moving = animated({ activation: "press" });
    const player = new AnimationPlayer([moving]);
    expect(player.step(16)).toBe(false);
    player.input("fire", true);
    expect(player.step(16)).toBe(true);
    expect(player.step(200)).toBe(true); // now playing back
    expect(player.step(200)).toBe(false);

    expect(new AnimationPlayer([newLayer("cross", { rainbow: 3 })]).step(16)).toBe(true);
    expect(new AnimationPlayer([newLayer("cross", { rainbow: 3, visible: false })]).step(16)).toBe(false);

    const picture = newLayer("image", { image: "data:image/gif;base64,R0lG" });
    vi.mocked(isAnimatedPicture).mockImplementation((url) => url === picture.image);
    expect(new AnimationPlayer([picture]).step(16)).toBe(true);
    expect(new AnimationPlayer([{ ...picture, visible: false }]).step(16)).toBe(false);
    // A picture carried by another kind of layer is not drawn, so it does not count.
    expect(new AnimationPlayer([{ ...picture, kind: "cross" }]).step(16)).toBe(false);
  });
});
