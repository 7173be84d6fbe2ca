// @vitest-environment jsdom
import "../../ui/testing";
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { poseLayer } from "../../model/animation";
import { newLayer, type CrosshairLayer } from "../../model/crosshair";
import { CanvasEditor } from "./CanvasEditor";

function mount(layer: Partial<CrosshairLayer>, editable = true) {
  const selected = poseLayer({ ...newLayer("cross", { x: 3, y: 4 }), id: "l1", ...layer }, undefined);
  const calls: unknown[] = [];
  const view = render(
    <CanvasEditor
      posed={[selected]}
      selected={selected}
      zoom={4}
      grid
      pan={{ x: 0, y: 0 }}
      editable={editable}
      onPan={(pan) => calls.push(["pan", pan])}
      onZoom={(zoom) => calls.push(["zoom", zoom])}
      onSelect={(id) => calls.push(["select", id])}
      onBegin={() => calls.push("begin")}
      onChange={(patch) => calls.push(["change", patch])}
    />,
  );
  return { canvas: screen.getByLabelText("Crosshair canvas") as HTMLCanvasElement, calls, unmount: view.unmount };
}

describe("CanvasEditor keys", () => {
  it.each([
    // layer, editable, key, shift, calls, default prevented (the page does not scroll)
    [{}, true, "ArrowRight", false, ["begin", ["change", { x: 4, y: 4 }]], true],
    [{}, true, "ArrowRight", true, ["begin", ["change", { x: 13, y: 4 }]], true],
    [{}, true, "ArrowUp", false, ["begin", ["change", { x: 3, y: 3 }]], true],
    [{ x: 250 }, true, "ArrowRight", false, [], true], // at the ring: nothing to change, no undo step
    [{ locked: true }, true, "ArrowRight", false, [], false],
    [{}, false, "ArrowRight", false, [], false],
    [{}, true, "Enter", false, [], false],
  ])("%j editable %s: %s shift %s", (layer, editable, key, shiftKey, expected, prevented) => {
    const { canvas, calls } = mount(layer, editable);
    const notCancelled = fireEvent.keyDown(canvas, { key, shiftKey });
    expect(calls).toEqual(expected);
    expect(notCancelled).toBe(!prevented);
  });

  it("suppresses the context menu and keeps the wheel from scrolling the page", () => {
    const { canvas, calls } = mount({});
    expect(fireEvent.contextMenu(canvas)).toBe(false);
    const wheel = new WheelEvent("wheel", { deltaY: -100, cancelable: true });
    canvas.dispatchEvent(wheel);
    expect(wheel.defaultPrevented).toBe(true);
    expect(calls).toEqual([["zoom", 5]]);
  });
});

describe("CanvasEditor", () => {
  it("lets its canvas's pixels go when it unmounts", () => {
    const { canvas, unmount } = mount({});
    canvas.width = 200;
    canvas.height = 100;
    unmount();
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
  });
});
