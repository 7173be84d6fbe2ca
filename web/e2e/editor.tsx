// The canvas editor, the layer properties panel and the previews on a stand-in editor
// page, for browser tests and the drag benchmark. Served only by the test source server.
import { useLayoutEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { poseLayer } from "../model/animation";
import { newLayer, type CrosshairLayer } from "../model/crosshair";
import { updateSettings, type Settings } from "../app/settings";
import { SettingsTheme } from "../app/theme";
import { CanvasEditor } from "../pages/editor/CanvasEditor";
import { LayerPropsPanel } from "../pages/editor/LayerPropsPanel";
import type { Point } from "../pages/editor/canvasView";
import { DropFrame, MiniMap, useFileDrop } from "../pages/editor/StageExtras";
import { CrosshairThumbnail } from "../ui";
import "./editor.css";

export interface EditorState {
  readonly layers: readonly CrosshairLayer[];
  readonly selectedId: string | null;
  readonly zoom: number;
  readonly pan: Point;
  readonly grid: boolean;
  readonly editable: boolean;
  /** The layer thumbnails, the actual-size view and the property panel beside the canvas. */
  readonly panels: boolean;
}

/** What the page reported: undo steps begun, selections, and per draw the ms since the pointer event. */
export interface EditorLog {
  begins: number;
  selects: string[];
  /** Names of the files dropped on the stage. */
  dropped: string[];
  drawLatencies: number[];
}

const log: EditorLog = { begins: 0, selects: [], dropped: [], drawLatencies: [] };
let lastPointerEvent: number | undefined;
window.addEventListener("pointermove", (event) => (lastPointerEvent = event.timeStamp), { capture: true });

let setState: (update: (state: EditorState) => EditorState) => void = () => {};
let current: EditorState = {
  layers: [],
  selectedId: null,
  zoom: 4,
  pan: { x: 0, y: 0 },
  grid: true,
  editable: true,
  panels: true,
};

/** A layer's thumbnail input, the same array for the same layer record. */
const thumbnailLayers = new WeakMap<CrosshairLayer, CrosshairLayer[]>();
function alone(layer: CrosshairLayer): CrosshairLayer[] {
  let layers = thumbnailLayers.get(layer);
  if (!layers) thumbnailLayers.set(layer, (layers = [{ ...layer, x: 0, y: 0, visible: true }]));
  return layers;
}

function Page() {
  const [state, set] = useState(current);
  const drop = useFileDrop((files) => log.dropped.push(...files.map((file) => file.name)));
  setState = set;
  current = state;
  const posed = state.layers.map((layer) => poseLayer(layer, undefined, 0));
  const selected = posed.find((layer) => layer.id === state.selectedId) ?? null;
  const selectedLayer = state.layers.find((layer) => layer.id === state.selectedId);
  const patchSelected = (patch: Partial<CrosshairLayer>) =>
    set((s) => ({ ...s, layers: s.layers.map((layer) => (layer.id === s.selectedId ? { ...layer, ...patch } : layer)) }));

  // Runs after the canvas below has drawn (children's layout effects run first).
  useLayoutEffect(() => {
    if (lastPointerEvent === undefined) return;
    log.drawLatencies.push(performance.now() - lastPointerEvent);
    lastPointerEvent = undefined;
  }, [state.layers]);

  return (
    <div className="harness">
      <SettingsTheme />
      <div className="harness-stage" {...drop.handlers}>
        <CanvasEditor
          posed={posed}
          selected={selected}
          zoom={state.zoom}
          grid={state.grid}
          pan={state.pan}
          editable={state.editable}
          onPan={(pan) => set((s) => ({ ...s, pan }))}
          onZoom={(zoom) => set((s) => ({ ...s, zoom }))}
          onSelect={(id) => {
            log.selects.push(id);
            set((s) => ({ ...s, selectedId: id }));
          }}
          onBegin={() => log.begins++}
          onChange={patchSelected}
        />
        {state.panels && <MiniMap layers={state.layers} />}
        {drop.dragging && <DropFrame />}
      </div>
      <div className="harness-layers">
        {state.panels &&
          state.layers.map((layer) => (
            <div key={layer.id} className="harness-layer">
              <CrosshairThumbnail layers={alone(layer)} maxZoom={4} />
            </div>
          ))}
      </div>
      <aside className="harness-props">
        {state.panels && selectedLayer && (
          <LayerPropsPanel
            layer={selectedLayer}
            begin={() => log.begins++}
            patch={patchSelected}
            onPicture={() => {}}
            onShape={() => {}}
          />
        )}
      </aside>
    </div>
  );
}

type LayerSpec = Partial<CrosshairLayer> & Pick<CrosshairLayer, "kind">;

const harness = {
  log,
  state: () => current,
  /** Replaces the layers (ids "l0", "l1", … unless given) and the view. */
  load(specs: LayerSpec[], view: Partial<EditorState> = {}) {
    const layers = specs.map(({ kind, ...rest }, i) => ({ ...newLayer(kind, rest), id: rest.id ?? `l${i}` }));
    setState((s) => ({ ...s, selectedId: null, ...view, layers }));
    log.begins = 0;
    log.selects = [];
    log.dropped = [];
    log.drawLatencies = [];
  },
  set(view: Partial<EditorState>) {
    setState((s) => ({ ...s, ...view }));
  },
  updateSettings: (patch: Partial<Settings>) => updateSettings(patch),
};

export type EditorHarness = typeof harness;
declare global {
  interface Window {
    editor: EditorHarness;
  }
}
window.editor = harness;

createRoot(document.getElementById("root")!).render(<Page />);
