import { afterEach, describe, expect, it, vi } from "vitest";

/** A worker that answers every decode at once with a bitmap of the size asked. */
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  terminated = false;

  constructor() {
    FakeWorker.made.push(this);
  }

  postMessage(request: { id: number; width: number; height: number }): void {
    queueMicrotask(() => this.onmessage?.({ data: { id: request.id, bitmap: { width: request.width, height: request.height } } }));
  }

  terminate(): void {
    this.terminated = true;
  }
}

/** The page's engine, with a worker that hands over copies of its bitmaps or one that cannot. */
async function platform(copies = true) {
  FakeWorker.made = [];
  vi.resetModules();
  vi.stubGlobal("Worker", FakeWorker);
  vi.stubGlobal("OffscreenCanvas", copies ? class {} : undefined);
  return (await import("./pictureDecoding")).domPlatform;
}

const decode = (engine: Awaited<ReturnType<typeof platform>>) =>
  engine.decodeStill(new Uint8Array(8), "image/png", 16, 16, true);

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the decoding worker", () => {
  it("decodes one picture after another in one worker, and is ended once it has been idle a second", async () => {
    vi.useFakeTimers();
    const engine = await platform();
    await expect(decode(engine)).resolves.toMatchObject({ width: 16 });
    await vi.advanceTimersByTimeAsync(500);
    await decode(engine);
    expect(FakeWorker.made).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(FakeWorker.made[0]!.terminated).toBe(false);
    // What its decodes used goes with it.
    await vi.advanceTimersByTimeAsync(1);
    expect(FakeWorker.made[0]!.terminated).toBe(true);
    await decode(engine);
    expect(FakeWorker.made).toHaveLength(2);
  });

  it("is never ended where it hands over the engine's own bitmaps, which must not outlive it", async () => {
    vi.useFakeTimers();
    const engine = await platform(false);
    await decode(engine);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeWorker.made.map((worker) => worker.terminated)).toEqual([false]);
  });
});
