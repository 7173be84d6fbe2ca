import {
  FIELD_HEIGHT,
  FIELD_WIDTH,
  PREVIEW_HEIGHT,
  PREVIEW_WIDTH,
  type Action,
  type ArcadeEnv,
  type ArcadeGameDef,
  type ArcadeGameInstance,
  type ArcadeInput,
  type ControlHint,
  type HeldActions,
} from "./game";
import {
  ARCADE_PALETTE,
  blink,
  drawSprite,
  drawText,
  fillRect,
  frame,
  mix,
  textWidth,
  type ArcadeSurface,
  type RandomSource,
  type TextOptions,
} from "./primitives";
import { formatRecordDate, type ArcadeRecord } from "./records";
import type { ArcadeSound, SoundName } from "./sound";

export const SCREEN_SIZE = 172;
export const STEP_SECONDS = 1 / 240;
const FIELD_X = 4;
const FIELD_Y = 17;
const CENTRE_X = SCREEN_SIZE / 2;
const HINT_Y = 163;
const ARROW_FLASH_SECONDS = 0.18;
const RETRY_DELAY = 0.7;
const MENU_ITEMS = ["play", "records", "sound", "close"] as const;
const MENU_Y = [119, 129, 139, 149] as const;
const RECORD_ROWS_Y = [63, 76, 89, 102, 115] as const;
const HEART = [".X.X.", "XXXXX", "XXXXX", ".XXX.", "..X.."];
const MENU_LABELS: Readonly<Record<MenuItem, string>> = {
  play: "PLAY",
  records: "RECORDS",
  sound: "SOUND:",
  close: "CLOSE",
};
const PREVIEW_BOX = { x: 30, y: 30 } as const;
const PREVIEW_CORNERS = [
  [PREVIEW_BOX.x, PREVIEW_BOX.y],
  [PREVIEW_BOX.x + PREVIEW_WIDTH - 3, PREVIEW_BOX.y],
  [PREVIEW_BOX.x, PREVIEW_BOX.y + PREVIEW_HEIGHT - 3],
  [PREVIEW_BOX.x + PREVIEW_WIDTH - 3, PREVIEW_BOX.y + PREVIEW_HEIGHT - 3],
] as const;
const LIVES_X = [151, 157, 163] as const;
const SMALL: TextOptions = { font: "small" };
const SMALL_CENTRED: TextOptions = { font: "small", align: "center" };
const SMALL_RIGHT: TextOptions = { font: "small", align: "right" };
const CENTRED: TextOptions = { align: "center" };
const RIGHT: TextOptions = { align: "right" };
const DOUBLE_CENTRED: TextOptions = { scale: 2, align: "center" };
const MENU_HINTS: readonly ControlHint[] = [
  ["◄/►", "GAME"],
  ["▲/▼", "MENU"],
  ["ENTER", "SELECT"],
  ["ESC", "CLOSE"],
];
const RECORDS_HINTS: readonly ControlHint[] = [
  ["◄/►", "GAME"],
  ["ENTER/ESC", "BACK"],
];
const OVER_HINTS: readonly ControlHint[] = [
  ["ENTER", "RETRY"],
  ["ESC", "MENU"],
];
const PAUSED_HINTS: readonly ControlHint[] = [
  ["P", "RESUME"],
  ["ESC", "MENU"],
];
const heartColors = new Map<string, Readonly<Record<string, string>>>();
function heartIn(color: string): Readonly<Record<string, string>> {
  let colors = heartColors.get(color);
  if (!colors) heartColors.set(color, (colors = { X: color }));
  return colors;
}
/** A game's own controls followed by pause and menu, made once per game. */
const playingHints = new WeakMap<readonly ControlHint[], readonly ControlHint[]>();
function playingHintsOf(own: readonly ControlHint[]): readonly ControlHint[] {
  let hints = playingHints.get(own);
  if (!hints) {
    hints = [...own, ["P", "PAUSE"], ["ESC", "MENU"]];
    playingHints.set(own, hints);
  }
  return hints;
}

export type Screen = "menu" | "records" | "game";
export type MenuItem = (typeof MENU_ITEMS)[number];

/** A key as the page saw it. */
export interface MachineKey {
  readonly key: string;
  readonly code: string;
  readonly repeat: boolean;
}

export interface MachineRecords {
  recordsOf(game: string): readonly ArcadeRecord[];
  best(game: string): number;
  /** Keeps a finished game's score; its place in the records, or -1. */
  submit(game: string, score: number): number;
}

export interface MachineOptions {
  readonly games: readonly ArcadeGameDef[];
  readonly records: MachineRecords;
  readonly sound: Pick<ArcadeSound, "enabled" | "setEnabled" | "sfx">;
  readonly random: RandomSource;
  readonly onClose: () => void;
}

const LETTER_ACTIONS: Readonly<Record<string, Action>> = { KeyA: "left", KeyD: "right", KeyW: "up", KeyS: "down" };
const KEY_ACTIONS: Readonly<Record<string, Action>> = {
  ArrowLeft: "left",
  ArrowRight: "right",
  ArrowUp: "up",
  ArrowDown: "down",
  " ": "fire",
};

/** The action of a key: arrows and Space by name, W A S D by their place on the keyboard. */
export function actionOfKey(key: MachineKey): Action | undefined {
  return KEY_ACTIONS[key.key] ?? LETTER_ACTIONS[key.code] ?? (key.code === "Space" ? "fire" : undefined);
}

const isPauseKey = (key: MachineKey) => key.code === "KeyP" || key.key === "p" || key.key === "P";
// Shared by every step without a key press, so that stepping makes no garbage.
const NO_ACTIONS: readonly Action[] = Object.freeze([]);
const noneHeld = (): Record<Action, boolean> => ({ left: false, right: false, up: false, down: false, fire: false });
const wrap = (index: number, count: number) => (index + count) % count;

/** A word and a number as one text, made again only when the number changes. */
class NumberLabel {
  private value = NaN;
  private text = "";

  constructor(private readonly word: string) {}

  of(value: number): string {
    if (value !== this.value) {
      this.value = value;
      this.text = `${this.word}${value}`;
    }
    return this.text;
  }
}

/** The arcade's screens (menu, records, game) stepped at a fixed rate and drawn whole each frame. */
export class ArcadeMachine {
  screen: Screen = "menu";
  gameIndex = 0;
  menuIndex = 0;
  clock = 0;
  slide = 0;
  arrowFlash = 0;
  arrowDirection = 0;
  records: readonly ArcadeRecord[] = [];
  game: ArcadeGameInstance | undefined;
  paused = false;
  overTime = 0;
  rank = -1;
  recorded = false;
  best = 0;
  private held: Record<Action, boolean> = noneHeld();
  private input: ArcadeInput = { held: this.held, pressed: NO_ACTIONS };
  private pending: readonly Action[] = NO_ACTIONS;
  private readonly env: ArcadeEnv;
  private readonly gameCounts: readonly string[];
  private readonly hiLabel = new NumberLabel("HI ");
  private readonly bestLabel = new NumberLabel("BEST ");

  constructor(private readonly options: MachineOptions) {
    this.env = { sfx: (name) => options.sound.sfx(name), random: options.random };
    this.gameCounts = options.games.map((_, i) => `${i + 1} / ${options.games.length}`);
  }

  get selectedGame(): ArcadeGameDef {
    return this.options.games[this.gameIndex]!;
  }

  get heldActions(): HeldActions {
    return this.held;
  }

  get pendingActions(): readonly Action[] {
    return this.pending;
  }

  /** Returns whether the key meant something here. */
  keyDown(key: MachineKey): boolean {
    const action = actionOfKey(key);
    if (action) this.held = { ...this.held, [action]: true };
    switch (this.screen) {
      case "menu":
        return this.menuKey(key, action);
      case "records":
        return this.recordsKey(key, action);
      case "game":
        return this.gameKey(key, action);
    }
  }

  keyUp(key: MachineKey): void {
    const action = actionOfKey(key);
    if (action) this.held = { ...this.held, [action]: false };
  }

  /** The window lost the focus or was hidden: nothing stays held, a running game pauses. */
  blur(): void {
    this.held = noneHeld();
    this.pending = NO_ACTIONS;
    if (this.screen === "game" && this.game?.state === "playing") this.paused = true;
  }

  private menuKey(key: MachineKey, action: Action | undefined): boolean {
    if (key.key === "Escape") {
      this.options.onClose();
      return false;
    }
    if (action === "left" || action === "right") {
      this.changeGame(action === "left" ? -1 : 1);
      this.sfx("move");
    } else if (action === "up" || action === "down") {
      this.menuIndex = wrap(this.menuIndex + (action === "up" ? -1 : 1), MENU_ITEMS.length);
      this.sfx("move");
    } else if ((action === "fire" || key.key === "Enter") && !key.repeat) {
      this.activate(MENU_ITEMS[this.menuIndex]!);
    }
    return action !== undefined || key.key === "Enter";
  }

  private recordsKey(key: MachineKey, action: Action | undefined): boolean {
    if (action === "left" || action === "right") {
      this.changeGame(action === "left" ? -1 : 1);
      this.records = this.options.records.recordsOf(this.selectedGame.id);
      this.sfx("move");
    } else if (key.key === "Escape" || ((action === "fire" || key.key === "Enter") && !key.repeat)) {
      this.screen = "menu";
      this.sfx("move");
    }
    return action !== undefined || key.key === "Enter";
  }

  private gameKey(key: MachineKey, action: Action | undefined): boolean {
    const game = this.game;
    if (key.key === "Escape") {
      this.screen = "menu";
      this.game = undefined;
      this.paused = false;
      this.sfx("move");
      return true;
    }
    if (isPauseKey(key)) {
      if (!key.repeat && game?.state === "playing") {
        this.paused = !this.paused;
        this.sfx("move");
      }
      return true;
    }
    if (key.key === "Enter") {
      if (!key.repeat && game?.state === "over" && this.overTime >= RETRY_DELAY) this.startGame();
      return true;
    }
    if (!action) return false;
    if (!key.repeat && !this.paused) this.pending = [...this.pending, action];
    return true;
  }

  private changeGame(direction: -1 | 1): void {
    this.gameIndex = wrap(this.gameIndex + direction, this.options.games.length);
    this.slide = direction;
    this.arrowDirection = direction;
    this.arrowFlash = ARROW_FLASH_SECONDS;
  }

  private activate(item: MenuItem): void {
    switch (item) {
      case "play":
        this.sfx("select");
        this.startGame();
        break;
      case "records":
        this.records = this.options.records.recordsOf(this.selectedGame.id);
        this.screen = "records";
        this.sfx("select");
        break;
      case "sound":
        this.options.sound.setEnabled(!this.options.sound.enabled());
        this.sfx("select");
        break;
      case "close":
        this.options.onClose();
        break;
    }
  }

  private startGame(): void {
    if (this.screen === "game" && this.game) this.game.init();
    else this.game = this.selectedGame.create(this.env);
    this.screen = "game";
    this.paused = false;
    this.overTime = 0;
    this.rank = -1;
    this.recorded = false;
    this.pending = NO_ACTIONS;
    this.best = this.options.records.best(this.selectedGame.id);
  }

  private sfx(name: SoundName): void {
    this.options.sound.sfx(name);
  }

  update(dt: number): void {
    this.clock += dt;
    this.slide = Math.abs(this.slide) < 0.02 ? 0 : this.slide * (1 - Math.min(1, dt * 14));
    this.arrowFlash = Math.max(0, this.arrowFlash - dt);
    const game = this.game;
    if (this.screen !== "game" || !game || this.paused) {
      this.pending = NO_ACTIONS;
      return;
    }
    const pressed = this.pending;
    this.pending = NO_ACTIONS;
    // Made anew only when a key changed, so that a game at rest makes no garbage.
    if (this.input.held !== this.held || this.input.pressed !== pressed) this.input = { held: this.held, pressed };
    game.update(dt, this.input);
    if (game.state !== "over") return;
    if (!this.recorded) {
      this.recorded = true;
      this.rank = this.options.records.submit(this.selectedGame.id, game.score);
      this.sfx(this.rank >= 0 ? "record" : "over");
    }
    this.overTime += dt;
  }

  // ---- drawing ----------------------------------------------------------------

  draw(s: ArcadeSurface): void {
    s.clearRect(0, 0, SCREEN_SIZE, SCREEN_SIZE);
    if (this.screen === "menu") this.drawMenu(s);
    else if (this.screen === "records") this.drawRecords(s);
    else this.drawGame(s);
  }

  private drawTitle(s: ArcadeSurface): void {
    const p = ARCADE_PALETTE;
    const width = textWidth("ARCADE", "big", 2);
    const left = Math.round(CENTRE_X - width / 2);
    const right = left + width;
    drawText(s, "ARCADE", CENTRE_X, 8, p.accentDim, DOUBLE_CENTRED);
    drawText(s, "ARCADE", CENTRE_X, 6, p.text, DOUBLE_CENTRED);
    fillRect(s, 10, 13, left - 8 - 10, 1, p.line2);
    fillRect(s, right + 8, 13, SCREEN_SIZE - 10 - (right + 8), 1, p.line2);
    fillRect(s, left - 8, 12, 3, 3, p.accent);
    fillRect(s, right + 5, 12, 3, 3, p.accent);
  }

  /** "◄" with its left edge at `left` and "►" at `right`, the last one used lit for a moment. */
  private drawArrows(s: ArcadeSurface, left: number, right: number, y: number): void {
    const p = ARCADE_PALETTE;
    const leftLit = this.arrowFlash > 0 && this.arrowDirection === -1;
    const rightLit = this.arrowFlash > 0 && this.arrowDirection === 1;
    drawText(s, "◄", leftLit ? left - 1 : left, y, leftLit ? p.accent : p.dim);
    drawText(s, "►", rightLit ? right + 1 : right, y, rightLit ? p.accent : p.dim);
  }

  private drawMenu(s: ArcadeSurface): void {
    const p = ARCADE_PALETTE;
    this.drawTitle(s);
    const box = PREVIEW_BOX;
    fillRect(s, box.x, box.y, PREVIEW_WIDTH, PREVIEW_HEIGHT, p.field);
    s.save();
    s.beginPath();
    s.rect(box.x, box.y, PREVIEW_WIDTH, PREVIEW_HEIGHT);
    s.clip();
    s.translate(box.x + Math.round(this.slide * 14), box.y);
    this.selectedGame.preview(s, PREVIEW_WIDTH, PREVIEW_HEIGHT, this.clock);
    s.restore();
    frame(s, box.x, box.y, PREVIEW_WIDTH, PREVIEW_HEIGHT, p.line2);
    for (let i = 0; i < PREVIEW_CORNERS.length; i++) {
      const corner = PREVIEW_CORNERS[i]!;
      fillRect(s, corner[0], corner[1], 3, 3, p.dim);
    }
    this.drawArrows(s, 17, 151, 57);
    drawText(s, this.selectedGame.name, CENTRE_X, 97, p.white, CENTRED);
    drawText(s, this.gameCounts[this.gameIndex]!, CENTRE_X, 107, p.dim, SMALL_CENTRED);

    const barColor = mix(p.bg, p.teal, 0.08);
    for (let i = 0; i < MENU_ITEMS.length; i++) {
      const item = MENU_ITEMS[i]!;
      const y = MENU_Y[i]!;
      const selected = i === this.menuIndex;
      if (selected) {
        fillRect(s, 46, y - 2, 80, 11, barColor);
        fillRect(s, 46, y - 2, 2, 11, p.accent);
      }
      const color = selected ? p.white : p.mid;
      const width = drawText(s, MENU_LABELS[item], 54, y, color);
      if (item === "sound") {
        const on = this.options.sound.enabled();
        drawText(s, on ? "ON" : "OFF", 54 + width + 4, y, on ? p.teal : selected ? p.mid : p.dim);
      }
    }
    drawHints(s, MENU_HINTS);
  }

  private drawRecords(s: ArcadeSurface): void {
    const p = ARCADE_PALETTE;
    this.drawTitle(s);
    drawText(s, "RECORDS", CENTRE_X, 32, p.accent, SMALL_CENTRED);
    const name = this.selectedGame.name;
    const nameWidth = drawText(s, name, CENTRE_X, 42, p.white, CENTRED);
    const nameLeft = Math.round(CENTRE_X - nameWidth / 2);
    this.drawArrows(s, nameLeft - 12, nameLeft + nameWidth + 8, 42);
    fillRect(s, 26, 56, 120, 76, p.field);
    frame(s, 26, 56, 120, 76, p.line2);
    for (let i = 0; i < RECORD_ROWS_Y.length; i++) {
      const y = RECORD_ROWS_Y[i]!;
      if (i > 0) fillRect(s, 32, y - 4, 108, 1, p.line);
      const record = this.records[i];
      const first = i === 0;
      drawText(s, String(i + 1), 36, y, !record ? p.line2 : first ? p.gold : p.dim);
      if (!record) {
        drawText(s, "-----", 90, y, p.line2, RIGHT);
        continue;
      }
      drawText(s, String(record.score), 90, y, first ? p.white : p.text, RIGHT);
      drawText(s, formatRecordDate(record.date), 137, y + 1, p.dim, SMALL_RIGHT);
    }
    if (this.records.length === 0) {
      drawText(s, "NO RECORDS YET", CENTRE_X, 141, p.mid, SMALL_CENTRED);
    }
    drawHints(s, RECORDS_HINTS);
  }

  private drawGame(s: ArcadeSurface): void {
    const p = ARCADE_PALETTE;
    const game = this.game;
    if (!game) return;
    drawText(s, "SCORE", 4, 6, p.dim, SMALL);
    drawText(s, String(game.score), 26, 4, p.white);
    drawText(s, this.hiLabel.of(Math.max(this.best, game.score)), 100, 6, p.dim, SMALL_CENTRED);
    const hasLives = game.lives !== undefined;
    if (hasLives) {
      for (let i = 0; i < LIVES_X.length; i++) {
        drawSprite(s, HEART, LIVES_X[i]!, 5, heartIn(i < game.lives! ? p.accent : p.line2));
      }
    }
    if (game.label) drawText(s, game.label, hasLives ? 147 : 168, 6, p.mid, SMALL_RIGHT);
    frame(s, FIELD_X - 1, FIELD_Y - 1, FIELD_WIDTH + 2, FIELD_HEIGHT + 2, p.line2);
    fillRect(s, FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT, p.field);
    s.save();
    s.beginPath();
    s.rect(FIELD_X, FIELD_Y, FIELD_WIDTH, FIELD_HEIGHT);
    s.clip();
    s.translate(FIELD_X, FIELD_Y);
    game.draw(s);
    const over = game.state === "over";
    if (over && this.overTime >= RETRY_DELAY) this.drawGameOver(s, game);
    else if (this.paused) this.drawPause(s);
    s.restore();
    if (over) drawHints(s, OVER_HINTS);
    else if (this.paused) drawHints(s, PAUSED_HINTS);
    else drawHints(s, playingHintsOf(this.selectedGame.controls));
  }

  private dimField(s: ArcadeSurface): void {
    s.globalAlpha = 0.78;
    fillRect(s, 0, 0, FIELD_WIDTH, FIELD_HEIGHT, ARCADE_PALETTE.field);
    s.globalAlpha = 1;
  }

  private drawPause(s: ArcadeSurface): void {
    const p = ARCADE_PALETTE;
    this.dimField(s);
    fillRect(s, 0, 50, FIELD_WIDTH, 38, p.field);
    fillRect(s, 0, 50, FIELD_WIDTH, 1, p.line2);
    fillRect(s, 0, 87, FIELD_WIDTH, 1, p.line2);
    drawText(s, "PAUSED", 82, 58, p.white, DOUBLE_CENTRED);
    if (blink(this.clock, 1)) drawText(s, "PRESS P", 82, 78, p.accent, SMALL_CENTRED);
  }

  private drawGameOver(s: ArcadeSurface, game: ArcadeGameInstance): void {
    const p = ARCADE_PALETTE;
    this.dimField(s);
    fillRect(s, 26, 40, 112, 60, p.bg);
    frame(s, 26, 40, 112, 60, p.line2);
    fillRect(s, 26, 40, 112, 2, p.accent);
    drawText(s, "GAME OVER", 82, 48, p.accent, CENTRED);
    drawText(s, "SCORE", 82, 61, p.dim, SMALL_CENTRED);
    drawText(s, String(game.score), 82, 69, p.white, DOUBLE_CENTRED);
    if (this.rank >= 0) {
      if (blink(this.clock, 2)) drawText(s, "NEW RECORD", 82, 88, p.gold, CENTRED);
    } else {
      const best = Math.max(this.best, game.score);
      drawText(s, this.bestLabel.of(best), 82, 89, p.mid, SMALL_CENTRED);
    }
  }
}

const MAX_HINT_WIDTH = 168;

interface HintGaps {
  readonly keyGap: number;
  readonly pairGap: number;
  readonly width: number;
}

// Hint lines are fixed lists drawn every frame: each is fitted once.
const keptHintGaps = new WeakMap<readonly ControlHint[], HintGaps>();

/** Widths of the hint line's gaps after shrinking them until the line fits. */
export function hintGaps(pairs: readonly ControlHint[]): HintGaps {
  let gaps = keptHintGaps.get(pairs);
  if (!gaps) {
    gaps = fitHintGaps(pairs);
    keptHintGaps.set(pairs, gaps);
  }
  return gaps;
}

function fitHintGaps(pairs: readonly ControlHint[]): HintGaps {
  const text = pairs.reduce((sum, [key, action]) => sum + textWidth(key, "small") + textWidth(action, "small"), 0);
  let keyGap = 3;
  let pairGap = 7;
  const width = () => text + keyGap * pairs.length + pairGap * Math.max(0, pairs.length - 1);
  while (width() > MAX_HINT_WIDTH) {
    if (pairGap > 5) pairGap -= 1;
    else if (keyGap > 2) keyGap -= 1;
    else if (pairGap > 3) pairGap -= 1;
    else break;
  }
  return { keyGap, pairGap, width: width() };
}

/** The control-hint line at the bottom: keys in `mid`, actions in `dim`. */
export function drawHints(s: ArcadeSurface, pairs: readonly ControlHint[]): void {
  const { keyGap, pairGap, width } = hintGaps(pairs);
  let x = Math.round((SCREEN_SIZE - width) / 2);
  for (let i = 0; i < pairs.length; i++) {
    const pair = pairs[i]!;
    x += drawText(s, pair[0], x, HINT_Y, ARCADE_PALETTE.mid, SMALL) + keyGap;
    x += drawText(s, pair[1], x, HINT_Y, ARCADE_PALETTE.dim, SMALL) + pairGap;
  }
}
