import type { Action, ArcadeEnv, ArcadeGameInstance, HeldActions } from "../game";
import { STEP_SECONDS } from "../machine";
import type { RandomSource } from "../primitives";

export interface TestEnv extends ArcadeEnv {
  /** The sounds asked for, in order. */
  readonly sounds: string[];
}

/** An environment with a scripted random source: a fixed value, or a function. */
export function testEnv(random: number | RandomSource = 0.5): TestEnv {
  const sounds: string[] = [];
  return {
    sounds,
    sfx: (name) => sounds.push(name),
    random: typeof random === "number" ? () => random : random,
  };
}

const NOTHING_HELD: HeldActions = { left: false, right: false, up: false, down: false, fire: false };

export function held(...actions: Action[]): HeldActions {
  return { ...NOTHING_HELD, ...Object.fromEntries(actions.map((action) => [action, true])) };
}

/** One machine step with these presses and holds. */
export function step(
  game: ArcadeGameInstance,
  pressed: readonly Action[] = [],
  holding: HeldActions = NOTHING_HELD,
): void {
  game.update(STEP_SECONDS, { held: holding, pressed });
}

/** Steps for `seconds`, holding the given actions; `until` stops early when it turns true. */
export function run(
  game: ArcadeGameInstance,
  seconds: number,
  holding: HeldActions = NOTHING_HELD,
  until?: () => boolean,
): number {
  const count = Math.round(seconds / STEP_SECONDS);
  for (let i = 0; i < count; i++) {
    step(game, [], holding);
    if (until?.()) return i + 1;
  }
  return count;
}
