import { pageStorage } from "../model/pageStorage";

export const SOUND_STORAGE_KEY = "tarvex.arcade.sound.v1";

/** One oscillator note: a slide from `from` to `to` Hz over `duration` seconds. */
export interface Tone {
  readonly from: number;
  readonly to: number;
  readonly duration: number;
  readonly wave: OscillatorType;
  readonly peak: number;
  readonly delay: number;
}

const tone = (from: number, to: number, duration: number, wave: OscillatorType, peak: number, delay = 0): Tone => ({
  from,
  to,
  duration,
  wave,
  peak,
  delay,
});

export const SOUND_EFFECTS = {
  move: [tone(620, 620, 0.035, "square", 0.025)],
  select: [tone(700, 1400, 0.07, "square", 0.03)],
  eat: [tone(520, 1100, 0.08, "square", 0.035)],
  flap: [tone(260, 420, 0.05, "triangle", 0.05)],
  shoot: [tone(1300, 500, 0.05, "square", 0.018)],
  hit: [tone(220, 60, 0.16, "sawtooth", 0.05)],
  brick: [tone(880, 760, 0.04, "square", 0.025)],
  bounce: [tone(440, 440, 0.03, "square", 0.02)],
  life: [tone(330, 90, 0.25, "sawtooth", 0.05)],
  level: [523, 659, 784, 1047].map((f, i) => tone(f, f, 0.08, "square", 0.03, 0.08 * i)),
  over: [440, 349, 262].map((f, i) => tone(f, f * 0.97, 0.14, "triangle", 0.06, 0.15 * (i + 1))),
  record: [523, 659, 784, 1047, 1319].map((f, i) => tone(f, f, 0.09, "square", 0.03, 0.15 + 0.07 * i)),
} as const satisfies Record<string, readonly Tone[]>;

export type SoundName = keyof typeof SOUND_EFFECTS;

const START_GAIN = 0.0001;
const ATTACK = 0.006;
const RELEASE_TAIL = 0.03;
const LOWEST_FREQUENCY = 20;

/** The parts of an audio context the sounds use. */
export type AudioOutput = Pick<
  AudioContext,
  "currentTime" | "state" | "destination" | "createOscillator" | "createGain" | "resume" | "suspend" | "close"
>;

export interface ArcadeSound {
  enabled(): boolean;
  setEnabled(on: boolean): void;
  /** Plays the named sound while the flag is on; unknown names play nothing. */
  sfx(name: string): void;
  close(): void;
}

export interface SoundOptions {
  readonly storage?: Pick<Storage, "getItem" | "setItem">;
  /** Makes the audio output; may throw or be missing where the platform has none. */
  readonly createOutput?: () => AudioOutput;
}

function readFlag(storage: SoundOptions["storage"]): boolean {
  try {
    return storage?.getItem(SOUND_STORAGE_KEY) === "on";
  } catch {
    return false;
  }
}

const ignore = (promise: Promise<unknown> | undefined) => void promise?.catch(() => {});

function playTone(output: AudioOutput, t: Tone): void {
  const start = output.currentTime + t.delay;
  const end = start + t.duration;
  const oscillator = output.createOscillator();
  const gain = output.createGain();
  oscillator.type = t.wave;
  oscillator.frequency.setValueAtTime(t.from, start);
  oscillator.frequency.exponentialRampToValueAtTime(Math.max(LOWEST_FREQUENCY, t.to), end);
  gain.gain.setValueAtTime(START_GAIN, start);
  gain.gain.exponentialRampToValueAtTime(t.peak, start + ATTACK);
  gain.gain.exponentialRampToValueAtTime(START_GAIN, end);
  oscillator.connect(gain);
  gain.connect(output.destination);
  oscillator.start(start);
  oscillator.stop(end + RELEASE_TAIL);
}

function defaultOutput(): AudioOutput {
  const Context =
    globalThis.AudioContext ?? (globalThis as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Context) throw new Error("no audio output");
  return new Context();
}

/** The arcade's sound effects and the stored on/off flag, read once. */
export function createArcadeSound(options: SoundOptions = {}): ArcadeSound {
  const storage = "storage" in options ? options.storage : pageStorage();
  const createOutput = options.createOutput ?? defaultOutput;
  let on = readFlag(storage);
  let output: AudioOutput | null | undefined;

  const openOutput = (): AudioOutput | null => {
    if (output === undefined) {
      try {
        output = createOutput();
      } catch {
        output = null;
      }
    }
    return output;
  };

  return {
    enabled: () => on,
    setEnabled(next) {
      on = next;
      try {
        storage?.setItem(SOUND_STORAGE_KEY, next ? "on" : "off");
      } catch {
        // The choice still holds until the page closes.
      }
      if (!next && output) {
        try {
          ignore(output.suspend());
        } catch {
          // A refused suspend changes nothing.
        }
      }
    },
    sfx(name) {
      if (!on || !Object.hasOwn(SOUND_EFFECTS, name)) return;
      const out = openOutput();
      if (!out) return;
      try {
        if (out.state === "suspended") ignore(out.resume());
        for (const t of SOUND_EFFECTS[name as SoundName]) playTone(out, t);
      } catch {
        // A sound that cannot play is skipped.
      }
    },
    close() {
      const out = output;
      output = undefined;
      if (!out) return;
      try {
        ignore(out.close());
      } catch {
        // Already closed.
      }
    },
  };
}
