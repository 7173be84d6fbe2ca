import { afterEach, describe, expect, it } from "vitest";
import { STEP_SECONDS } from "../machine";
import { ARCADE_PALETTE, applyArcadeAccent } from "../primitives";
import { PixelSurface } from "../testing/pixelSurface";
import { held, run, step, testEnv } from "../testing/gameDriver";
import { extraFallSpeed, METEOR_RAIN, MeteorRain, rockImage, spawnInterval, type Rock, type RockSize } from "./meteors";

const DT = STEP_SECONDS;

/** A game with no rock due for a long while. */
function quiet(random = 0.5) {
  const env = testEnv(random);
  const game = new MeteorRain(env);
  game.spawnTimer = 1e9;
  return { game, env };
}

const rock = (x: number, y: number, size: RockSize, vy = 0, vx = 0): Rock => ({ x, y, vx, vy, size, look: 0 });

describe("Meteor Rain", () => {
  it("fires while Space is held, every 0.2 s, never more than four shots in flight", () => {
    const { game, env } = quiet();
    run(game, 0.59, held("fire"));
    expect(env.sounds).toEqual(["shoot", "shoot", "shoot"]);
    expect(game.shots.map((shot) => shot.x)).toEqual([82, 82, 82]);
    run(game, 0.02, held("fire"));
    expect(game.shots).toHaveLength(4);
    game.shots.push({ x: 10, y: 50 });
    game.shots.shift();
    game.cooldown = 0;
    step(game, [], held("fire"));
    expect(game.shots).toHaveLength(4);
    expect(env.sounds).toHaveLength(4);
  });

  it("fires on a press as well as a hold, and flies shots up at 180 px/s until y -4", () => {
    const { game } = quiet();
    step(game, ["fire"]);
    expect(game.shots).toEqual([{ x: 82, y: 125 - 180 * DT }]);
    step(game);
    expect(game.shots[0]!.y).toBeCloseTo(125 - 2 * 180 * DT, 9);
    run(game, 129 / 180 - 3 * DT);
    expect(game.shots).toHaveLength(1);
    run(game, 2 * DT);
    expect(game.shots).toHaveLength(0);
  });

  it("moves the ship at 100 px/s within 5 to 159, rounding where shots start", () => {
    const { game } = quiet();
    run(game, 0.3, held("left"));
    expect(game.shipX).toBeCloseTo(52, 9);
    run(game, 1, held("left", "right"));
    expect(game.shipX).toBeCloseTo(52, 9);
    run(game, 0.2, held("left"));
    step(game, ["fire"], held("left"));
    expect(game.shots.at(-1)!.x).toBe(Math.round(game.shipX));
    run(game, 2, held("right"));
    expect(game.shipX).toBe(159);
  });

  it("clears a large rock for 170 points: 10, two mediums at 20, four smalls at 30", () => {
    const { game, env } = quiet();
    game.rocks = [rock(82, 40, 3)];
    let shots = 0;
    while (game.rocks.length > 0 && shots < 20) {
      const target = game.rocks[0]!;
      // Aim where the shot and the rock meet after this step's moves.
      game.shots = [{ x: Math.round(target.x), y: target.y - 1 + 180 * DT }];
      step(game);
      shots += 1;
    }
    expect([game.score, shots]).toEqual([170, 7]);
    expect(env.sounds).toEqual(["brick", "brick", "brick", "eat", "eat", "eat", "eat"]);
  });

  it("splits a rock into two a size smaller, 2 px to each side, drifting apart", () => {
    const { game } = quiet(0.5);
    game.rocks = [rock(60, 50, 3, 20, 4)];
    game.shots = [{ x: 60, y: 50 - 1 + 180 * DT }];
    step(game);
    const [left, right] = game.rocks;
    expect(game.rocks).toHaveLength(2);
    expect([left!.size, right!.size]).toEqual([2, 2]);
    expect(left!.x).toBeCloseTo(60 + 4 * DT - 2, 9);
    expect(right!.x).toBeCloseTo(60 + 4 * DT + 2, 9);
    expect([left!.vx, right!.vx]).toEqual([-19 + 2, 19 + 2]);
    expect(left!.vy).toBeCloseTo(0.85 * 20 - 3, 9);
    const slow = quiet().game;
    slow.rocks = [rock(60, 50, 2, 5)];
    slow.shots = [{ x: 60, y: 50 - 1 + 180 * DT }];
    step(slow);
    expect(slow.rocks.map((r) => [r.size, r.vy])).toEqual([
      [1, 8],
      [1, 8],
    ]);
  });

  it("costs a life for each rock that reaches the ground, two in one step", () => {
    const { game, env } = quiet();
    game.rocks = [rock(20, 127.99, 3, 20), rock(140, 127.99, 3, 20), rock(80, 40, 3)];
    step(game);
    expect([game.lives, game.rocks.length, env.sounds]).toEqual([1, 1, ["life", "life"]]);
    expect(game.particles).toHaveLength(16);
  });

  it("is hit by a rock near the ship, then blinks through rocks for 1.4 s while ground hits still count", () => {
    const { game, env } = quiet();
    game.rocks = [rock(82, 124, 2), rock(84, 124, 2)];
    step(game);
    expect([game.lives, game.rocks.length, game.invulnerable]).toEqual([2, 1, 1.4 - 0 * DT]);
    run(game, 1.3);
    expect(game.lives).toBe(2);
    game.rocks = [rock(30, 130.99, 3, 30)];
    step(game);
    expect(game.lives).toBe(1);
    // A rock on the ground made the ship untouchable again.
    run(game, 1.5);
    game.rocks = [rock(game.shipX, 128, 1)];
    step(game);
    expect([game.lives, game.state]).toEqual([0, "over"]);
    expect(env.sounds).toEqual(["life", "life", "hit"]);
  });

  it("ends with a burst at the ship and then only runs its particles down", () => {
    const { game } = quiet();
    game.lives = 1;
    game.rocks = [rock(50, 130.99, 3, 30)];
    step(game);
    expect(game.state).toBe("over");
    expect(game.particles.length).toBe(8 + 22);
    const shipX = game.shipX;
    run(game, 1, held("left", "fire"));
    expect([game.shipX, game.shots.length, game.particles.length]).toEqual([shipX, 0, 0]);
  });

  it.each([
    [0, 2.1, 0],
    [30, 1.56, 7.5],
    [60, 1.02, 15],
    [83.4, 0.6, 20.85],
    [96, 0.6, 24],
    [300, 0.6, 24],
  ])("after %d s of play rocks come every %d s × (0.75 … 1.25), falling %d px/s faster", (elapsed, interval, extra) => {
    expect(spawnInterval(elapsed)).toBeCloseTo(interval, 9);
    expect(extraFallSpeed(elapsed)).toBeCloseTo(extra, 9);
  });

  it("spawns the first rock after 1.2 s: large when the draw is under 0.7, above the field", () => {
    const draws = [0.3, 0.5, 0.5, 0.25, 0.5, 0.9];
    let next = 0;
    const env = testEnv(() => draws[next++] ?? 0.5);
    const game = new MeteorRain(env);
    run(game, 1.2 - DT);
    expect(game.rocks).toEqual([]);
    step(game);
    expect(game.spawnTimer).toBeCloseTo(spawnInterval(1.2) * (0.75 + 0.5 * 0.3), 9);
    expect(game.rocks).toHaveLength(1);
    const r = game.rocks[0]!;
    expect([r.size, r.look]).toEqual([3, 3]);
    expect(r.x).toBeCloseTo(8 + 0.5 * 148 + -5 * DT, 9);
    expect(r.vx).toBe(-5);
    expect(r.vy).toBe(13 + 3.5);
    expect(r.y).toBeCloseTo(-8 + 16.5 * DT + extraFallSpeed(1.2) * DT, 9);
  });

  it("keeps rocks off the side walls, turning them away", () => {
    const { game } = quiet();
    game.rocks = [rock(8.01, 50, 3, 0, -10), rock(160.99, 50, 1, 0, 10)];
    step(game);
    expect(game.rocks.map((r) => [r.x, r.vx])).toEqual([
      [8, 10],
      [161, -10],
    ]);
  });

  it("draws the same rock sprite for the same radius and look on every run", () => {
    for (const r of [3, 5, 8]) {
      for (let look = 0; look < 4; look++) {
        const image = rockImage(r, look);
        const a = new PixelSurface(2 * r + 1, 2 * r + 1);
        image.draw(a, 0, 0);
        const b = new PixelSurface(2 * r + 1, 2 * r + 1);
        rockImage(r, look).draw(b, 0, 0);
        expect(a.pixels).toEqual(b.pixels);
        // The centre is rock, the corners are not.
        expect(a.at(r, r)).toBeDefined();
        expect([a.at(0, 0), a.at(2 * r, 2 * r)]).toEqual([undefined, undefined]);
      }
    }
  });

  describe("with another accent", () => {
    afterEach(() => applyArcadeAccent("#ff4f6d", (color) => color));

    it("draws the ship in the accent of the moment, also after drawing it in another", () => {
      const accentPixels = () => {
        const s = new PixelSurface(112, 60);
        METEOR_RAIN.preview(s, 112, 60, 0);
        return s.pixels.flatMap((color, i) => (color === ARCADE_PALETTE.accent ? [i] : []));
      };
      const before = accentPixels();
      expect(before.length).toBeGreaterThan(0);
      applyArcadeAccent("#3aa8ff", (color) => color);
      expect(accentPixels()).toEqual(before);
    });
  });
});
