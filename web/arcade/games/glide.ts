import {
  FIELD_HEIGHT,
  FIELD_WIDTH,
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
  drawText,
  fillRect,
  hashUnit,
  positiveModulo,
  seededRandom,
  type ArcadeSurface,
} from "../primitives";

const GROUND = 8;
const GROUND_TOP = FIELD_HEIGHT - GROUND;
const GLIDER_X = 34;
const PILLAR_WIDTH = 12;
const PILLAR_SPACING = 68;
export const GLIDER_LOWEST = FIELD_HEIGHT - GROUND - 5;
export const GLIDER_START = FIELD_HEIGHT / 2 - 14;
const FIRST_PILLAR_X = FIELD_WIDTH + 30;
/** A new pillar comes once it would stand no further right than this. */
const SPAWN_LINE = FIELD_WIDTH + 2;
const TRAIL_INTERVAL = 1 / 30;
const TRAIL_LENGTH = 6;

export interface Pillar {
  x: number;
  readonly gapY: number;
  readonly gap: number;
  passed: boolean;
}

export const glideScrollSpeed = (score: number) => 40 + Math.min(32, 1.1 * score);
export const glideGap = (score: number) => Math.max(36, 50 - 0.7 * score);

const GLIDER = ["X.........", "XXX.......", ".LLLXX....", "..XXXXXXXX", "..ooooo...", "...oo....."];
const GLIDER_COLORS: Readonly<Record<string, string>> = { X: ARCADE_PALETTE.white, L: "#cfdcdd", o: "#7f979a" };

const STARS = (() => {
  const random = seededRandom(7);
  return Array.from({ length: 26 }, () => ({ x: 400 * random(), y: 100 * random(), b: random() }));
})();

export class Glide implements ArcadeGameInstance {
  score = 0;
  state: GameState = "playing";
  y = GLIDER_START;
  vy = 0;
  pillars: Pillar[] = [];
  started = false;
  private scroll = 0;
  private clock = 0;
  private sinceDeath = 0;
  private trail: number[] = [];
  private trailTimer = 0;

  constructor(private readonly env: ArcadeEnv) {
    this.init();
  }

  init(): void {
    this.y = GLIDER_START;
    this.vy = 0;
    this.pillars = [];
    this.scroll = 0;
    this.started = false;
    this.score = 0;
    this.state = "playing";
    this.sinceDeath = 0;
    this.trail = [];
    this.trailTimer = 0;
  }

  update(dt: number, input: ArcadeInput): void {
    this.clock += dt;
    if (this.state === "over") {
      this.sinceDeath += dt;
      this.vy = Math.min(this.vy + 420 * dt, 150);
      this.y = Math.min(this.y + this.vy * dt, GLIDER_LOWEST);
      return;
    }
    const press = pressedAny(input, "up", "fire");
    const hold = input.held.up || input.held.fire;
    if (!this.started) {
      this.scroll += 22 * dt;
      this.y = GLIDER_START + 2.5 * Math.sin(3 * this.clock);
      if (!press && !hold) return;
      this.started = true;
    }
    if (press) {
      this.vy = Math.min(this.vy, -85);
      this.env.sfx("flap");
    }
    this.vy = clamp(this.vy + (hold ? -260 : 340) * dt, -95, 130);
    this.y += this.vy * dt;
    if (this.y < 0) {
      this.y = 0;
      this.vy = Math.max(this.vy, 0);
    }

    const travel = glideScrollSpeed(this.score) * dt;
    for (const pillar of this.pillars) pillar.x -= travel;
    this.scroll += travel;
    this.pillars = this.pillars.filter((pillar) => pillar.x > -14);
    const last = this.pillars.at(-1);
    if (!last || last.x + PILLAR_SPACING <= SPAWN_LINE) this.pillars.push(this.spawn(last));

    this.trailTimer += dt;
    if (this.trailTimer >= TRAIL_INTERVAL) {
      this.trailTimer -= TRAIL_INTERVAL;
      this.trail = [this.y, ...this.trail].slice(0, TRAIL_LENGTH);
    }

    for (const pillar of this.pillars) {
      if (!pillar.passed && pillar.x + PILLAR_WIDTH < GLIDER_X) {
        pillar.passed = true;
        this.score += 1;
        this.env.sfx("eat");
      }
      const inColumns = 43 > pillar.x - 1 && 35 < pillar.x + PILLAR_WIDTH + 1;
      const outsideGap = this.y + 1 < pillar.gapY || this.y + 5 > pillar.gapY + pillar.gap;
      if (inColumns && outsideGap) return this.die();
    }
    if (this.y >= GLIDER_LOWEST) {
      this.y = GLIDER_LOWEST;
      this.die();
    }
  }

  private spawn(previous: Pillar | undefined): Pillar {
    const gap = glideGap(this.score);
    const centre = previous ? previous.gapY : (GROUND_TOP - gap) / 2;
    const gapY = Math.round(clamp(centre + (2 * this.env.random() - 1) * 38, 10, 122 - gap));
    return { x: previous ? previous.x + PILLAR_SPACING : FIRST_PILLAR_X, gapY, gap, passed: false };
  }

  private die(): void {
    this.state = "over";
    this.vy = Math.max(this.vy, 0);
    this.env.sfx("hit");
  }

  draw(s: ArcadeSurface): void {
    drawScenery(s, FIELD_WIDTH, FIELD_HEIGHT, this.scroll, GROUND);
    for (let i = 0; i < this.pillars.length; i++) {
      const pillar = this.pillars[i]!;
      drawPillar(s, pillar.x, PILLAR_WIDTH, pillar.gapY, pillar.gapY + pillar.gap, GROUND_TOP, this.clock);
    }
    if (this.state === "playing" && this.started) {
      for (let i = 2; i <= 4; i += 2) {
        const height = this.trail[i];
        if (height !== undefined) fillRect(s, 32 - 3 * i, Math.round(height) + 3, 2, 1, "#2b4548");
      }
    }
    const over = this.state === "over";
    if (!over || this.sinceDeath >= 0.5 || blink(this.sinceDeath, 6)) {
      drawGlider(s, GLIDER_X, this.y, over ? 0.4 : clamp(this.vy / 260, -0.35, 0.35));
    }
    if (!this.started && blink(this.clock, 1.2)) {
      drawText(s, "TAP OR HOLD SPACE / ▲", 82, 82, ARCADE_PALETTE.mid, { font: "small", align: "center" });
    }
  }
}

/** Stars, the skyline and the ground of a box W × H scrolled by s, with a ground g high. */
function drawScenery(s: ArcadeSurface, width: number, height: number, scroll: number, ground: number): void {
  const groundTop = height - ground;
  for (let i = 0; i < STARS.length; i++) {
    const star = STARS[i]!;
    if (star.y > groundTop - 10) continue;
    const x = Math.round(positiveModulo(star.x - 0.06 * scroll, 400));
    if (x < width) fillRect(s, x, star.y, 1, 1, star.b > 0.8 ? "#3b5659" : "#1c3033");
  }
  const skyline = 0.3 * scroll;
  for (let i = Math.floor(skyline / 7); Math.round(7 * i - skyline) < width; i++) {
    const left = Math.round(7 * i - skyline);
    const tall = 6 + Math.floor(hashUnit(i) * 22);
    const top = groundTop - tall;
    fillRect(s, left, top, 6, tall, "#0d1c1f");
    if (hashUnit(3 * i + 1) > 0.45) fillRect(s, left + 2, top + 3, 1, 1, "#20393c");
    if (hashUnit(5 * i + 2) > 0.6) fillRect(s, left + 4, top + 7, 1, 1, "#20393c");
  }
  fillRect(s, 0, groundTop, width, ground, "#0c1a1c");
  fillRect(s, 0, groundTop, width, 1, "#2a4d51");
  for (let x = -Math.round(positiveModulo(scroll, 10)); x < width; x += 10) {
    fillRect(s, x, groundTop + 3, 5, 1, "#16302f");
  }
}

/** A pillar with its opening from `top` to `bottom`, standing on `groundTop`. */
function drawPillar(
  s: ArcadeSurface,
  x: number,
  width: number,
  top: number,
  bottom: number,
  groundTop: number,
  clock: number,
): void {
  const left = Math.round(x);
  drawPillarBody(s, left, width, 0, top - 3);
  drawPillarBody(s, left, width, bottom + 3, groundTop);
  drawPillarCap(s, left, width, top - 3);
  drawPillarCap(s, left, width, bottom);
  if (blink(clock + 0.01 * x, 1)) {
    const lightX = left + width / 2 - 1;
    fillRect(s, lightX, top - 4, 2, 1, ARCADE_PALETTE.accent);
    fillRect(s, lightX, bottom + 3, 2, 1, ARCADE_PALETTE.accent);
  }
}

function drawPillarBody(s: ArcadeSurface, left: number, width: number, from: number, to: number): void {
  if (to <= from) return;
  fillRect(s, left, from, width, to - from, "#163135");
  fillRect(s, left, from, 2, to - from, "#24494e");
  fillRect(s, left + width - 1, from, 1, to - from, "#0e2124");
  for (let y = from + 4; y < to; y += 7) fillRect(s, left + 2, y, width - 3, 1, "#11272a");
}

function drawPillarCap(s: ArcadeSurface, left: number, width: number, y: number): void {
  fillRect(s, left - 1, y, width + 2, 3, "#2c5e63");
  fillRect(s, left - 1, y, width + 2, 1, "#4a9096");
  fillRect(s, left - 1, y + 2, width + 2, 1, "#1f4549");
}

/** The glider sprite, column c pushed round((c − 4) × tilt) rows down. */
function drawGlider(s: ArcadeSurface, x: number, y: number, tilt: number): void {
  const top = Math.round(y);
  for (let r = 0; r < GLIDER.length; r++) {
    const row = GLIDER[r]!;
    for (let c = 0; c < row.length; c++) {
      const color = GLIDER_COLORS[row[c]!];
      if (color) fillRect(s, x + c, top + r + Math.round((c - 4) * tilt), 1, 1, color);
    }
  }
}

/** The height of the preview's wavy course at distance d. */
const wave = (d: number) => Math.round(24.5 + 11 * Math.sin(0.045 * d));

function drawPreview(s: ArcadeSurface, width: number, height: number, t: number): void {
  const scroll = 30 * t;
  drawScenery(s, width, height, scroll, 5);
  for (let i = Math.floor(scroll / 44); 44 * i - scroll < width; i++) {
    const x = 44 * i + 30 - scroll;
    if (x < -10) continue;
    const centre = wave(44 * i + 34) + 3;
    drawPillar(s, x, 8, centre - 12, centre + 12, 55, t);
  }
  const tilt = clamp((wave(scroll + 30) - wave(scroll + 26)) * 0.15, -0.35, 0.35);
  drawGlider(s, 22, wave(scroll + 26), tilt);
}

export const GLIDE: ArcadeGameDef = {
  ...ARCADE_GAMES[1]!,
  create: (env) => new Glide(env),
  controls: [["SPACE/▲", "RISE"]],
  preview: drawPreview,
};
