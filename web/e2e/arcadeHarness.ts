// Puts the arcade's modules on the page for its frame-cost benchmark.
import { startArcadePage } from "../arcade/arcadePage";
import { ARCADE_GAME_DEFS } from "../arcade/games";
import { ArcadeMachine, SCREEN_SIZE, STEP_SECONDS } from "../arcade/machine";
import { seededRandom, spawnParticles } from "../arcade/primitives";
import "../arcade/arcade.css";

const arcadeHarness = {
  ArcadeMachine,
  ARCADE_GAME_DEFS,
  SCREEN_SIZE,
  STEP_SECONDS,
  seededRandom,
  spawnParticles,
  startArcadePage,
};
export type ArcadeHarness = typeof arcadeHarness;

declare global {
  interface Window {
    tarvexArcade: ArcadeHarness;
  }
}

window.tarvexArcade = arcadeHarness;
