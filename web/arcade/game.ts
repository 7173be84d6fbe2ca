import type { ArcadeSurface, RandomSource } from "./primitives";
import type { SoundName } from "./sound";

/** The play field every game draws into, in screen pixels. */
export const FIELD_WIDTH = 164;
export const FIELD_HEIGHT = 140;
/** The menu's preview box. */
export const PREVIEW_WIDTH = 112;
export const PREVIEW_HEIGHT = 60;

export type Action = "left" | "right" | "up" | "down" | "fire";
export const ACTIONS: readonly Action[] = ["left", "right", "up", "down", "fire"];

export type HeldActions = Readonly<Record<Action, boolean>>;

export interface ArcadeInput {
  readonly held: HeldActions;
  /** Actions pressed since the last step, in order. */
  readonly pressed: readonly Action[];
}

/** What a game gets from the machine: its sounds and its random source. */
export interface ArcadeEnv {
  sfx(name: SoundName): void;
  readonly random: RandomSource;
}

export type GameState = "playing" | "over";

export interface ArcadeGameInstance {
  readonly score: number;
  readonly state: GameState;
  /** 0 to 3 when the game has lives; the machine draws them as hearts. */
  readonly lives?: number;
  /** A short text at the top right. */
  readonly label?: string;
  init(): void;
  update(dt: number, input: ArcadeInput): void;
  /** Draws the field with the origin at its top left. */
  draw(s: ArcadeSurface): void;
}

/** Key text and action text of one control hint. */
export type ControlHint = readonly [key: string, action: string];

export interface ArcadeGameDef {
  readonly id: string;
  readonly name: string;
  /** A game ready to play. */
  create(env: ArcadeEnv): ArcadeGameInstance;
  readonly controls: readonly ControlHint[];
  /** The menu's animated preview in a box of width × height at time t seconds. */
  preview(s: ArcadeSurface, width: number, height: number, t: number): void;
}

/** Whether `first` or `second` was pressed since the last step. */
export function pressedAny(input: ArcadeInput, first: Action, second: Action = first): boolean {
  const pressed = input.pressed;
  for (let i = 0; i < pressed.length; i++) if (pressed[i] === first || pressed[i] === second) return true;
  return false;
}
