import {
  FIELD_HEIGHT,
  FIELD_WIDTH,
  type Action,
  type ArcadeEnv,
  type ArcadeGameDef,
  type ArcadeGameInstance,
  type ArcadeInput,
  type GameState,
} from "../game";
import { ARCADE_GAMES } from "../records";
import {
  ARCADE_PALETTE,
  blink,
  drawText,
  fillRect,
  mix,
  PixelImage,
  positiveModulo,
  type ArcadeSurface,
} from "../primitives";

const CELL = 4;
export const SNAKE_COLUMNS = Math.floor(FIELD_WIDTH / CELL);
export const SNAKE_ROWS = Math.floor(FIELD_HEIGHT / CELL);
const MAX_QUEUED_TURNS = 3;

export interface Cell {
  readonly x: number;
  readonly y: number;
}

type Direction = Exclude<Action, "fire">;

const STEP: Readonly<Record<Direction, Cell>> = {
  left: { x: -1, y: 0 },
  right: { x: 1, y: 0 },
  up: { x: 0, y: -1 },
  down: { x: 0, y: 1 },
};
const OPPOSITE: Readonly<Record<Direction, Direction>> = { left: "right", right: "left", up: "down", down: "up" };

const isDirection = (action: Action): action is Direction => action !== "fire";
const sameCell = (a: Cell, b: Cell) => a.x === b.x && a.y === b.y;

/** Moves per second after `eaten` items. */
export const snakeSpeed = (eaten: number) => Math.min(17, 7 + 0.3 * eaten);

export class Snake implements ArcadeGameInstance {
  score = 0;
  state: GameState = "playing";
  body: Cell[] = [];
  heading: Direction = "right";
  turns: Direction[] = [];
  food: Cell | undefined;
  eaten = 0;
  started = false;
  private accumulator = 0;
  private clock = 0;
  private sinceDeath = 0;

  constructor(private readonly env: ArcadeEnv) {
    this.init();
  }

  init(): void {
    this.body = [12, 11, 10, 9].map((x) => ({ x, y: 17 }));
    this.heading = "right";
    this.turns = [];
    this.accumulator = 0;
    this.eaten = 0;
    this.score = 0;
    this.started = false;
    this.state = "playing";
    this.clock = 0;
    this.sinceDeath = 0;
    this.placeFood();
  }

  update(dt: number, input: ArcadeInput): void {
    this.clock += dt;
    if (this.state === "over") {
      this.sinceDeath += dt;
      return;
    }
    for (let i = 0; i < input.pressed.length; i++) {
      const action = input.pressed[i]!;
      if (!isDirection(action)) continue;
      this.started = true;
      const last = this.turns.at(-1) ?? this.heading;
      if (action === last || action === OPPOSITE[last]) continue;
      if (this.turns.length < MAX_QUEUED_TURNS) this.turns.push(action);
    }
    if (!this.started) return;
    this.accumulator += dt;
    const interval = 1 / snakeSpeed(this.eaten);
    while (this.accumulator >= interval && this.state === "playing") {
      this.accumulator -= interval;
      this.move();
    }
  }

  private move(): void {
    this.heading = this.turns.shift() ?? this.heading;
    const step = STEP[this.heading];
    const head = { x: this.body[0]!.x + step.x, y: this.body[0]!.y + step.y };
    if (head.x < 0 || head.y < 0 || head.x >= SNAKE_COLUMNS || head.y >= SNAKE_ROWS) return this.die();
    const eats = this.food !== undefined && sameCell(head, this.food);
    // The tail leaves its cell in this very move unless the snake grows.
    const blocking = eats ? this.body : this.body.slice(0, -1);
    if (blocking.some((cell) => sameCell(cell, head))) return this.die();
    this.body.unshift(head);
    if (eats) {
      this.eaten += 1;
      this.score += 10;
      this.env.sfx("eat");
      this.placeFood();
    } else {
      this.body.pop();
    }
  }

  private die(): void {
    this.state = "over";
    this.env.sfx("hit");
  }

  private placeFood(): void {
    const taken = new Set(this.body.map((cell) => cell.y * SNAKE_COLUMNS + cell.x));
    const free: Cell[] = [];
    for (let y = 0; y < SNAKE_ROWS; y++) {
      for (let x = 0; x < SNAKE_COLUMNS; x++) if (!taken.has(y * SNAKE_COLUMNS + x)) free.push({ x, y });
    }
    if (free.length === 0) {
      this.food = undefined;
      this.state = "over";
      return;
    }
    this.food = free[Math.floor(this.env.random() * free.length)];
  }

  draw(s: ArcadeSurface): void {
    dotPattern(SNAKE_COLUMNS, SNAKE_ROWS).draw(s, 0, 0);
    if (this.state === "playing" && this.food) drawFood(s, this.food, this.clock);
    const n = this.body.length;
    const p = ARCADE_PALETTE;
    if (this.state === "playing") {
      drawBody(s, this.body, this.heading, bodyColors(n, Math.max(1, n - 1), false));
    } else if (this.sinceDeath < 0.6 && blink(this.sinceDeath, 5)) {
      drawBody(s, this.body, this.heading, [p.white, ...Array<string>(Math.max(0, n - 1)).fill(p.red)]);
    } else {
      drawBody(s, this.body, this.heading, bodyColors(n, n, true));
    }
    if (!this.started && blink(this.clock, 1.2)) {
      drawText(s, "PRESS AN ARROW KEY", 82, 84, p.mid, { font: "small", align: "center" });
    }
  }
}

const gradients = new Map<number, readonly string[]>();
let gradientsTeal = "";

/**
 * The colours of a body of n cells, head first: the head's own, then `teal` mixed
 * toward the tail colour by i / divisor, all dimmed toward the field for a dead snake.
 * Kept, since a body only changes length when it eats.
 */
function bodyColors(n: number, divisor: number, dimmed: boolean): readonly string[] {
  const p = ARCADE_PALETTE;
  if (gradientsTeal !== p.teal) {
    gradients.clear();
    gradientsTeal = p.teal;
  }
  // A number, not a string, so that finding a kept body makes no garbage.
  const key = (n * 4096 + divisor) * 2 + (dimmed ? 1 : 0);
  let colors = gradients.get(key);
  if (!colors) {
    colors = bodyGradient(n, divisor, dimmed);
    if (gradients.size > 64) gradients.clear();
    gradients.set(key, colors);
  }
  return colors;
}

function bodyGradient(n: number, divisor: number, dimmed: boolean): readonly string[] {
  const p = ARCADE_PALETTE;
  const head = mix(p.teal, p.white, 0.35);
  const tail = mix(p.teal, p.field, 0.6);
  return Array.from({ length: n }, (_, i) => {
    const color = i === 0 ? head : mix(p.teal, tail, i / divisor);
    return dimmed ? mix(color, p.field, 0.35) : color;
  });
}

const dotPatterns = new Map<number, PixelImage>();

/** One dim pixel in every odd column and odd row of cells. */
function dotPattern(columns: number, rows: number): PixelImage {
  const key = columns * 4096 + rows;
  let image = dotPatterns.get(key);
  if (!image) {
    const width = columns * CELL;
    const pixels: (string | undefined)[] = new Array(width * rows * CELL);
    for (let r = 1; r < rows; r += 2) {
      for (let u = 1; u < columns; u += 2) pixels[(CELL * r + 1) * width + CELL * u + 1] = "#0f1d20";
    }
    image = new PixelImage(width, rows * CELL, pixels);
    dotPatterns.set(key, image);
  }
  return image;
}

function drawFood(s: ArcadeSurface, food: Cell, clock: number): void {
  const x = food.x * CELL;
  const y = food.y * CELL;
  fillRect(s, x + 1, y, 1, 3, ARCADE_PALETTE.gold);
  fillRect(s, x, y + 1, 3, 1, ARCADE_PALETTE.gold);
  fillRect(s, x + 1, y + 1, 1, 1, blink(clock, 1.5) ? ARCADE_PALETTE.white : "#fff1c4");
}

const EYES: Readonly<Record<Direction, readonly (readonly [number, number])[]>> = {
  right: [
    [2, 0],
    [2, 2],
  ],
  left: [
    [0, 0],
    [0, 2],
  ],
  down: [
    [0, 2],
    [2, 2],
  ],
  up: [
    [0, 0],
    [2, 0],
  ],
};

/**
 * Cells from the tail to the head, each a 3 × 3 square grown by one pixel toward the
 * next cell nearer the head, in its colour.
 */
function drawBody(s: ArcadeSurface, body: readonly Cell[], heading: Direction, colors: readonly string[]): void {
  for (let i = body.length - 1; i >= 0; i--) {
    const cell = body[i]!;
    const x = cell.x * CELL;
    const y = cell.y * CELL;
    const color = colors[i]!;
    const next = body[i - 1];
    if (!next || (next.x === cell.x && next.y === cell.y)) fillRect(s, x, y, 3, 3, color);
    else if (next.x > cell.x) fillRect(s, x, y, 4, 3, color);
    else if (next.x < cell.x) fillRect(s, x - 1, y, 4, 3, color);
    else if (next.y > cell.y) fillRect(s, x, y, 3, 4, color);
    else fillRect(s, x, y - 1, 3, 4, color);
  }
  const head = body[0];
  if (!head) return;
  const eyes = EYES[heading];
  for (let i = 0; i < eyes.length; i++) {
    fillRect(s, head.x * CELL + eyes[i]![0], head.y * CELL + eyes[i]![1], 1, 1, ARCADE_PALETTE.field);
  }
}

/** The preview's closed track of 66 cells. */
const PREVIEW_PATH: readonly Cell[] = [
  ...Array.from({ length: 23 }, (_, i) => ({ x: 2 + i, y: 2 })),
  ...Array.from({ length: 10 }, (_, i) => ({ x: 25, y: 2 + i })),
  ...Array.from({ length: 23 }, (_, i) => ({ x: 25 - i, y: 12 })),
  ...Array.from({ length: 10 }, (_, i) => ({ x: 2, y: 12 - i })),
];

function headingBetween(from: Cell, to: Cell): Direction {
  if (to.x > from.x) return "right";
  if (to.x < from.x) return "left";
  return to.y > from.y ? "down" : "up";
}

// The preview's body, refilled every frame rather than made anew.
const previewBody: Cell[] = [];

function drawPreview(s: ArcadeSurface, width: number, height: number, t: number): void {
  dotPattern(Math.floor(width / CELL), Math.floor(height / CELL)).draw(s, 0, 0);
  const count = PREVIEW_PATH.length;
  const c = Math.floor(9 * t);
  const round = Math.floor(c / 20);
  const length = 9 + (round % 6);
  drawFood(s, PREVIEW_PATH[((round + 1) * 20) % count]!, t);
  const body = previewBody;
  body.length = length;
  for (let b = 0; b < length; b++) body[b] = PREVIEW_PATH[positiveModulo(c - b, count)]!;
  drawBody(s, body, headingBetween(body[1]!, body[0]!), bodyColors(length, length, false));
}

export const SNAKE: ArcadeGameDef = {
  ...ARCADE_GAMES[0]!,
  create: (env) => new Snake(env),
  controls: [["◄▲▼►", "MOVE"]],
  preview: drawPreview,
};
