import {
  pressedAny,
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
  clamp,
  drawParticles,
  drawText,
  fillRect,
  mix,
  pingPong,
  spawnParticles,
  stepParticles,
  type ArcadeSurface,
  type Particle,
  type PaletteName,
} from "../primitives";

export const BRICK_COLUMNS = 10;
export const BRICK_ROWS = 6;
const BRICK_WIDTH = 15;
const BRICK_HEIGHT = 5;
const PITCH_X = 16;
const PITCH_Y = 6;
const GRID_X = 2;
const GRID_Y = 16;
const PADDLE_WIDTH = 26;
const PADDLE_HALF = PADDLE_WIDTH / 2;
const PADDLE_TOP = 130;
const PADDLE_SPEED = 140;
const BALL = 2;
const BALL_RIGHT_LIMIT = 162;
const REST_Y = 128;
const MAX_SUBSTEP_TRAVEL = 0.75;
const ROW_POINTS = [30, 25, 20, 15, 10, 10] as const;
const WALL_BONUS = 100;
const ROW_COLORS: readonly PaletteName[] = ["red", "orange", "gold", "teal", "blue", "violet"];
const STRONG_COLOR = "#aebfc1";
const BANNER_SECONDS = 1.6;

/** "1" a brick, "2" a strong brick, "." none; top row first. */
export const WALL_LAYOUTS: readonly (readonly string[])[] = [
  Array(6).fill("1111111111"),
  ["2222222222", "1111111111", "11.1111.11", "1111111111", ".11111111.", "..111111.."],
  ["1.1.1.1.1.", ".1.1.1.1.1", "2222222222", "1.1.1.1.1.", ".1.1.1.1.1", "1111111111"],
  ["..222222..", ".21111112.", "2111111112", "2111..1112", ".21111112.", "..222222.."],
];

export const ballSpeedOfLevel = (level: number) => Math.min(130, 78 + 9 * (level - 1));

/** Brick counts of a level, row by row: 0 gone, 1 normal, 2 strong. */
export function wallOfLevel(level: number): number[] {
  const layout = WALL_LAYOUTS[(level - 1) % WALL_LAYOUTS.length]!;
  return layout.flatMap((row, r) =>
    [...row].map((char) => {
      if (char === ".") return 0;
      return level >= 5 && r < 2 ? 2 : Number(char);
    }),
  );
}

export class Bricks implements ArcadeGameInstance {
  score = 0;
  state: GameState = "playing";
  lives = 3;
  label = "";
  level = 1;
  bricks: number[] = [];
  paddle = 82;
  x = 0;
  y = 0;
  vx = 0;
  vy = 0;
  speed = 0;
  resting = true;
  particles: readonly Particle[] = [];
  private banner = 0;
  private clock = 0;

  constructor(private readonly env: ArcadeEnv) {
    this.init();
  }

  init(): void {
    this.score = 0;
    this.lives = 3;
    this.state = "playing";
    this.particles = [];
    this.paddle = 82;
    this.loadLevel(1);
  }

  loadLevel(level: number): void {
    this.level = level;
    this.label = `LV ${level}`;
    this.bricks = wallOfLevel(level);
    this.speed = ballSpeedOfLevel(level);
    this.rest();
    this.banner = BANNER_SECONDS;
  }

  private rest(): void {
    this.resting = true;
    this.x = this.paddle - 1;
    this.y = REST_Y;
  }

  update(dt: number, input: ArcadeInput): void {
    this.clock += dt;
    this.banner = Math.max(0, this.banner - dt);
    this.particles = stepParticles(this.particles, dt, 90);
    if (this.state === "over") return;
    const d = input.held.right === input.held.left ? 0 : input.held.right ? 1 : -1;
    this.paddle = clamp(this.paddle + PADDLE_SPEED * d * dt, PADDLE_HALF, 164 - PADDLE_HALF);
    if (this.resting) {
      this.x = this.paddle - 1;
      this.y = REST_Y;
      if (pressedAny(input, "fire", "up")) {
        const angle = 0.6 * this.env.random() - 0.3 + 0.25 * d;
        this.vx = Math.sin(angle) * this.speed;
        this.vy = -Math.cos(angle) * this.speed;
        this.resting = false;
        this.env.sfx("bounce");
      }
      return;
    }
    const substeps = Math.max(1, Math.ceil((this.speed * dt) / MAX_SUBSTEP_TRAVEL));
    const h = dt / substeps;
    for (let i = 0; i < substeps && !this.resting && this.state === "playing"; i++) this.substep(h);
  }

  private substep(h: number): void {
    this.x += this.vx * h;
    if (this.x < 0) {
      this.x = 0;
      this.vx = Math.abs(this.vx);
      this.env.sfx("bounce");
    } else if (this.x > BALL_RIGHT_LIMIT) {
      this.x = BALL_RIGHT_LIMIT;
      this.vx = -Math.abs(this.vx);
      this.env.sfx("bounce");
    }
    let brick = this.brickUnderBall();
    if (brick >= 0) {
      this.x -= this.vx * h;
      this.vx = -this.vx;
      if (this.hit(brick)) return;
    }
    this.y += this.vy * h;
    if (this.y < 0) {
      this.y = 0;
      this.vy = Math.abs(this.vy);
      this.env.sfx("bounce");
    }
    brick = this.brickUnderBall();
    if (brick >= 0) {
      this.y -= this.vy * h;
      this.vy = -this.vy;
      if (this.hit(brick)) return;
    }
    const left = this.paddle - PADDLE_HALF;
    const bottom = this.y + BALL;
    const overPaddle = this.x + BALL >= left && this.x <= left + PADDLE_WIDTH;
    if (this.vy > 0 && bottom >= PADDLE_TOP && bottom <= PADDLE_TOP + 4 && overPaddle) {
      const angle = clamp((this.x + 1 - this.paddle) / PADDLE_HALF, -1, 1) * 1.05;
      this.vx = Math.sin(angle) * this.speed;
      this.vy = -Math.cos(angle) * this.speed;
      this.y = REST_Y;
      this.env.sfx("bounce");
    }
    if (this.y > 142) this.loseLife();
  }

  /** The brick under the first of the ball's corners that lies on one, or -1. */
  brickUnderBall(): number {
    for (const [cx, cy] of [
      [this.x, this.y],
      [this.x + 1.99, this.y],
      [this.x, this.y + 1.99],
      [this.x + 1.99, this.y + 1.99],
    ] as const) {
      const column = Math.floor((cx - GRID_X) / PITCH_X);
      const row = Math.floor((cy - GRID_Y) / PITCH_Y);
      if (column < 0 || column >= BRICK_COLUMNS || row < 0 || row >= BRICK_ROWS) continue;
      if (cx - GRID_X - PITCH_X * column >= BRICK_WIDTH || cy - GRID_Y - PITCH_Y * row >= BRICK_HEIGHT) continue;
      const index = row * BRICK_COLUMNS + column;
      if (this.bricks[index]! > 0) return index;
    }
    return -1;
  }

  /** Returns whether the wall was cleared (the next level is then loaded). */
  private hit(index: number): boolean {
    this.bricks[index]! -= 1;
    if (this.bricks[index]! > 0) {
      this.env.sfx("bounce");
      return false;
    }
    const row = Math.floor(index / BRICK_COLUMNS);
    const column = index % BRICK_COLUMNS;
    this.score += ROW_POINTS[row]!;
    this.env.sfx("brick");
    const color = ARCADE_PALETTE[ROW_COLORS[row]!];
    this.particles = spawnParticles(
      this.particles,
      GRID_X + PITCH_X * column + BRICK_WIDTH / 2,
      GRID_Y + PITCH_Y * row + BRICK_HEIGHT / 2,
      6,
      [color, ARCADE_PALETTE.white],
      45,
      this.env.random,
    );
    const old = this.speed;
    this.speed = Math.min(150, this.speed + 0.7);
    this.vx *= this.speed / old;
    this.vy *= this.speed / old;
    if (this.bricks.some((count) => count > 0)) return false;
    this.score += WALL_BONUS;
    this.env.sfx("level");
    this.loadLevel(this.level + 1);
    return true;
  }

  private loseLife(): void {
    this.lives -= 1;
    if (this.lives <= 0) {
      this.lives = 0;
      this.state = "over";
      this.env.sfx("hit");
      return;
    }
    this.env.sfx("life");
    this.rest();
  }

  draw(s: ArcadeSurface): void {
    for (let index = 0; index < this.bricks.length; index++) {
      const count = this.bricks[index]!;
      if (count <= 0) continue;
      const row = Math.floor(index / BRICK_COLUMNS);
      const column = index % BRICK_COLUMNS;
      const color = ARCADE_PALETTE[ROW_COLORS[row]!];
      drawBrick(s, GRID_X + PITCH_X * column, GRID_Y + PITCH_Y * row, BRICK_WIDTH, BRICK_HEIGHT, color, count > 1);
    }
    drawParticles(s, this.particles);
    drawPaddle(s, this.paddle, PADDLE_TOP, PADDLE_WIDTH);
    if (this.state !== "playing") return;
    fillRect(s, this.x, this.y, BALL, BALL, ARCADE_PALETTE.white);
    if (this.banner > 0) drawText(s, `LEVEL ${this.level}`, 82, 66, ARCADE_PALETTE.text, { align: "center" });
    if (this.resting && blink(this.clock, 1.2)) {
      drawText(s, "SPACE TO LAUNCH", 82, 84, ARCADE_PALETTE.mid, { font: "small", align: "center" });
    }
  }
}

function drawBrick(
  s: ArcadeSurface,
  x: number,
  y: number,
  width: number,
  height: number,
  rowColor: string,
  strong: boolean,
): void {
  const color = strong ? STRONG_COLOR : rowColor;
  fillRect(s, x, y, width, height, color);
  fillRect(s, x, y, width, 1, mix(color, ARCADE_PALETTE.white, 0.45));
  fillRect(s, x, y + height - 1, width, 1, mix(color, ARCADE_PALETTE.field, 0.45));
  if (strong) fillRect(s, x + 6, y + 2, 2, 1, rowColor);
}

/** Three rows with accent caps at both ends, centred on `centre`. */
function drawPaddle(s: ArcadeSurface, centre: number, top: number, width: number): void {
  const left = Math.round(centre - width / 2);
  fillRect(s, left, top, width, 1, ARCADE_PALETTE.white);
  fillRect(s, left, top + 1, width, 1, "#b4c4c6");
  fillRect(s, left, top + 2, width, 1, "#5f7a7c");
  fillRect(s, left, top, 2, 3, ARCADE_PALETTE.accent);
  fillRect(s, left + width - 2, top, 2, 3, ARCADE_PALETTE.accent);
}

function drawPreview(s: ArcadeSurface, _width: number, _height: number, t: number): void {
  // Four rows in the colours of the wall's second to fifth rows; the last two have holes.
  for (let row = 0; row < 4; row++) {
    for (let column = 0; column < 7; column++) {
      if (row >= 2 && (7 * row + 3 * column) % 5 === 0) continue;
      drawBrick(s, 11 + 13 * column, 5 + 5 * row, 12, 4, ARCADE_PALETTE[ROW_COLORS[row + 1]!], false);
    }
  }
  const ballX = pingPong(t, 47, 1, 109);
  fillRect(s, ballX, pingPong(t, 36, 26, 52), BALL, BALL, ARCADE_PALETTE.white);
  drawPaddle(s, clamp(ballX + 1 + 5 * Math.sin(2 * t), 11, 101), 54, 20);
}

export const BRICKS: ArcadeGameDef = {
  ...ARCADE_GAMES[2]!,
  create: (env) => new Bricks(env),
  controls: [
    ["◄/►", "MOVE"],
    ["SPACE", "LAUNCH"],
  ],
  preview: drawPreview,
};
