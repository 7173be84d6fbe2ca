import { describe, expect, it } from "vitest";
import type { Action } from "../game";
import { ARCADE_PALETTE, mix } from "../primitives";
import { PixelSurface } from "../testing/pixelSurface";
import { run, step, testEnv } from "../testing/gameDriver";
import { Snake, SNAKE_COLUMNS, SNAKE_ROWS, snakeSpeed, type Cell } from "./snake";

const cells = (...pairs: [number, number][]): Cell[] => pairs.map(([x, y]) => ({ x, y }));

/** A snake already moving, the food out of the way unless placed. */
function movingSnake(body: Cell[], heading: Snake["heading"], food: Cell = { x: 40, y: 0 }) {
  const env = testEnv(0);
  const snake = new Snake(env);
  Object.assign(snake, { body, heading, food, started: true });
  return { snake, env };
}

/** Steps until the snake has made one more move (or died). */
function nextMove(snake: Snake, pressed: Action[] = []) {
  const before = snake.body[0];
  step(snake, pressed);
  for (let i = 0; i < 240 && snake.body[0] === before && snake.state === "playing"; i++) step(snake);
}

const head = (snake: Snake) => [snake.body[0]!.x, snake.body[0]!.y];

describe("Snake", () => {
  it("starts with four cells in row 17 heading right, still until a direction key", () => {
    const env = testEnv(0);
    const snake = new Snake(env);
    expect(snake.body).toEqual(cells([12, 17], [11, 17], [10, 17], [9, 17]));
    expect(snake.food).toEqual({ x: 0, y: 0 });
    run(snake, 2);
    step(snake, ["fire"]);
    run(snake, 1);
    expect(head(snake)).toEqual([12, 17]);
    expect(snake.started).toBe(false);
  });

  it("places the food on free cell floor(random × free), counting row by row", () => {
    const snake = new Snake(testEnv(0.999999));
    expect(snake.food).toEqual({ x: SNAKE_COLUMNS - 1, y: SNAKE_ROWS - 1 });
    // Row 17 holds the body at columns 9 to 12: free cell 17 × 41 + 9 is column 13.
    const middle = new Snake(testEnv((17 * SNAKE_COLUMNS + 9 + 0.5) / (SNAKE_COLUMNS * SNAKE_ROWS - 4)));
    expect(middle.food).toEqual({ x: 13, y: 17 });
  });

  it.each<[string, Action[], Action[], number[][]]>([
    ["left at the start (opposite) starts without turning", ["left"], [], [[13, 17], [14, 17]]],
    ["up then left within one move take two moves", ["up", "left"], ["up", "left"], [[12, 16], [11, 16]]],
    ["a fourth queued turn is dropped", ["up", "left", "down", "right"], ["up", "left", "down"], [[12, 16], [11, 16], [11, 17]]],
    ["the same direction twice is queued once", ["up", "up"], ["up"], [[12, 16], [12, 15]]],
    ["fire is ignored", ["fire", "down"], ["down"], [[12, 18], [12, 19]]],
  ])("%s", (_, pressed, queued, heads) => {
    const snake = new Snake(testEnv(0));
    step(snake, pressed);
    expect(snake.turns).toEqual(queued);
    const seen = heads.map(() => {
      nextMove(snake);
      return head(snake);
    });
    expect(seen).toEqual(heads);
  });

  it("moves 7 cells a second at first and 17 once 34 items are eaten", () => {
    expect([snakeSpeed(0), snakeSpeed(33), snakeSpeed(34), snakeSpeed(80)]).toEqual([7, 16.9, 17, 17]);
    const { snake } = movingSnake(cells([2, 5], [1, 5], [0, 5]), "right");
    run(snake, 1.01);
    expect(head(snake)).toEqual([9, 5]);
    const fast = movingSnake(cells([2, 5], [1, 5], [0, 5]), "right").snake;
    fast.eaten = 34;
    run(fast, 1.01);
    expect(head(fast)).toEqual([19, 5]);
  });

  it("eats: grows, scores 10, plays eat and places new food off the body", () => {
    const { snake, env } = movingSnake(cells([5, 5], [4, 5], [3, 5]), "right", { x: 6, y: 5 });
    nextMove(snake);
    expect(snake.body).toEqual(cells([6, 5], [5, 5], [4, 5], [3, 5]));
    expect([snake.score, snake.eaten, env.sounds]).toEqual([10, 1, ["eat"]]);
    expect(snake.food).toEqual({ x: 0, y: 0 });
  });

  it("moves into the cell its tail leaves in the same move", () => {
    const { snake } = movingSnake(cells([5, 5], [5, 6], [6, 6], [6, 5]), "up");
    nextMove(snake, ["right"]);
    expect(snake.state).toBe("playing");
    expect(snake.body).toEqual(cells([6, 5], [5, 5], [5, 6], [6, 6]));
  });

  it("dies on its own body, the tail's cell included when it grows into it", () => {
    const biting = movingSnake(cells([5, 5], [5, 6], [6, 6], [6, 5], [7, 5]), "up");
    nextMove(biting.snake, ["right"]);
    expect([biting.snake.state, biting.env.sounds]).toEqual(["over", ["hit"]]);

    const growing = movingSnake(cells([5, 5], [5, 6], [6, 6], [6, 5]), "up", { x: 6, y: 5 });
    nextMove(growing.snake, ["right"]);
    expect(growing.snake.state).toBe("over");
  });

  it.each<[string, Cell[], Snake["heading"]]>([
    ["left", cells([0, 3], [1, 3]), "left"],
    ["right", cells([SNAKE_COLUMNS - 1, 3], [SNAKE_COLUMNS - 2, 3]), "right"],
    ["top", cells([3, 0], [3, 1]), "up"],
    ["bottom", cells([3, SNAKE_ROWS - 1], [3, SNAKE_ROWS - 2]), "down"],
  ])("dies with the hit sound leaving the grid on the %s", (_, body, heading) => {
    const { snake, env } = movingSnake(body, heading);
    nextMove(snake);
    expect([snake.state, env.sounds, snake.body]).toEqual(["over", ["hit"], body]);
    run(snake, 1, undefined);
    expect(snake.body).toEqual(body);
  });

  it("ends without a sound when it fills the board", () => {
    // A path through every cell, row by row, turning at each end.
    const path: Cell[] = [];
    for (let y = 0; y < SNAKE_ROWS; y++) {
      for (let i = 0; i < SNAKE_COLUMNS; i++) path.push({ x: y % 2 === 0 ? i : SNAKE_COLUMNS - 1 - i, y });
    }
    const { snake, env } = movingSnake(path.slice(1), "left", path[0]);
    snake.body = path.slice(1);
    nextMove(snake);
    expect([snake.state, snake.score, env.sounds]).toEqual(["over", 10, ["eat"]]);
    expect(snake.body).toHaveLength(SNAKE_COLUMNS * SNAKE_ROWS);
  });

  it("starts a new round with init", () => {
    const { snake } = movingSnake(cells([0, 3], [1, 3]), "left");
    nextMove(snake);
    snake.init();
    expect([snake.state, snake.score, snake.started, snake.body.length, snake.heading]).toEqual(["playing", 0, false, 4, "right"]);
  });

  it("draws the head with its eyes toward the heading, each cell joined to the next toward the head", () => {
    const { snake } = movingSnake(cells([5, 5], [4, 5], [4, 6]), "right", { x: 20, y: 20 });
    const s = new PixelSurface(164, 140);
    snake.draw(s);
    const p = ARCADE_PALETTE;
    const shape = s.picture(16, 20, 8, 8, { [p.field]: "e" }).map((row) => row.replaceAll("?", "#"));
    expect(shape).toEqual(["######e.", "#######.", "######e.", "###.....", "###.....", "###.....", "###.....", "........"]);
    const headColor = mix(p.teal, p.white, 0.35);
    const tailColor = mix(p.teal, p.field, 0.6);
    expect([s.at(20, 21), s.at(16, 20), s.at(19, 20), s.at(16, 24)]).toEqual([
      headColor,
      mix(p.teal, tailColor, 0.5),
      mix(p.teal, tailColor, 0.5),
      tailColor,
    ]);
  });

  it("flashes white and red for 0.6 s after dying, then shows dimmed", () => {
    const { snake } = movingSnake(cells([0, 3], [1, 3]), "left");
    nextMove(snake);
    const p = ARCADE_PALETTE;
    const colors = () => {
      const s = new PixelSurface(164, 140);
      snake.draw(s);
      return [s.at(1, 13), s.at(5, 13)];
    };
    expect(colors()).toEqual([p.white, p.red]);
    run(snake, 0.7);
    expect(colors()).toEqual([mix(mix(p.teal, p.white, 0.35), p.field, 0.35), mix(mix(p.teal, mix(p.teal, p.field, 0.6), 0.5), p.field, 0.35)]);
  });
});
