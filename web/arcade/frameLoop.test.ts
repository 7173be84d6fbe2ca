import { describe, expect, it } from "vitest";
import { startFixedStepLoop } from "./frameLoop";

const STEP = 1 / 240;

/** A display that runs frames only when the test says so. */
function fakeDisplay() {
  let next = 1;
  const waiting = new Map<number, (time: number) => void>();
  return {
    scheduler: {
      request(callback: (time: number) => void) {
        waiting.set(next, callback);
        return next++;
      },
      cancel(handle: number) {
        waiting.delete(handle);
      },
    },
    waiting: () => waiting.size,
    /** Runs the frames waiting now at `time` ms. */
    frame(time: number) {
      const due = [...waiting.values()];
      waiting.clear();
      for (const callback of due) callback(time);
    },
  };
}

function run(frameTimes: readonly number[]) {
  const display = fakeDisplay();
  const steps: number[] = [];
  let stepsBeforeDraw: number[] = [];
  const stop = startFixedStepLoop(display.scheduler, STEP, {
    step: (seconds) => steps.push(seconds),
    draw: () => stepsBeforeDraw.push(steps.length),
  });
  for (const time of frameTimes) display.frame(time);
  const perFrame = stepsBeforeDraw.map((count, i) => count - (stepsBeforeDraw[i - 1] ?? 0));
  stepsBeforeDraw = [];
  return { steps, perFrame, stop, display };
}

describe("fixed-step loop", () => {
  it.each([
    ["a first frame", [1000], [0]],
    ["frames at 60 Hz", [0, 1000 / 60, 2000 / 60, 3000 / 60, 4000 / 60], [0, 4, 4, 4, 4]],
    ["frames at 144 Hz, carrying the remainder", [0, 1000 / 144, 2000 / 144, 3000 / 144], [0, 1, 2, 2]],
    ["a stall of 2 s, clamped to 0.25 s", [0, 2000], [0, 60]],
    ["a clock that goes back", [500, 400, 400 + 1000 / 60], [0, 0, 4]],
  ])("after %s steps as many 1/240 s as fit", (_, times, perFrame) => {
    const { steps, perFrame: counted } = run(times);
    expect(counted).toEqual(perFrame);
    expect(steps.every((seconds) => seconds === STEP)).toBe(true);
  });

  it("keeps one frame requested while it runs and none once stopped", () => {
    const { display, stop } = run([0, 16, 32]);
    expect(display.waiting()).toBe(1);
    stop();
    expect(display.waiting()).toBe(0);
    stop();
  });
});
