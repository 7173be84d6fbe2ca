import type { ArcadeSurface } from "../primitives";

interface Clip {
  readonly x0: number;
  readonly y0: number;
  readonly x1: number;
  readonly y1: number;
}

interface State {
  fillStyle: string;
  globalAlpha: number;
  dx: number;
  dy: number;
  clip: Clip;
}

/**
 * A surface for tests that paints whole pixels into a grid of colour names, so a test
 * can read back what a drawing put where. A pixel painted below full opacity reads as
 * "colour@alpha"; an untouched or cleared one as undefined.
 */
export class PixelSurface implements ArcadeSurface {
  readonly pixels: (string | undefined)[];
  /** How often each pixel was painted since the last `resetCounts`. */
  readonly paints: number[];
  private state: State;
  private readonly stack: State[] = [];
  private path: Clip | undefined;

  constructor(
    readonly width: number,
    readonly height: number,
  ) {
    this.pixels = new Array(width * height).fill(undefined);
    this.paints = new Array(width * height).fill(0);
    this.state = { fillStyle: "#000000", globalAlpha: 1, dx: 0, dy: 0, clip: { x0: 0, y0: 0, x1: width, y1: height } };
  }

  get fillStyle(): string {
    return this.state.fillStyle;
  }
  set fillStyle(value: string | CanvasGradient | CanvasPattern) {
    this.state.fillStyle = String(value);
  }
  get globalAlpha(): number {
    return this.state.globalAlpha;
  }
  set globalAlpha(value: number) {
    this.state.globalAlpha = value;
  }

  at(x: number, y: number): string | undefined {
    return this.pixels[y * this.width + x];
  }

  resetCounts(): void {
    this.paints.fill(0);
  }

  /** Rows of the region as text: `key` maps colours to characters, "." for nothing. */
  picture(x: number, y: number, w: number, h: number, key: Readonly<Record<string, string>>): string[] {
    return Array.from({ length: h }, (_, r) =>
      Array.from({ length: w }, (_, c) => {
        const color = this.at(x + c, y + r);
        return color === undefined ? "." : (key[color] ?? "?");
      }).join(""),
    );
  }

  private paint(x: number, y: number, w: number, h: number, value: string | undefined): void {
    const { dx, dy, clip } = this.state;
    if (![x, y, w, h].every(Number.isInteger)) throw new Error(`fractional rectangle ${x},${y},${w},${h}`);
    const x0 = Math.max(clip.x0, x + dx);
    const y0 = Math.max(clip.y0, y + dy);
    const x1 = Math.min(clip.x1, x + dx + w);
    const y1 = Math.min(clip.y1, y + dy + h);
    for (let py = y0; py < y1; py++) {
      for (let px = x0; px < x1; px++) {
        this.pixels[py * this.width + px] = value;
        this.paints[py * this.width + px]! += 1;
      }
    }
  }

  fillRect(x: number, y: number, w: number, h: number): void {
    const alpha = this.state.globalAlpha;
    this.paint(x, y, w, h, alpha >= 1 ? this.state.fillStyle : `${this.state.fillStyle}@${alpha}`);
  }
  clearRect(x: number, y: number, w: number, h: number): void {
    this.paint(x, y, w, h, undefined);
  }
  save(): void {
    this.stack.push({ ...this.state });
  }
  restore(): void {
    this.state = this.stack.pop() ?? this.state;
  }
  beginPath(): void {
    this.path = undefined;
  }
  rect(x: number, y: number, w: number, h: number): void {
    const { dx, dy } = this.state;
    this.path = { x0: x + dx, y0: y + dy, x1: x + dx + w, y1: y + dy + h };
  }
  clip(): void {
    const path = this.path;
    if (!path) return;
    const { clip } = this.state;
    this.state.clip = {
      x0: Math.max(clip.x0, path.x0),
      y0: Math.max(clip.y0, path.y0),
      x1: Math.min(clip.x1, path.x1),
      y1: Math.min(clip.y1, path.y1),
    };
  }
  translate(x: number, y: number): void {
    this.state.dx += x;
    this.state.dy += y;
  }
  drawImage(): void {
    throw new Error("pictures are drawn run by run where there is no canvas");
  }
}
