import type { CrosshairLayer, LayerKind } from "../model/crosshair";

export interface EditorRepaintResult {
  /** Steps whose repainted canvas differs from a full draw. */
  readonly faults: string[];
  /** The areas cleared on the shown canvas by the drag steps. */
  readonly dragCleared: number[];
}

/**
 * Runs in a page with the harness: the editor canvas through a series of edits, each
 * repainted over the one before and copied onto a shown canvas, against a full draw of
 * the same scene on a fresh canvas.
 */
export function compareEditorRepaint(): EditorRepaintResult {
  const outline = { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 1 };
  const { animation, canvasView, crosshair, editorDrawing } = window.tarvex;
  const width = 400;
  const height = 300;
  const contextOf = () => {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas.getContext("2d", { willReadFrequently: true })!;
  };
  const layer = (id: string, kind: LayerKind, rest: Partial<CrosshairLayer>) => ({ ...crosshair.newLayer(kind, rest), id });
  const blurred = { color: "#38f28b", opacity: 0.9, blur: 1.5 };
  const top = layer("top", "cross", { gap: 3, length: 5, thickness: 2, rotation: 10, outline, fill: blurred });
  const ring = layer("ring", "circle", { gap: 7, thickness: 2, outline });
  const dots = layer("dots", "dots", { gap: 9, thickness: 3, fill: blurred });
  interface Step {
    readonly name: string;
    readonly layers: CrosshairLayer[];
    readonly selected: string | null;
    readonly hovered?: string;
    readonly lit?: "length" | "radius" | "rotation";
    readonly gesture?: boolean;
    readonly zoom?: number;
  }
  const steps: Step[] = [
    { name: "first draw", layers: [top, ring, dots], selected: "ring" },
    { name: "radius dragged", layers: [top, { ...ring, gap: 8 }, dots], selected: "ring", lit: "radius", gesture: true },
    { name: "moved a little", layers: [top, { ...ring, gap: 8, x: 2 }, dots], selected: "ring", gesture: true },
    { name: "moved clear of where it was", layers: [top, { ...ring, gap: 8, x: 14, y: -9 }, dots], selected: "ring", gesture: true },
    { name: "gesture over, top hovered", layers: [top, { ...ring, gap: 8, x: 14, y: -9 }, dots], selected: "ring", hovered: "top" },
    { name: "top selected", layers: [top, { ...ring, gap: 8, x: 14, y: -9 }, dots], selected: "top", lit: "length" },
    { name: "top turned", layers: [{ ...top, rotation: 40 }, { ...ring, gap: 8, x: 14, y: -9 }, dots], selected: "top", lit: "rotation", gesture: true },
    { name: "order changed", layers: [{ ...top, rotation: 40 }, dots, { ...ring, gap: 8, x: 14, y: -9 }], selected: "top" },
    { name: "a layer hidden", layers: [{ ...top, rotation: 40 }, { ...dots, visible: false }, ring], selected: "top" },
    { name: "a layer deleted", layers: [{ ...top, rotation: 40 }, ring], selected: "top" },
    { name: "nothing selected", layers: [{ ...top, rotation: 40 }, ring], selected: null, hovered: "ring" },
    { name: "a layer added and selected", layers: [{ ...top, rotation: 40 }, ring, dots], selected: "dots" },
    { name: "zoomed", layers: [{ ...top, rotation: 40 }, ring, dots], selected: "dots", zoom: 5 },
    { name: "dots dragged after zooming", layers: [{ ...top, rotation: 40 }, ring, { ...dots, gap: 11 }], selected: "dots", zoom: 5, lit: "length", gesture: true },
  ];
  const backing = contextOf();
  const repainted = contextOf();
  const cleared: number[] = [];
  const clear = repainted.clearRect.bind(repainted);
  repainted.clearRect = (x, y, w, h) => {
    cleared.push(w * h);
    clear(x, y, w, h);
  };
  const cache = new editorDrawing.LayerCache();
  let drawn: ReturnType<typeof editorDrawing.repaintEditorScene> | undefined;
  const found: string[] = [];
  const dragCleared: number[] = [];
  for (const step of steps) {
    const posed = step.layers.map((each) => animation.poseLayer(each, undefined));
    const scene = {
      posed,
      selected: posed.find((pose) => pose.id === step.selected) ?? null,
      grid: true,
      editable: true,
      hoveredLayerId: step.hovered,
      litHandle: step.lit,
      gestureActive: step.gesture === true,
      view: canvasView.viewOf(width, height, { x: 3, y: -2 }, step.zoom ?? 4, 1),
      colours: editorDrawing.FALLBACK_COLOURS,
    };
    cleared.length = 0;
    drawn = editorDrawing.repaintEditorScene(backing, width, height, { ...scene, layerCache: cache }, drawn);
    editorDrawing.showRepainted(repainted, backing.canvas, drawn);
    if (step.name.includes("dragged")) dragCleared.push(...cleared);
    const full = contextOf();
    editorDrawing.drawEditorScene(full, width, height, { ...scene, layerCache: new editorDrawing.LayerCache() });
    const a = repainted.getImageData(0, 0, width, height).data;
    const b = full.getImageData(0, 0, width, height).data;
    let differ = 0;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) differ++;
    if (differ > 0) found.push(`${step.name}: ${differ} channels differ`);
  }
  return { faults: found, dragCleared };
}
