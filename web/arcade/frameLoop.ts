/** The longest stretch one display frame may advance the games by. */
export const MAX_FRAME_SECONDS = 0.25;
// Sixty steps of 1/240 s do not add up to exactly 0.25 in floating point.
const STEP_TOLERANCE = 1e-9;

export interface FrameScheduler {
  request(callback: (timeMs: number) => void): number;
  cancel(handle: number): void;
}

export interface FixedStepClient {
  step(seconds: number): void;
  draw(): void;
}

/**
 * Steps the client by fixed steps for the time since the previous display frame
 * (at most `MAX_FRAME_SECONDS`), then draws once. Returns the stop function.
 */
export function startFixedStepLoop(
  scheduler: FrameScheduler,
  stepSeconds: number,
  client: FixedStepClient,
): () => void {
  let last: number | undefined;
  let backlog = 0;
  let handle: number | undefined;
  const frame = (timeMs: number) => {
    handle = scheduler.request(frame);
    const elapsed = last === undefined ? 0 : (timeMs - last) / 1000;
    last = timeMs;
    backlog += Math.min(MAX_FRAME_SECONDS, Math.max(0, elapsed));
    while (backlog >= stepSeconds - STEP_TOLERANCE) {
      client.step(stepSeconds);
      backlog -= stepSeconds;
    }
    backlog = Math.max(0, backlog);
    client.draw();
  };
  handle = scheduler.request(frame);
  return () => {
    if (handle !== undefined) scheduler.cancel(handle);
    handle = undefined;
  };
}
