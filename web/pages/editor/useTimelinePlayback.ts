import { useCallback, useEffect, useRef, useState } from "react";
import { AnimationPlayer, type AnimInput, type LayerPose } from "../../model/animation";
import type { CrosshairLayer } from "../../model/crosshair";
import { IDLE_STEP_MS, MAX_STEP_MS } from "../../overlay/overlayLoop";
import { advancePlayhead, playDuration, TEST_TAIL_MS } from "./timelineModel";

export interface TimelinePlayback {
  readonly time: number;
  readonly playing: boolean;
  readonly testing: boolean;
  /** The test player's pose while a test runs. */
  readonly testPose: readonly LayerPose[] | undefined;
  /** The trigger held for the actual-size views while a test runs. */
  readonly testInput: { readonly fire: boolean; readonly aim: boolean } | undefined;
  readonly setTime: (time: number) => void;
  readonly setPlaying: (playing: boolean) => void;
  readonly test: (pressed: boolean) => void;
}

/**
 * The editor's playhead and the Test button's simulation, for the crosshair being edited.
 * Frames run only while playing or testing; each steps by the time since the previous one.
 */
export function useTimelinePlayback(
  layers: readonly CrosshairLayer[],
  selected: CrosshairLayer | undefined,
): TimelinePlayback {
  const [time, setTime] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [testing, setTesting] = useState(false);
  const [testPose, setTestPose] = useState<readonly LayerPose[] | undefined>(undefined);
  const player = useRef<AnimationPlayer | null>(null);
  const testEnd = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef({ layers, selected });
  latest.current = { layers, selected };
  const trigger: AnimInput | undefined =
    selected?.anim?.trigger === "fire" || selected?.anim?.trigger === "aim" ? selected.anim.trigger : undefined;
  const testTrigger = useRef<AnimInput | undefined>(undefined);

  useEffect(() => {
    if (!playing && !testing) return;
    let frame = 0;
    let last: number | undefined;
    const tick = (now: number) => {
      const dt = last === undefined ? IDLE_STEP_MS : Math.min(MAX_STEP_MS, now - last);
      last = now;
      if (testing && player.current) {
        player.current.step(dt);
        setTestPose(player.current.pose());
      } else if (playing) {
        setTime((current) => advancePlayhead(current, dt, playDuration(latest.current.selected)));
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [playing, testing]);

  useEffect(() => () => clearTimeout(testEnd.current), []);

  const test = useCallback(
    (pressed: boolean) => {
      const input = pressed ? trigger : testTrigger.current;
      if (input === undefined) return;
      if (pressed) {
        clearTimeout(testEnd.current);
        player.current ??= new AnimationPlayer([]);
        // A fresh press starts every animation from its beginning.
        player.current.input(input, false);
        player.current.reset(latest.current.layers);
        player.current.input(input, true);
        testTrigger.current = input;
        setTestPose(player.current.pose());
        setTesting(true);
        return;
      }
      player.current?.input(input, false);
      clearTimeout(testEnd.current);
      testEnd.current = setTimeout(() => {
        setTesting(false);
        setTestPose(undefined);
      }, playDuration(latest.current.selected) + TEST_TAIL_MS);
    },
    [trigger],
  );

  const held = testTrigger.current;
  return {
    time,
    playing,
    testing,
    testPose: testing ? testPose : undefined,
    testInput: testing && held ? { fire: held === "fire", aim: held === "aim" } : undefined,
    setTime,
    setPlaying,
    test,
  };
}
