import {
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
  drawParticles,
  drawSprite,
  drawText,
  fillRect,
  PixelImage,
  positiveModulo,
  seededRandom,
  spawnParticles,
  stepParticles,
  type ArcadeSurface,
  type Particle,
} from "../primitives";

export type RockSize = 1 | 2 | 3;

const RADIUS: Readonly<Record<RockSize, number>> = { 3: 8, 2: 5, 1: 3 };
const POINTS: Readonly<Record<RockSize, number>> = { 3: 10, 2: 20, 1: 30 };
const GROUND_TOP = 136;
const SHIP_TOP = 127;
const SHIP_CENTRE_Y = 131;
const SHIP_SPEED = 100;
const MAX_SHOTS = 4;
const SHOT_COOLDOWN = 0.2;
const SHOT_SPEED = 180;
const INVULNERABLE_SECONDS = 1.4;
const HURT_SECONDS = 0.35;
const HINT_SECONDS = 3;
// Timers count down in steps of 1/240 s; a remainder this small is rounding, not time.
const TIMER_EPSILON = 1e-9;

export interface Rock {
  x: number;
  y: number;
  vx: number;
  vy: number;
  readonly size: RockSize;
  readonly look: number;
}

export interface Shot {
  readonly x: number;
  y: number;
}

export const spawnInterval = (elapsed: number) => Math.max(0.6, 2.1 - 0.018 * elapsed);
export const extraFallSpeed = (elapsed: number) => Math.min(24, 0.25 * elapsed);

const SHIP = ["....w....", "...www...", "...wAw...", "..wwwww..", ".wwmwmww.", "ww.mmm.ww", "w.......w"];

const STARS = (() => {
  const random = seededRandom(99);
  return Array.from({ length: 34 }, () => ({
    x: Math.floor(200 * random()),
    y: 200 * random(),
    fall: 2 + 5 * random(),
    b: random(),
  }));
})();

export class MeteorRain implements ArcadeGameInstance {
  score = 0;
  state: GameState = "playing";
  lives = 3;
  shipX = 82;
  shots: Shot[] = [];
  rocks: Rock[] = [];
  particles: readonly Particle[] = [];
  cooldown = 0;
  spawnTimer = 1.2;
  elapsed = 0;
  invulnerable = 0;
  private hurt = 0;
  private clock = 0;

  constructor(private readonly env: ArcadeEnv) {
    this.init();
  }

  init(): void {
    this.score = 0;
    this.lives = 3;
    this.state = "playing";
    this.shipX = 82;
    this.shots = [];
    this.rocks = [];
    this.particles = [];
    this.cooldown = 0;
    this.spawnTimer = 1.2;
    this.elapsed = 0;
    this.invulnerable = 0;
    this.hurt = 0;
  }

  update(dt: number, input: ArcadeInput): void {
    this.clock += dt;
    this.hurt = Math.max(0, this.hurt - dt);
    this.particles = stepParticles(this.particles, dt, 40);
    if (this.state === "over") return;
    this.elapsed += dt;
    this.invulnerable = Math.max(0, this.invulnerable - dt);

    const d = Number(input.held.right) - Number(input.held.left);
    this.shipX = clamp(this.shipX + SHIP_SPEED * d * dt, 5, 159);
    this.cooldown = Math.max(0, this.cooldown - dt);
    const firing = input.held.fire || pressedAny(input, "fire");
    if (firing && this.cooldown <= TIMER_EPSILON && this.shots.length < MAX_SHOTS) {
      this.shots.push({ x: Math.round(this.shipX), y: 125 });
      this.cooldown = SHOT_COOLDOWN;
      this.env.sfx("shoot");
    }

    for (const shot of this.shots) shot.y -= SHOT_SPEED * dt;
    this.shots = this.shots.filter((shot) => shot.y > -4);

    this.spawnTimer -= dt;
    if (this.spawnTimer <= TIMER_EPSILON) {
      this.spawnTimer = spawnInterval(this.elapsed) * (0.75 + 0.5 * this.env.random());
      this.rocks.push(this.newRock());
    }

    const extra = extraFallSpeed(this.elapsed);
    for (const rock of this.rocks) {
      const r = RADIUS[rock.size];
      rock.x += rock.vx * dt;
      rock.y += (rock.vy + extra) * dt;
      if (rock.x < r) {
        rock.x = r;
        rock.vx = Math.abs(rock.vx);
      } else if (rock.x > FIELD_WIDTH - r) {
        rock.x = FIELD_WIDTH - r;
        rock.vx = -Math.abs(rock.vx);
      }
    }

    this.shootRocks();

    this.rocks = this.rocks.filter((rock) => {
      const r = RADIUS[rock.size];
      if (this.invulnerable <= 0 && Math.hypot(rock.x - this.shipX, rock.y - SHIP_CENTRE_Y) < r + 3.5) {
        this.burst(rock.x, rock.y, 10, ["#b9a48c", ARCADE_PALETTE.gold, ARCADE_PALETTE.orange], 50);
        this.loseLife();
        return false;
      }
      if (rock.y + r >= GROUND_TOP) {
        this.burst(rock.x, GROUND_TOP - 1, 8, [ARCADE_PALETTE.orange, "#8a7866", ARCADE_PALETTE.red], 40);
        this.loseLife();
        return false;
      }
      return true;
    });
  }

  private newRock(): Rock {
    const random = this.env.random;
    const size: RockSize = random() < 0.7 ? 3 : 2;
    const r = RADIUS[size];
    const x = r + random() * (FIELD_WIDTH - 2 * r);
    const vx = (2 * random() - 1) * 10;
    const vy = 13 + 7 * random();
    return { x, y: -r, vx, vy, size, look: Math.floor(4 * random()) };
  }

  private shootRocks(): void {
    const random = this.env.random;
    this.shots = this.shots.filter((shot) => {
      const index = this.rocks.findIndex((rock) => {
        const reach = RADIUS[rock.size] + 1;
        return (shot.x - rock.x) ** 2 + (shot.y + 1 - rock.y) ** 2 <= reach * reach;
      });
      if (index < 0) return true;
      const rock = this.rocks[index]!;
      this.rocks.splice(index, 1);
      this.score += POINTS[rock.size];
      this.burst(rock.x, rock.y, 4 + 3 * rock.size, ["#b9a48c", "#8a7866", ARCADE_PALETTE.gold], 40);
      this.env.sfx(rock.size > 1 ? "brick" : "eat");
      if (rock.size > 1) {
        for (const side of [-1, 1]) {
          this.rocks.push({
            x: rock.x + 2 * side,
            y: rock.y,
            vx: side * (14 + 10 * random()) + 0.5 * rock.vx,
            vy: Math.max(8, 0.85 * rock.vy - 3),
            size: (rock.size - 1) as RockSize,
            look: Math.floor(4 * random()),
          });
        }
      }
      return false;
    });
  }

  private burst(x: number, y: number, count: number, colors: readonly string[], speed: number): void {
    this.particles = spawnParticles(this.particles, x, y, count, colors, speed, this.env.random);
  }

  private loseLife(): void {
    this.hurt = HURT_SECONDS;
    if (this.state !== "playing") return;
    this.lives -= 1;
    this.invulnerable = INVULNERABLE_SECONDS;
    if (this.lives > 0) {
      this.env.sfx("life");
      return;
    }
    this.state = "over";
    const p = ARCADE_PALETTE;
    this.burst(this.shipX, 130, 22, [p.white, p.gold, p.orange, p.accent], 60);
    this.env.sfx("hit");
  }

  draw(s: ArcadeSurface): void {
    drawStars(s, FIELD_WIDTH, GROUND_TOP, this.clock);
    fillRect(s, 0, GROUND_TOP, FIELD_WIDTH, 4, "#0d1b1d");
    const flash = this.hurt > 0 && blink(this.hurt, 8);
    fillRect(s, 0, GROUND_TOP, FIELD_WIDTH, 1, flash ? ARCADE_PALETTE.red : "#2a4a4d");
    for (let i = 0; i < this.rocks.length; i++) {
      const rock = this.rocks[i]!;
      drawRock(s, rock.x, rock.y, RADIUS[rock.size], rock.look);
    }
    for (let i = 0; i < this.shots.length; i++) drawShot(s, this.shots[i]!.x, this.shots[i]!.y);
    if (this.state === "playing" && (this.invulnerable <= 0 || blink(this.invulnerable, 6))) {
      drawShip(s, this.shipX, SHIP_TOP, this.clock);
    }
    drawParticles(s, this.particles);
    if (this.state === "playing" && this.elapsed < HINT_SECONDS && blink(this.clock, 1.2)) {
      drawText(s, "◄/► MOVE   SPACE FIRE", 82, 70, ARCADE_PALETTE.mid, { font: "small", align: "center" });
    }
  }
}

function drawStars(s: ArcadeSurface, width: number, sky: number, clock: number): void {
  for (let i = 0; i < STARS.length; i++) {
    const star = STARS[i]!;
    if (star.x >= width) continue;
    const y = Math.floor(positiveModulo(star.y + clock * star.fall, sky));
    fillRect(s, star.x, y, 1, 1, star.b > 0.75 ? "#40595c" : "#1d3134");
  }
}

function drawShot(s: ArcadeSurface, x: number, y: number): void {
  fillRect(s, x, y + 1, 1, 2, ARCADE_PALETTE.gold);
  fillRect(s, x, y, 1, 1, ARCADE_PALETTE.white);
}

let shipPalette: Readonly<Record<string, string>> | undefined;

/** The ship's colours, made again only when the accent changes. */
function shipColors(accent: string): Readonly<Record<string, string>> {
  if (shipPalette?.A !== accent) shipPalette = { w: "#dfe9e8", m: "#7f989a", A: accent };
  return shipPalette;
}

function drawShip(s: ArcadeSurface, centreX: number, top: number, clock: number): void {
  const left = Math.round(centreX) - 4;
  drawSprite(s, SHIP, left, top, shipColors(ARCADE_PALETTE.accent));
  fillRect(s, left + 4, top + 7, 1, 1, blink(clock, 8) ? ARCADE_PALETTE.gold : ARCADE_PALETTE.orange);
  if (blink(clock, 4)) fillRect(s, left + 3, top + 7, 3, 1, "#7a4a22");
}

const rockImages = new Map<number, PixelImage>();

function drawRock(s: ArcadeSurface, x: number, y: number, r: number, look: number): void {
  const key = r * 64 + look;
  let image = rockImages.get(key);
  if (!image) {
    image = rockImage(r, look);
    rockImages.set(key, image);
  }
  image.draw(s, Math.round(x) - r, Math.round(y) - r);
}

/** The sprite of a rock of radius r, (2r + 1) pixels square, the same for every run. */
export function rockImage(r: number, look: number): PixelImage {
  const random = seededRandom(101 * r + 17 * look + 3);
  const outline = Array.from({ length: 8 }, () => r + 0.35 - random() * Math.min(1.5, 0.3 * r));
  const size = 2 * r + 1;
  const inside = (c: number, w: number) => {
    if (c < 0 || w < 0 || c >= size || w >= size) return false;
    const dx = c - r;
    const dy = w - r;
    // Sectors count from the negative x axis, eight to a turn.
    const turn = positiveModulo(Math.atan2(dy, dx) + Math.PI, 2 * Math.PI) / (2 * Math.PI);
    const position = turn * 8;
    const sector = Math.floor(position) % 8;
    const f = position - Math.floor(position);
    const limit = outline[sector]! * (1 - f) + outline[(sector + 1) % 8]! * f;
    return Math.hypot(dx, dy) <= limit;
  };
  const pixels: (string | undefined)[] = new Array(size * size);
  for (let w = 0; w < size; w++) {
    for (let c = 0; c < size; c++) {
      if (!inside(c, w)) continue;
      const light = r - c + (r - w);
      let color = "#8a7866";
      if (light > 0.7 * r) color = "#b9a48c";
      if (light < -0.5 * r || !inside(c + 1, w + 1)) color = "#5a4b3f";
      pixels[w * size + c] = color;
    }
  }
  const craters = r >= 5 ? 2 + Math.floor(2 * random()) : 1;
  for (let k = 0; k < craters; k++) {
    const c = Math.round(r + (2 * random() - 1) * 0.5 * r);
    const w = Math.round(r + (2 * random() - 1) * 0.5 * r);
    const craterSize = k === 0 && r >= 8 ? 2 : 1;
    if (!inside(c, w) || !inside(c + craterSize, w + craterSize)) continue;
    for (let dy = 0; dy < craterSize; dy++) {
      for (let dx = 0; dx < craterSize; dx++) pixels[(w + dy) * size + c + dx] = "#463a31";
    }
    pixels[(w + craterSize) * size + c + craterSize] = "#a8947c";
  }
  return new PixelImage(size, size, pixels);
}

const PREVIEW_ROCKS = [
  { base: 18, phase: 0, r: 8, look: 0 },
  { base: 52, phase: 0.45, r: 5, look: 1 },
  { base: 80, phase: 0.2, r: 8, look: 2 },
  { base: 36, phase: 0.7, r: 3, look: 3 },
  { base: 70, phase: 0.85, r: 5, look: 0 },
] as const;

function drawPreview(s: ArcadeSurface, width: number, _height: number, t: number): void {
  drawStars(s, width, 57, t);
  fillRect(s, 0, 57, width, 1, "#2a4a4d");
  for (let i = 0; i < PREVIEW_ROCKS.length; i++) {
    const { base, phase, r, look } = PREVIEW_ROCKS[i]!;
    const y = positiveModulo(15 * t + 75 * phase, 75) - 9;
    drawRock(s, base + 4 * Math.sin(0.7 * t + 6 * phase), y, r, look);
  }
  drawShip(s, 56 + 44 * Math.sin(1.1 * t), 48, t);
  for (let k = 0; k < 3; k++) {
    const c = positiveModulo(t + 0.33 * k, 1);
    const y = 46 - 70 * c;
    if (y < -3) continue;
    drawShot(s, Math.round(56 + 44 * Math.sin(1.1 * (t - c))), y);
  }
}

export const METEOR_RAIN: ArcadeGameDef = {
  ...ARCADE_GAMES[3]!,
  create: (env) => new MeteorRain(env),
  controls: [
    ["◄/►", "MOVE"],
    ["SPACE", "FIRE"],
  ],
  preview: drawPreview,
};
