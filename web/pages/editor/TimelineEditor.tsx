import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { Pause, Play, Plus, SkipBack, Sparkles, Trash2, X, Zap } from "lucide-react";
import type { AnimParam, CrosshairLayer, Ease, LayerAnimation } from "../../model/crosshair";
import { ANIM_PARAM_LABELS } from "../../model/labels";
import {
  Button,
  IconButton,
  Popover,
  SegmentedControl,
  SelectMenu,
  Slider,
  ToggleSwitch,
  Tooltip,
  useContextMenu,
  type SelectOption,
} from "../../ui";
import { classes } from "../../ui/classes";
import { isTextField } from "../../app/browserGuard";
import {
  ANIMATION_PRESETS,
  EASE_OPTIONS,
  KEYFRAME_RANGES,
  LENGTH_RANGE,
  addKey,
  addTrack,
  changeKey,
  freeParams,
  keyTooltip,
  moveKey,
  removeKey,
  removeTrack,
  rulerTicks,
  scratchAnimation,
  settleKeys,
  shownOnRelease,
  timeAtPointer,
  withDuration,
} from "./timelineModel";

export interface TimelineEditorProps {
  readonly layer: CrosshairLayer;
  readonly time: number;
  readonly playing: boolean;
  readonly testing: boolean;
  readonly onTime: (time: number) => void;
  readonly onPlay: (playing: boolean) => void;
  readonly onTest: (pressed: boolean) => void;
  /** A change gesture starts: one undo step. */
  readonly onBegin: () => void;
  readonly onAnim: (anim: LayerAnimation | undefined) => void;
}

interface KeyRef {
  readonly track: number;
  readonly index: number;
}

const TRIGGERS: readonly SelectOption<LayerAnimation["trigger"]>[] = [
  { value: "fire", label: "Fire", hint: "While shooting" },
  { value: "aim", label: "Aim", hint: "While aiming down sights" },
  { value: "autoplay", label: "Autoplay", hint: "All the time" },
];

const ACTIVATIONS = [
  { value: "hold" as const, label: "Hold" },
  { value: "press" as const, label: "Press" },
];

function releaseOptions(anim: LayerAnimation): SelectOption<LayerAnimation["onRelease"]>[] {
  const options: SelectOption<LayerAnimation["onRelease"]>[] = [
    { value: "reverse", label: "Reverse", hint: "Play back to the start" },
    { value: "reset", label: "Jump back", hint: "Snap to the start" },
  ];
  if (anim.activation === "hold") options.push({ value: "finish", label: "Finish", hint: "Play to the end, then reset" });
  return options;
}

const keyId = (key: KeyRef) => `${key.track}:${key.index}`;

/** The Animation tab's editor of the selected layer's animation. */
export function TimelineEditor(props: TimelineEditorProps) {
  const { layer } = props;
  if (layer.anim === undefined) return <NoAnimation {...props} />;
  return <AnimationTimeline {...props} anim={layer.anim} />;
}

function NoAnimation({ layer, onBegin, onAnim, onTime }: TimelineEditorProps) {
  const start = (anim: LayerAnimation) => {
    onBegin();
    onAnim(anim);
    onTime(0);
  };
  return (
    <div className="timeline timeline-empty">
      <div className="timeline-intro">
        <h3>{layer.name} isn't animated</h3>
        <p className="hint">
          Pick a ready-made animation, or start from scratch. It plays when you shoot (Fire), aim down sights (Aim), or all
          the time.
        </p>
        <Button small icon={Plus} onClick={() => start(scratchAnimation(layer))}>
          From scratch
        </Button>
      </div>
      <div className="timeline-presets">
        {ANIMATION_PRESETS.map((preset) => (
          <button key={preset.name} type="button" className="timeline-preset" onClick={() => start(preset.build(layer))}>
            <span className="timeline-preset-name">{preset.name}</span>
            <span className="timeline-preset-text">{preset.description}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

function AnimationTimeline(props: TimelineEditorProps & { readonly anim: LayerAnimation }) {
  const { layer, anim, time, playing, testing, onTime, onPlay, onTest, onBegin, onAnim } = props;
  const [selected, setSelected] = useState<KeyRef | null>(null);
  const [dragging, setDragging] = useState<KeyRef | null>(null);
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const scrubbing = useRef(false);
  const area = useRef<HTMLDivElement>(null);
  const keyElements = useRef(new Map<string, HTMLElement>());
  // The animation as the length gesture found it: every step rescales from there.
  const lengthOrigin = useRef<LayerAnimation | null>(null);
  const menu = useContextMenu();

  useEffect(() => {
    setSelected(null);
    setDragging(null);
  }, [layer.id]);

  const selectedKey = selected && anim.tracks[selected.track]?.keys[selected.index];
  useLayoutEffect(() => {
    setAnchor(selected && selectedKey ? (keyElements.current.get(keyId(selected)) ?? null) : null);
  }, [selected, selectedKey]);

  // Delete or Backspace outside text fields removes the selected key.
  useEffect(() => {
    if (!selected) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if ((event.key !== "Delete" && event.key !== "Backspace") || isTextField(event.target)) return;
      event.preventDefault();
      onBegin();
      onAnim(removeKey(anim, selected.track, selected.index));
      setSelected(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [selected, anim, onBegin, onAnim]);

  const set = (next: LayerAnimation | undefined) => {
    onBegin();
    onAnim(next);
  };
  const duration = anim.duration;
  const pointerTime = (event: PointerEvent) => {
    const box = area.current!.getBoundingClientRect();
    return timeAtPointer(event.clientX, box.left, box.width, duration);
  };

  const onAreaMove = (event: PointerEvent<HTMLDivElement>) => {
    if (dragging) {
      const t = pointerTime(event);
      onAnim(moveKey(anim, dragging.track, dragging.index, t));
      onTime(t);
    } else if (scrubbing.current) {
      onTime(pointerTime(event));
    }
  };
  const onAreaUp = () => {
    scrubbing.current = false;
    if (!dragging) return;
    const settled = settleKeys(anim, dragging.track, dragging.index);
    onAnim(settled.anim);
    setSelected({ track: dragging.track, index: settled.index });
    setDragging(null);
  };

  const onTestKey = (event: KeyboardEvent<HTMLButtonElement>, pressed: boolean) => {
    if (event.key !== " " && event.key !== "Enter") return;
    event.preventDefault();
    if (!event.repeat) onTest(pressed);
  };

  const autoplay = anim.trigger === "autoplay";
  const playhead = Math.min(time, duration);
  const free = freeParams(anim);
  const selectedTrack = selected ? anim.tracks[selected.track] : undefined;

  return (
    <div className="timeline">
      <div className="timeline-bar">
        <IconButton icon={playing ? Pause : Play} title={playing ? "Pause" : "Play"} onClick={() => onPlay(!playing)} />
        <IconButton
          icon={SkipBack}
          title="Back to start"
          onClick={() => {
            onPlay(false);
            onTime(0);
          }}
        />
        <span className="readout timeline-readout">
          {Math.round(time)} / {duration} ms
        </span>
        <Button
          small
          icon={Zap}
          className={classes("timeline-test", testing && "pressed")}
          aria-pressed={testing}
          disabled={autoplay}
          title={autoplay ? "Autoplay layers run on their own" : `Hold to simulate the ${anim.trigger} key`}
          onPointerDown={(event) => {
            if (event.button !== 0) return;
            event.currentTarget.setPointerCapture?.(event.pointerId);
            onTest(true);
          }}
          onPointerUp={() => onTest(false)}
          onPointerCancel={() => onTest(false)}
          onKeyDown={(event) => onTestKey(event, true)}
          onKeyUp={(event) => onTestKey(event, false)}
        >
          Test
        </Button>
        <div className="timeline-field">
          <span className="eyebrow">Trigger</span>
          <SelectMenu
            label="Trigger"
            width={112}
            value={anim.trigger}
            options={TRIGGERS}
            onChange={(trigger) => set({ ...anim, trigger })}
          />
        </div>
        {!autoplay && (
          <>
            <div className="timeline-field">
              <span className="eyebrow">Activation</span>
              <SegmentedControl
                label="Activation"
                value={anim.activation}
                options={ACTIVATIONS}
                onChange={(activation) => set({ ...anim, activation })}
              />
            </div>
            <div className="timeline-field">
              <span className="eyebrow">{anim.activation === "hold" ? "On release" : "At the end"}</span>
              <SelectMenu
                label={anim.activation === "hold" ? "On release" : "At the end"}
                width={118}
                value={shownOnRelease(anim)}
                options={releaseOptions(anim)}
                onChange={(onRelease) => set({ ...anim, onRelease })}
              />
            </div>
          </>
        )}
        <div className="timeline-field">
          <span className="eyebrow">Loop</span>
          <ToggleSwitch label="Loop" checked={anim.loop} onChange={(loop) => set({ ...anim, loop })} />
        </div>
        <div className="timeline-field timeline-length">
          <span className="eyebrow">Length</span>
          <Slider
            label="Animation length"
            value={duration}
            {...LENGTH_RANGE}
            unit=" ms"
            onBegin={() => {
              lengthOrigin.current = anim;
              onBegin();
            }}
            onChange={(length) => {
              onAnim(withDuration(lengthOrigin.current ?? anim, length));
              if (time > length) onTime(length);
            }}
          />
        </div>
        <span className="timeline-bar-end">
          <Button
            small
            icon={Sparkles}
            title="Replace with a ready-made animation"
            onClick={(event) =>
              menu.openAt(
                event.currentTarget,
                ANIMATION_PRESETS.map((preset) => ({
                  label: preset.name,
                  hint: preset.description,
                  onClick: () => {
                    set(preset.build(layer));
                    onTime(0);
                  },
                })),
              )
            }
          >
            Presets
          </Button>
          <IconButton icon={Trash2} title="Remove the animation" onClick={() => set(undefined)} />
        </span>
      </div>

      <div className="timeline-scroll">
        <div className="timeline-body">
          <div className="timeline-names">
            <div className="timeline-ruler-space" />
            {anim.tracks.map((track, index) => (
              <div key={track.param} className="timeline-name">
                <span>{ANIM_PARAM_LABELS[track.param]}</span>
                <IconButton
                  tiny
                  icon={X}
                  title={`Stop animating ${ANIM_PARAM_LABELS[track.param]}`}
                  onClick={() => {
                    setSelected(null);
                    set(removeTrack(anim, index));
                  }}
                />
              </div>
            ))}
          </div>
          <div
            ref={area}
            className="timeline-area"
            onPointerMove={onAreaMove}
            onPointerUp={onAreaUp}
            onPointerCancel={onAreaUp}
          >
            <div
              className="timeline-ruler"
              onPointerDown={(event) => {
                if (event.button !== 0) return;
                area.current?.setPointerCapture?.(event.pointerId);
                onPlay(false);
                scrubbing.current = true;
                onTime(pointerTime(event));
              }}
            >
              {rulerTicks(duration).map((tick) => (
                <span key={tick} className="timeline-tick" style={{ left: `${(tick / duration) * 100}%` }}>
                  {tick}
                </span>
              ))}
            </div>
            {anim.tracks.map((track, trackIndex) => {
              const first = track.keys[0];
              const last = track.keys.at(-1);
              return (
                <div
                  key={track.param}
                  className="timeline-track"
                  data-param={track.param}
                  onPointerDown={(event) => {
                    if (event.button !== 0) return;
                    const t = pointerTime(event);
                    const added = addKey(anim, trackIndex, t, layer);
                    set(added.anim);
                    onTime(t);
                  }}
                >
                  {first && last && track.keys.length >= 2 && (
                    <span
                      className="timeline-span"
                      style={{ left: `${(first.t / duration) * 100}%`, width: `${((last.t - first.t) / duration) * 100}%` }}
                    />
                  )}
                  {track.keys.map((key, index) => {
                    const ref = { track: trackIndex, index };
                    const isSelected = selected?.track === trackIndex && selected.index === index;
                    return (
                      <Tooltip key={index} text={keyTooltip(track.param, key)}>
                        <button
                          type="button"
                          ref={(element) => {
                            if (element) keyElements.current.set(keyId(ref), element);
                            else keyElements.current.delete(keyId(ref));
                          }}
                          className={classes("timeline-key", isSelected && "selected")}
                          style={{ left: `${(Math.min(key.t, duration) / duration) * 100}%` }}
                          aria-label={`${ANIM_PARAM_LABELS[track.param]} key at ${key.t} ms`}
                          aria-pressed={isSelected}
                          onPointerDown={(event) => {
                            event.stopPropagation();
                            if (event.button !== 0) return;
                            area.current?.setPointerCapture?.(event.pointerId);
                            onBegin();
                            setSelected(ref);
                            setDragging(ref);
                            onPlay(false);
                            onTime(key.t);
                          }}
                        />
                      </Tooltip>
                    );
                  })}
                </div>
              );
            })}
            <div className="timeline-playhead" style={{ left: `${(playhead / duration) * 100}%` }} />
          </div>
        </div>
      </div>

      <div className="timeline-foot">
        <Button
          small
          icon={Plus}
          disabled={free.length === 0}
          onClick={(event) =>
            menu.openAt(
              event.currentTarget,
              free.map((param: AnimParam) => ({
                label: ANIM_PARAM_LABELS[param],
                onClick: () => set(addTrack(anim, param, layer)),
              })),
            )
          }
        >
          Animate a parameter
        </Button>
        <span className="hint">
          Click an empty spot on a track to add a keyframe. Drag a keyframe to move it in time, click it to edit its value.
        </span>
      </div>
      {menu.menu}
      {selected && selectedKey && selectedTrack && !dragging && anchor && (
        <Popover anchor={anchor} onClose={() => setSelected(null)} label="Keyframe" className="key-popover">
          <KeyEditor
            param={selectedTrack.param}
            time={selectedKey.t}
            value={selectedKey.v}
            ease={selectedKey.ease ?? "smooth"}
            onBegin={onBegin}
            onChange={(change) => onAnim(changeKey(anim, selected.track, selected.index, change))}
            onDelete={() => {
              set(removeKey(anim, selected.track, selected.index));
              setSelected(null);
            }}
          />
        </Popover>
      )}
    </div>
  );
}

interface KeyEditorProps {
  readonly param: AnimParam;
  readonly time: number;
  readonly value: number;
  readonly ease: Ease;
  readonly onBegin: () => void;
  readonly onChange: (change: { v?: number; ease?: Ease }) => void;
  readonly onDelete: () => void;
}

function KeyEditor({ param, time, value, ease, onBegin, onChange, onDelete }: KeyEditorProps) {
  const range = KEYFRAME_RANGES[param];
  return (
    <div className="key-editor">
      <div className="key-editor-head">
        <strong>{ANIM_PARAM_LABELS[param]}</strong>
        <span className="readout">at {time}ms</span>
      </div>
      <div className="key-editor-row">
        <span>Getting here</span>
        <SelectMenu
          label="Getting here"
          width={130}
          value={ease}
          options={EASE_OPTIONS}
          onChange={(next) => {
            onBegin();
            onChange({ ease: next });
          }}
        />
      </div>
      <Slider
        label="Keyframe value"
        value={value}
        min={range.min}
        max={range.max}
        step={range.step}
        unit={range.unit}
        display={range.display}
        onBegin={onBegin}
        onChange={(v) => onChange({ v })}
      />
      <Button small variant="danger" icon={Trash2} onClick={onDelete}>
        Delete keyframe
      </Button>
    </div>
  );
}
