// @vitest-environment jsdom
import "../../ui/testing";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { newLayer, type CrosshairLayer, type LayerAnimation } from "../../model/crosshair";
import { TOOLTIP_ATTRIBUTE } from "../../ui/Tooltip";
import { TimelineEditor } from "./TimelineEditor";
import { ANIMATION_PRESETS, scratchAnimation } from "./timelineModel";

/** Renders the timeline over a layer it keeps, recording the calls in order. */
function timeline(anim: LayerAnimation | undefined, time = 0) {
  const calls: string[] = [];
  const state: { layer: CrosshairLayer } = { layer: newLayer("cross", anim ? { anim } : {}) };
  function Host() {
    const [layer, setLayer] = useState(state.layer);
    const [now, setNow] = useState(time);
    state.layer = layer;
    return (
      <TimelineEditor
        layer={layer}
        time={now}
        playing={false}
        testing={false}
        onTime={(t) => {
          calls.push(`time ${t}`);
          setNow(t);
        }}
        onPlay={(on) => calls.push(`play ${on}`)}
        onTest={(pressed) => calls.push(`test ${pressed}`)}
        onBegin={() => calls.push("begin")}
        onAnim={(next) => {
          calls.push("anim");
          const { anim: _old, ...rest } = state.layer;
          setLayer(next ? { ...rest, anim: next } : rest);
        }}
      />
    );
  }
  render(<Host />);
  return { calls, state };
}

/** Gives an element a box on the page, as jsdom has no layout. */
function place(element: Element, left: number, width: number) {
  element.getBoundingClientRect = () => DOMRect.fromRect({ x: left, y: 0, width, height: 20 });
}

const oddKeys: LayerAnimation = {
  ...scratchAnimation(newLayer("cross")),
  tracks: [{ param: "gap", keys: [{ t: 0, v: 1 }, { t: 37, v: 2 }, { t: 151, v: 3 }, { t: 299, v: 4 }] }],
};

describe("TimelineEditor", () => {
  it("rescales from the drag's start: a length drag back to 300 ms returns the exact keys, as one undo step", () => {
    const { calls, state } = timeline(oddKeys, 280);
    const bar = screen.getByRole("slider", { name: "Animation length" });
    // One pixel per millisecond from 50 to 3000.
    place(bar, 0, 2950);
    fireEvent.pointerDown(bar, { button: 0, clientX: 250, pointerId: 1 });
    for (const x of [0, 10, 20, 2940, 1180, 260, 250]) fireEvent.pointerMove(bar, { clientX: x, pointerId: 1 });
    fireEvent.pointerUp(bar, { pointerId: 1 });
    expect(state.layer.anim).toEqual(oddKeys);
    expect(calls.filter((call) => call === "begin")).toHaveLength(1);
    // The playhead was pulled in to the shortest length on the way.
    expect(calls).toContain("time 50");
  });

  it("adds a key where the track is pressed, and Delete removes the selected key", () => {
    const { calls, state } = timeline(oddKeys);
    const area = document.querySelector(".timeline-area")!;
    place(area, 100, 300);
    fireEvent.pointerDown(document.querySelector(".timeline-track")!, { button: 0, clientX: 300 });
    expect(state.layer.anim!.tracks[0]!.keys.map((key) => key.t)).toEqual([0, 37, 151, 200, 299]);
    expect(calls.slice(-3)).toEqual(["begin", "anim", "time 200"]);

    const key = screen.getByRole("button", { name: "Gap key at 151 ms" });
    fireEvent.pointerDown(key, { button: 0, clientX: 251 });
    fireEvent.pointerUp(area);
    expect(screen.getByRole("dialog", { name: "Keyframe" }).textContent).toContain("at 151ms");
    fireEvent.keyDown(window, { key: "Delete" });
    expect(state.layer.anim!.tracks[0]!.keys.map((key) => key.t)).toEqual([0, 37, 200, 299]);
    expect(screen.queryByRole("dialog", { name: "Keyframe" })).toBeNull();
  });

  it("offers the presets without an animation, and a disabled Test for autoplay", () => {
    const { state } = timeline(undefined);
    expect(screen.getByRole("heading").textContent).toBe("Cross isn't animated");
    fireEvent.click(screen.getByRole("button", { name: /^Spin/ }));
    expect(state.layer.anim).toEqual(ANIMATION_PRESETS.at(-1)!.build(newLayer("cross")));
    const test = screen.getByRole("button", { name: "Test" });
    expect(test).toHaveProperty("disabled", true);
    expect(test.getAttribute(TOOLTIP_ATTRIBUTE)).toBe("Autoplay layers run on their own");
  });
});
