import type { ArcadeGameDef } from "../game";
import { BRICKS } from "./bricks";
import { GLIDE } from "./glide";
import { METEOR_RAIN } from "./meteors";
import { SNAKE } from "./snake";

/** The games of the arcade's menu, in the order of `ARCADE_GAMES`. */
export const ARCADE_GAME_DEFS: readonly ArcadeGameDef[] = [SNAKE, GLIDE, BRICKS, METEOR_RAIN];
