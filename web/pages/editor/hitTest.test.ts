import { describe, expect, it } from "vitest";
import { poseLayer, type LayerPose } from "../../model/animation";
import { newLayer } from "../../model/crosshair";
import { pickLayerAt, type HitProbe } from "./hitTest";

/**
 * A probe that knows which layers cover which device pixels: layer "a" covers x 0..20,
 * "b" covers x 10..30 (both across every y); a drawn layer hits when its span reaches the
 * probe's 9 pixels.
 */
function spanProbe(spans: Record<string, [number, number]>) {
  const drawn: string[] = [];
  let current: { span: [number, number]; left: number } | undefined;
  const probe: HitProbe = {
    clear: () => {
      current = undefined;
    },
    draw: (pose, _z, cx) => {
      drawn.push(pose.id);
      // The probe's pixel 0 stands for the canvas pixel (canvas centre) - cx.
      current = { span: spans[pose.id]!, left: 100 - cx };
    },
    hit: () => !!current && current.span[0] <= current.left + 8 && current.span[1] >= current.left,
  };
  return { probe, drawn };
}

const pose = (id: string, extra: object = {}): LayerPose => poseLayer({ ...newLayer("cross"), id, ...extra }, undefined);

describe("pickLayerAt", () => {
  const spans: Record<string, [number, number]> = { a: [0, 20], b: [10, 30], c: [0, 30] };
  it.each([
    // layers top first, x → index
    [[pose("a"), pose("b")], 15, 0], // both drawn: the top one
    [[pose("b"), pose("a")], 15, 0],
    [[pose("a"), pose("b")], 28, 1],
    [[pose("a"), pose("b")], 24, 0], // 4 pixels past a's edge
    [[pose("a"), pose("b")], 34, 1], // within 4 pixels of b's edge
    [[pose("a"), pose("b")], 40, -1],
    [[pose("a", { visible: false }), pose("b")], 15, 1], // hidden layers are never picked
    [[pose("a", { locked: true }), pose("b")], 15, 1], // nor locked ones
    [[pose("c", { locked: true })], 15, -1],
    [[], 15, -1],
  ])("case %#", (posed, x, index) => {
    const { probe } = spanProbe(spans);
    // The crosshair centre is at canvas x 100, so canvas x = 100 + (x - 100): no shift.
    expect(pickLayerAt(posed, x, 50, 4, 100, 50, probe)).toBe(index);
  });

  it("stops at the first hit and draws nothing it skips", () => {
    const { probe, drawn } = spanProbe(spans);
    pickLayerAt([pose("a", { visible: false }), pose("b"), pose("c")], 15, 50, 4, 100, 50, probe);
    expect(drawn).toEqual(["b"]);
  });

  it("puts the point on the probe's middle pixel", () => {
    let centre: [number, number] = [0, 0];
    const probe: HitProbe = { clear() {}, draw: (_p, _z, cx, cy) => (centre = [cx, cy]), hit: () => false };
    pickLayerAt([pose("a")], 130, 70, 4, 100, 50, probe);
    // The crosshair centre lies 30 left and 20 above the point, which sits at (4, 4).
    expect(centre).toEqual([4 - 30, 4 - 20]);
  });
});
