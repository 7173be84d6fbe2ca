import { describe, expect, it } from "vitest";
import { STEP_SECONDS } from "../machine";
import { held, run, step, testEnv } from "../testing/gameDriver";
import { Glide, GLIDER_LOWEST, GLIDER_START, glideGap, glideScrollSpeed } from "./glide";

const DT = STEP_SECONDS;

/** A glider in flight with no pillars near. */
function flying(y = 60, vy = 0, random = 0.5) {
  const env = testEnv(random);
  const glide = new Glide(env);
  Object.assign(glide, { started: true, y, vy });
  return { glide, env };
}

describe("Glide", () => {
  it("bobs in place before the start and starts on a press or a hold of up or fire", () => {
    const { glide } = flying();
    glide.init();
    run(glide, 1);
    expect(glide.started).toBe(false);
    expect(Math.abs(glide.y - GLIDER_START)).toBeLessThanOrEqual(2.5);
    expect(glide.pillars).toEqual([]);
    for (const [pressed, holding] of [
      [["up"], held()],
      [["fire"], held()],
      [[], held("fire")],
      [[], held("up")],
    ] as const) {
      const g = new Glide(testEnv());
      step(g, [...pressed], holding);
      expect(g.started).toBe(true);
    }
    const g = new Glide(testEnv());
    step(g, ["left", "down"], held("right"));
    expect(g.started).toBe(false);
  });

  it("rises at 260 px/s² while held, to at most 95 px/s, and stays inside the top", () => {
    const { glide } = flying(60, 0);
    step(glide, [], held("fire"));
    expect(glide.vy).toBeCloseTo(-260 * DT, 9);
    run(glide, 1.5, held("fire"));
    expect(glide.vy).toBe(0);
    expect(glide.y).toBe(0);
    run(glide, 0.1, held("up"));
    expect([glide.y, glide.state]).toEqual([0, "playing"]);
    const rising = flying(120, 0).glide;
    run(rising, 0.4, held("up"));
    expect(rising.vy).toBe(-95);
  });

  it.each([
    ["falling fast, a tap sets -85 px/s", 120, -85 + 340 * DT],
    ["rising faster, a tap keeps the speed", -95, -95 + 340 * DT],
    ["rising slower, a tap sets -85 px/s", -40, -85 + 340 * DT],
  ])("%s", (_, vy, after) => {
    const { glide, env } = flying(60, vy);
    step(glide, ["up"]);
    expect(glide.vy).toBeCloseTo(after, 9);
    expect(env.sounds).toEqual(["flap"]);
  });

  it("falls at 340 px/s² to at most 130 px/s and dies on the ground", () => {
    const { glide, env } = flying(60, 0);
    run(glide, 0.3);
    expect(glide.vy).toBeCloseTo(Math.min(130, 340 * 0.3), 6);
    run(glide, 2, undefined, () => glide.state === "over");
    expect([glide.state, glide.y, env.sounds]).toEqual(["over", GLIDER_LOWEST, ["hit"]]);
  });

  it.each([
    [0, 50, 40],
    [10, 43, 51],
    [20, 36, 62],
    [30, 36, 72],
    [99, 36, 72],
  ])("at score %d the opening is %d px and the pillars scroll at %d px/s", (score, gap, speed) => {
    expect(glideGap(score)).toBeCloseTo(gap, 9);
    expect(glideScrollSpeed(score)).toBeCloseTo(speed, 9);
  });

  it.each([
    ["the middle", 0.5, 41],
    ["the lowest draw, clamped to 10", 0, 10],
    ["the highest draw, clamped to 122 - gap", 0.99999, 72],
  ])("spawns the first pillar 30 px beyond the field, its opening around %s", (_, random, gapY) => {
    const glide = new Glide(testEnv(random));
    step(glide, ["up"]);
    expect(glide.pillars).toHaveLength(1);
    expect(glide.pillars[0]).toMatchObject({ gapY, gap: 50, passed: false });
    expect(glide.pillars[0]!.x).toBe(194);
  });

  it.each([
    ["still right of 98 after the step: no new pillar", 98.3, 0.5, undefined],
    ["at 98 or less after the step: one 68 px on", 98.05, 0.5, 40],
    ["its opening drawn up to 38 px above the last", 98.05, 0, 10],
    ["its opening drawn up to 38 px below the last", 98.05, 0.75, 59],
  ])("spawns the next pillar when the last is %s", (_, x, random, gapY) => {
    const glide = flying(60, 0, random).glide;
    glide.pillars = [{ x, gapY: 40, gap: 50, passed: false }];
    step(glide, [], held("up"));
    const moved = x - 40 * DT;
    if (gapY === undefined) {
      expect(glide.pillars).toHaveLength(1);
      return;
    }
    expect(glide.pillars).toHaveLength(2);
    expect(glide.pillars[1]!.x).toBeCloseTo(moved + 68, 9);
    expect(glide.pillars[1]!.gapY).toBe(gapY);
  });

  it("drops a pillar once it is 14 px past the left edge", () => {
    const { glide } = flying(60, 0);
    glide.pillars = [
      { x: -13.9, gapY: 40, gap: 50, passed: true },
      { x: 120, gapY: 40, gap: 50, passed: false },
    ];
    step(glide, [], held("up"));
    expect(glide.pillars.map((p) => Math.round(p.x))).toEqual([120]);
  });

  it("scores a pillar as its right edge passes x = 34, once", () => {
    const { glide, env } = flying(60, 0);
    glide.pillars = [{ x: 22.1, gapY: 40, gap: 50, passed: false }];
    step(glide, [], held("up"));
    expect([glide.score, env.sounds]).toEqual([1, ["eat"]]);
    step(glide, [], held("up"));
    expect(glide.score).toBe(1);
    expect(glide.state).toBe("playing");
  });

  it.each([
    ["above the opening", 44, 50, "over"],
    ["below the opening", 86, 50, "over"],
    ["inside the opening", 60, 50, "playing"],
    ["just inside its top edge", 49.5, 50, "playing"],
  ])("touching a pillar with the glider %s: %s", (_, y, gapY, state) => {
    const { glide } = flying(y, 0);
    glide.pillars = [{ x: 40, gapY, gap: 36, passed: false }];
    glide.vy = -340 * DT;
    step(glide);
    expect(glide.state).toBe(state);
  });

  it("after dying falls with 420 px/s² up to 150 px/s onto the ground", () => {
    const { glide } = flying(20, -90);
    glide.pillars = [{ x: 40, gapY: 60, gap: 36, passed: false }];
    step(glide);
    expect([glide.state, glide.vy]).toEqual(["over", 0]);
    step(glide);
    expect(glide.vy).toBeCloseTo(420 * DT, 9);
    run(glide, 3);
    expect([glide.y, glide.vy]).toEqual([GLIDER_LOWEST, 150]);
  });
});
