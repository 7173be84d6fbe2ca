import { describe, expect, it } from "vitest";
import { FIELD_HEIGHT, FIELD_WIDTH, PREVIEW_HEIGHT, PREVIEW_WIDTH } from "../game";
import { seededRandom } from "../primitives";
import { ARCADE_GAMES } from "../records";
import { PixelSurface } from "../testing/pixelSurface";
import { held, step, testEnv } from "../testing/gameDriver";
import { ARCADE_GAME_DEFS } from ".";

describe("the games", () => {
  it("follow the order and names of the records' game list", () => {
    expect(ARCADE_GAME_DEFS.map(({ id, name }) => ({ id, name }))).toEqual(ARCADE_GAMES);
  });

  // The pixel surface refuses fractional rectangles, so these also prove every
  // drawing lands on whole pixels.
  it.each(ARCADE_GAME_DEFS.map((def) => [def.name, def] as const))("%s draws its preview over time", (_, def) => {
    const s = new PixelSurface(PREVIEW_WIDTH, PREVIEW_HEIGHT);
    for (let t = 0; t < 30; t += 0.37) def.preview(s, PREVIEW_WIDTH, PREVIEW_HEIGHT, t);
    expect(s.pixels.some((pixel) => pixel !== undefined)).toBe(true);
  });

  it.each(ARCADE_GAME_DEFS.map((def) => [def.name, def] as const))("%s plays and draws 30 s of wild input", (_, def) => {
    const random = seededRandom(5);
    const env = testEnv(seededRandom(11));
    const game = def.create(env);
    const s = new PixelSurface(FIELD_WIDTH, FIELD_HEIGHT);
    const actions = ["left", "right", "up", "down", "fire"] as const;
    for (let i = 0; i < 30 * 240; i++) {
      const pressed = random() < 0.05 ? [actions[Math.floor(random() * 5)]!] : [];
      step(game, pressed, held(...actions.filter(() => random() < 0.3)));
      if (i % 24 === 0) game.draw(s);
      if (game.state === "over") game.init();
      expect(Number.isFinite(game.score)).toBe(true);
    }
    expect(env.sounds.length).toBeGreaterThan(0);
  });
});
