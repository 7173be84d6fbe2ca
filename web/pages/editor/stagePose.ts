import { poseLayer, type LayerPose } from "../../model/animation";
import type { CrosshairLayer } from "../../model/crosshair";

export type EditorTab = "constructor" | "animation";

/**
 * The Animation tab's pose: the selected layer, and every layer animated by the same
 * trigger, at the playhead (each within its own length); the rest unanimated.
 */
export function timelinePose(
  layers: readonly CrosshairLayer[],
  selected: CrosshairLayer | undefined,
  time: number,
  clock: number,
): LayerPose[] {
  const trigger = selected?.anim?.trigger;
  return layers.map((layer) => {
    const follows =
      layer.anim !== undefined && (layer.id === selected?.id || layer.anim.trigger === trigger);
    return poseLayer(layer, follows ? Math.min(time, layer.anim!.duration) : undefined, clock);
  });
}

export interface StageInputs {
  readonly layers: readonly CrosshairLayer[];
  readonly selected: CrosshairLayer | undefined;
  readonly tab: EditorTab;
  readonly time: number;
  readonly clock: number;
  /** The test player's pose while a test runs. */
  readonly testPose: readonly LayerPose[] | undefined;
  readonly soloId: string | null;
}

/** What the stage draws: the test, the still layers or the timeline's moment; only the solo layer when set. */
export function stagePose({ layers, selected, tab, time, clock, testPose, soloId }: StageInputs): LayerPose[] {
  const posed =
    testPose !== undefined
      ? [...testPose]
      : tab === "constructor"
        ? layers.map((layer) => poseLayer(layer, undefined, clock))
        : timelinePose(layers, selected, time, clock);
  return soloId === null ? posed : posed.filter((layer) => layer.id === soloId);
}
