import { describe, expect, it } from "vitest";
import { FakeStorage } from "../app/fakeDesktop";
import { createArcadeSound, SOUND_STORAGE_KEY, type AudioOutput } from "./sound";

type Ramp = [kind: "set" | "exp", value: number, time: number];

// Times are sums of decimals: compare them to the nanosecond.
const nano = (x: number) => Math.round(x * 1e9) / 1e9;

/** Records every tone an audio context is asked to play. */
class FakeAudio {
  state: AudioContextState = "running";
  currentTime = 10;
  readonly calls: string[] = [];
  readonly tones: { wave: string; frequency: Ramp[]; gain: Ramp[]; start: number; stop: number }[] = [];
  readonly destination = {} as AudioDestinationNode;

  private param(into: Ramp[]) {
    return {
      setValueAtTime: (value: number, time: number) => into.push(["set", nano(value), nano(time)]),
      exponentialRampToValueAtTime: (value: number, time: number) => into.push(["exp", nano(value), nano(time)]),
    };
  }

  createOscillator() {
    const tone = { wave: "", frequency: [] as Ramp[], gain: [] as Ramp[], start: NaN, stop: NaN };
    this.tones.push(tone);
    return {
      set type(wave: string) {
        tone.wave = wave;
      },
      frequency: this.param(tone.frequency),
      connect: (gain: { ramps: Ramp[] }) => {
        tone.gain = gain.ramps;
      },
      start: (time: number) => {
        tone.start = nano(time);
      },
      stop: (time: number) => {
        tone.stop = nano(time);
      },
    };
  }

  createGain() {
    const ramps: Ramp[] = [];
    return {
      ramps,
      gain: this.param(ramps),
      connect: (to: unknown) => {
        if (to !== this.destination) throw new Error("not connected to the output");
      },
    };
  }

  resume() {
    this.calls.push("resume");
    this.state = "running";
    return Promise.resolve();
  }
  suspend() {
    this.calls.push("suspend");
    this.state = "suspended";
    return Promise.resolve();
  }
  close() {
    this.calls.push("close");
    this.state = "closed";
    return Promise.resolve();
  }
}

function setUp(stored?: string, options: { failWrites?: boolean } = {}) {
  const audio = new FakeAudio();
  let created = 0;
  const storage = new FakeStorage();
  if (stored !== undefined) storage.items.set(SOUND_STORAGE_KEY, stored);
  storage.failWrites = options.failWrites ?? false;
  const sound = createArcadeSound({
    storage,
    createOutput: () => {
      created += 1;
      return audio as unknown as AudioOutput;
    },
  });
  return { audio, sound, storage, created: () => created };
}

describe("arcade sound", () => {
  it.each([
    [undefined, false],
    ["on", true],
    ["off", false],
    ["ON", false],
    ["1", false],
  ])("reads the stored flag %j as %s", (stored, on) => {
    expect(setUp(stored).sound.enabled()).toBe(on);
  });

  it("reads storage that throws as off", () => {
    const storage = { getItem: () => { throw new Error("denied"); } } as unknown as Storage;
    expect(createArcadeSound({ storage, createOutput: () => { throw new Error("unused"); } }).enabled()).toBe(false);
  });

  it("plays nothing and makes no output while off", () => {
    const { sound, audio, created } = setUp("off");
    sound.sfx("eat");
    expect(audio.tones).toEqual([]);
    expect(created()).toBe(0);
  });

  it("plays one tone sliding from f1 to f2 with the gain envelope", () => {
    const { sound, audio } = setUp("on");
    sound.sfx("shoot");
    expect(audio.tones).toEqual([
      {
        wave: "square",
        frequency: [
          ["set", 1300, 10],
          ["exp", 500, 10.05],
        ],
        gain: [
          ["set", 0.0001, 10],
          ["exp", 0.018, 10.006],
          ["exp", 0.0001, 10.05],
        ],
        start: 10,
        stop: 10.08,
      },
    ]);
  });

  it.each([
    ["level", [523, 659, 784, 1047], [0, 0.08, 0.16, 0.24], "square", 0.08],
    ["over", [440, 349, 262], [0.15, 0.3, 0.45], "triangle", 0.14],
    ["record", [523, 659, 784, 1047, 1319], [0.15, 0.22, 0.29, 0.36, 0.43], "square", 0.09],
  ] as const)("plays %s as notes at their delays", (name, notes, delays, wave, duration) => {
    const { sound, audio } = setUp("on");
    sound.sfx(name);
    expect(audio.tones.map((t) => t.wave)).toEqual(notes.map(() => wave));
    audio.tones.forEach((tone, i) => {
      expect(tone.start).toBeCloseTo(10 + delays[i]!, 9);
      expect(tone.frequency[0]).toEqual(["set", notes[i], tone.start]);
      const slide = name === "over" ? notes[i]! * 0.97 : notes[i];
      expect(tone.frequency[1]![1]).toBeCloseTo(slide!, 9);
      expect(tone.stop).toBeCloseTo(tone.start + duration + 0.03, 9);
    });
  });

  it("slides no lower than 20 Hz and plays each named effect", () => {
    const { sound, audio } = setUp("on");
    for (const name of ["move", "select", "eat", "flap", "hit", "brick", "bounce", "life"]) sound.sfx(name);
    expect(audio.tones.map((t) => [t.wave, t.frequency[0]![1], t.frequency[1]![1]])).toEqual([
      ["square", 620, 620],
      ["square", 700, 1400],
      ["square", 520, 1100],
      ["triangle", 260, 420],
      ["sawtooth", 220, 60],
      ["square", 880, 760],
      ["square", 440, 440],
      ["sawtooth", 330, 90],
    ]);
    for (const tone of audio.tones) expect(tone.frequency[1]![1]).toBeGreaterThanOrEqual(20);
  });

  it("plays nothing for an unknown name", () => {
    const { sound, audio } = setUp("on");
    sound.sfx("explode");
    sound.sfx("toString");
    expect(audio.tones).toEqual([]);
  });

  it("stores the switch, suspends the output when it goes off and resumes it for the next sound", () => {
    const { sound, audio, storage, created } = setUp("on");
    sound.sfx("move");
    sound.setEnabled(false);
    expect(storage.getItem(SOUND_STORAGE_KEY)).toBe("off");
    expect(audio.calls).toEqual(["suspend"]);
    sound.sfx("move");
    expect(audio.tones).toHaveLength(1);
    sound.setEnabled(true);
    expect(storage.getItem(SOUND_STORAGE_KEY)).toBe("on");
    sound.sfx("move");
    expect(audio.calls).toEqual(["suspend", "resume"]);
    expect(audio.tones).toHaveLength(2);
    expect(created()).toBe(1);
  });

  it("keeps the new setting for the page's life when storing it fails", () => {
    const { sound, audio } = setUp(undefined, { failWrites: true });
    sound.setEnabled(true);
    expect(sound.enabled()).toBe(true);
    sound.sfx("select");
    expect(audio.tones).toHaveLength(1);
  });

  it("stays silent where the platform has no audio output", () => {
    const sound = createArcadeSound({
      storage: { getItem: () => "on", setItem: () => {} },
      createOutput: () => {
        throw new Error("no audio");
      },
    });
    expect(() => {
      sound.sfx("eat");
      sound.setEnabled(false);
      sound.close();
    }).not.toThrow();
  });

  it("closes the output it made, once", () => {
    const { sound, audio } = setUp("on");
    sound.close();
    expect(audio.calls).toEqual([]);
    sound.sfx("eat");
    sound.close();
    sound.close();
    expect(audio.calls).toEqual(["close"]);
  });
});
