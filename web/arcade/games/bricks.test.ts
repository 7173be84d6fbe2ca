import { describe, expect, it } from "vitest";
import { STEP_SECONDS } from "../machine";
import { ARCADE_PALETTE, mix } from "../primitives";
import { PixelSurface } from "../testing/pixelSurface";
import { held, run, step, testEnv } from "../testing/gameDriver";
import { ballSpeedOfLevel, BRICK_COLUMNS, Bricks, wallOfLevel } from "./bricks";

const DT = STEP_SECONDS;

/** A game whose ball flies from (x, y) with the velocity given. */
function inPlay(x: number, y: number, vx: number, vy: number, random = 0.5) {
  const env = testEnv(random);
  const bricks = new Bricks(env);
  Object.assign(bricks, { x, y, vx, vy, resting: false, speed: Math.hypot(vx, vy) });
  return { bricks, env };
}

const onlyBrick = (index: number, count = 1) => Array.from({ length: 60 }, (_, i) => (i === index ? count : 0));

describe("Bricks", () => {
  it("starts level 1 with a full wall of normal bricks and the ball on the paddle", () => {
    const bricks = new Bricks(testEnv());
    expect(bricks).toMatchObject({ score: 0, lives: 3, label: "LV 1", level: 1, paddle: 82, resting: true, speed: 78 });
    expect(bricks.bricks).toEqual(Array(60).fill(1));
    step(bricks, [], held("right"));
    expect([bricks.x, bricks.y]).toEqual([bricks.paddle - 1, 128]);
  });

  it.each([
    [1, 78, "1111111111"],
    [2, 87, "2222222222"],
    [4, 105, "0022222200"],
    [5, 114, "2222222222"],
    [6, 123, "2222222222"],
    [7, 130, "2020202020"],
    [12, 130, "0022222200"],
  ])("level %d: ball speed %d px/s, top row %s", (level, speed, top) => {
    expect(ballSpeedOfLevel(level)).toBe(speed);
    expect(wallOfLevel(level).slice(0, 10).join("")).toBe(top);
  });

  it("uses layout 2 with both top rows strong on level 6", () => {
    const rows = (wall: number[]) => Array.from({ length: 6 }, (_, r) => wall.slice(r * 10, r * 10 + 10).join(""));
    expect(rows(wallOfLevel(6))).toEqual(["2222222222", "2222222222", "1101111011", "1111111111", "0111111110", "0011111100"]);
  });

  it.each([
    ["nothing held", [], 0.5, 0],
    ["right held", ["right"], 0.5, 0.25],
    ["left held", ["left"], 0.5, -0.25],
    ["the lowest draw", [], 0, -0.3],
    ["the lowest draw leaning right", ["right"], 0, -0.05],
  ] as const)("launches with %s at its angle from the vertical", (_, holding, random, angle) => {
    const env = testEnv(random);
    const bricks = new Bricks(env);
    step(bricks, ["fire"], held(...holding));
    expect(bricks.resting).toBe(false);
    expect(bricks.vx).toBeCloseTo(Math.sin(angle) * 78, 9);
    expect(bricks.vy).toBeCloseTo(-Math.cos(angle) * 78, 9);
    expect(env.sounds).toEqual(["bounce"]);
  });

  it("moves the paddle at 140 px/s within 13 to 151", () => {
    const bricks = new Bricks(testEnv());
    run(bricks, 0.5, held("left"));
    expect(bricks.paddle).toBeCloseTo(12 + 1, 9);
    run(bricks, 0.5, held("left", "right"));
    expect(bricks.paddle).toBe(13);
    run(bricks, 0.1, held("right"));
    expect(bricks.paddle).toBeCloseTo(27, 9);
    run(bricks, 2, held("right"));
    expect(bricks.paddle).toBe(151);
  });

  it.each([
    ["its centre leaves straight up", 81, 0],
    ["its right end leaves at 1.05 rad", 82 + 13 - 1, 1.05],
    ["past its left end still catches at -1.05 rad", 82 - 13 - 2, -1.05],
  ])("a ball hitting the paddle at %s", (_, x, angle) => {
    const { bricks, env } = inPlay(x, 127.9, 0, 80);
    bricks.bricks = onlyBrick(0);
    step(bricks);
    expect(bricks.vx).toBeCloseTo(Math.sin(angle) * 80, 6);
    expect(bricks.vy).toBeCloseTo(-Math.cos(angle) * 80, 6);
    expect([bricks.y, env.sounds]).toEqual([128, ["bounce"]]);
  });

  it("bounces off the side walls and the top", () => {
    const left = inPlay(0.1, 100, -80, 0).bricks;
    step(left);
    expect([left.x, left.vx]).toEqual([0, 80]);
    const right = inPlay(161.9, 100, 80, 0).bricks;
    step(right);
    expect([right.x, right.vx]).toEqual([162, -80]);
    const top = inPlay(100, 0.1, 0, -80).bricks;
    top.bricks = onlyBrick(59);
    step(top);
    expect([top.y, top.vy]).toEqual([0, 80]);
  });

  it("takes two hits to break a strong brick and scores only when it breaks", () => {
    // The ball rises into brick 5 of the bottom row (row 5: y 46 to 50) from below.
    const { bricks, env } = inPlay(2 + 16 * 5 + 5, 51, 0, -80);
    bricks.bricks = onlyBrick(50 + 5, 2);
    bricks.bricks[0] = 1;
    run(bricks, 0.05, undefined, () => bricks.vy > 0);
    expect([bricks.bricks[55], bricks.score, bricks.vy > 0, env.sounds]).toEqual([1, 0, true, ["bounce"]]);
    Object.assign(bricks, { y: 51, vy: -80 });
    run(bricks, 0.05, undefined, () => bricks.vy > 0);
    expect([bricks.bricks[55], bricks.score, env.sounds]).toEqual([0, 10, ["bounce", "brick"]]);
    expect(bricks.particles).toHaveLength(6);
    expect(bricks.speed).toBeCloseTo(80.7, 9);
    expect(Math.hypot(bricks.vx, bricks.vy)).toBeCloseTo(80.7, 9);
  });

  it.each([
    [0, 30],
    [1, 25],
    [2, 20],
    [3, 15],
    [4, 10],
    [5, 10],
  ])("a brick of row %d is worth %d", (row, points) => {
    const column = 3;
    const { bricks } = inPlay(2 + 16 * column + 5, 16 + 6 * row + 6, 0, -80);
    bricks.bricks = onlyBrick(row * BRICK_COLUMNS + column);
    bricks.bricks[59 - (row === 5 ? 9 : 0)] = 1;
    run(bricks, 0.05, undefined, () => bricks.vy > 0);
    expect(bricks.score).toBe(points);
  });

  it("raises the ball speed by 0.7 per brick up to 150", () => {
    const { bricks } = inPlay(2 + 16 * 3 + 5, 51, 0, -149.5);
    bricks.bricks = onlyBrick(53);
    bricks.bricks[0] = 1;
    run(bricks, 0.05, undefined, () => bricks.vy > 0);
    expect(bricks.speed).toBe(150);
  });

  it("clears the wall: 100 more, the level sound and the next level resting on the paddle", () => {
    const { bricks, env } = inPlay(2 + 16 * 3 + 5, 51, 0, -80);
    bricks.bricks = onlyBrick(53);
    run(bricks, 0.05, undefined, () => bricks.level === 2);
    expect(bricks).toMatchObject({ level: 2, label: "LV 2", score: 110, resting: true, speed: 87 });
    expect(env.sounds).toEqual(["brick", "level"]);
    expect(bricks.bricks).toEqual(wallOfLevel(2));
  });

  it("loses a ball below the field, keeping the level and the speed, and ends after the third", () => {
    const { bricks, env } = inPlay(20, 141, 0, 100);
    bricks.level = 3;
    run(bricks, 0.05);
    expect(bricks).toMatchObject({ lives: 2, resting: true, level: 3, speed: 100, state: "playing" });
    for (let i = 0; i < 2; i++) {
      Object.assign(bricks, { x: 20, y: 141, vx: 0, vy: 100, resting: false });
      run(bricks, 0.05);
    }
    expect(bricks).toMatchObject({ lives: 0, state: "over" });
    expect(env.sounds).toEqual(["life", "life", "hit"]);
    run(bricks, 0.5, held("left"));
    expect(bricks.paddle).toBe(82);
  });

  it("moves the ball at most 0.75 px per substep, so a fast ball cannot skip a brick", () => {
    // 150 px/s over one step is 0.625 px; even twenty steps in one go would not jump a 5 px brick.
    const { bricks } = inPlay(2 + 16 * 4 + 5, 50, 0, -150);
    bricks.bricks = onlyBrick(4 * BRICK_COLUMNS + 4);
    bricks.bricks[0] = 1;
    bricks.update(20 * DT, { held: held(), pressed: [] });
    expect(bricks.bricks[44]).toBe(0);
  });

  it("draws strong bricks grey with a mark, normal ones in their row colour with light and dark edges", () => {
    const bricks = new Bricks(testEnv());
    bricks.bricks = onlyBrick(0, 2);
    bricks.bricks[11] = 1;
    const s = new PixelSurface(164, 140);
    bricks.draw(s);
    const p = ARCADE_PALETTE;
    expect([s.at(2, 16), s.at(2, 17), s.at(2, 20), s.at(8, 18), s.at(16, 18)]).toEqual([
      mix("#aebfc1", p.white, 0.45),
      "#aebfc1",
      mix("#aebfc1", p.field, 0.45),
      p.red,
      "#aebfc1",
    ]);
    expect([s.at(18, 22), s.at(18, 24), s.at(32, 24), s.at(33, 24)]).toEqual([
      mix(p.orange, p.white, 0.45),
      p.orange,
      p.orange,
      undefined,
    ]);
  });
});
