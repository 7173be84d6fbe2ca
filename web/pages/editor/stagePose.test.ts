import { describe, expect, it } from "vitest";
import { FakeStorage } from "../../app/fakeDesktop";
import { newLayer, type CrosshairLayer, type LayerAnimation } from "../../model/crosshair";
import { stagePose, timelinePose } from "./stagePose";
import { readStageView, STAGE_VIEW_KEY } from "./stageView";

const grow = (trigger: LayerAnimation["trigger"], duration: number): LayerAnimation => ({
  trigger,
  activation: "hold",
  onRelease: "reverse",
  loop: false,
  duration,
  tracks: [{ param: "gap", keys: [{ t: 0, v: 0 }, { t: duration, v: 100, ease: "linear" }] }],
});

const layer = (id: string, anim?: LayerAnimation): CrosshairLayer =>
  newLayer("cross", { id, gap: 5, ...(anim ? { anim } : {}) });

describe("stage pose", () => {
  const fireA = layer("fireA", grow("fire", 200));
  const fireB = layer("fireB", grow("fire", 100));
  const aim = layer("aim", grow("aim", 200));
  const still = layer("still");
  const layers = [fireA, fireB, aim, still];

  it("poses the selected layer and every layer of its trigger at the playhead, each within its length", () => {
    const gaps = (selected: CrosshairLayer | undefined, time: number) =>
      timelinePose(layers, selected, time, 0).map((pose) => pose.gap);
    expect(gaps(fireA, 50)).toEqual([25, 50, 5, 5]);
    expect(gaps(fireA, 150)).toEqual([75, 100, 5, 5]);
    expect(gaps(aim, 100)).toEqual([5, 5, 50, 5]);
    expect(gaps(still, 100)).toEqual([5, 5, 5, 5]);
  });

  it("draws the test pose, the still layers or the timeline, and only the solo layer", () => {
    const base = { layers, selected: fireA, time: 100, clock: 0, testPose: undefined, soloId: null };
    expect(stagePose({ ...base, tab: "constructor" }).map((pose) => pose.gap)).toEqual([5, 5, 5, 5]);
    expect(stagePose({ ...base, tab: "animation" }).map((pose) => pose.gap)).toEqual([50, 100, 5, 5]);
    const testPose = timelinePose(layers, aim, 200, 0);
    expect(stagePose({ ...base, tab: "animation", testPose })).toEqual(testPose);
    expect(stagePose({ ...base, tab: "animation", soloId: "fireB" }).map((pose) => pose.id)).toEqual(["fireB"]);
  });
});

describe("stage view", () => {
  it("reads the stored view, treating anything else as the design view", () => {
    const cases: [string | null, string][] = [
      ["split", "split"],
      ["game", "game"],
      ["design", "design"],
      ["Game", "design"],
      [null, "design"],
    ];
    for (const [stored, view] of cases) {
      const storage = new FakeStorage();
      if (stored !== null) storage.items.set(STAGE_VIEW_KEY, stored);
      expect(readStageView(storage as unknown as Storage), String(stored)).toBe(view);
    }
  });
});
