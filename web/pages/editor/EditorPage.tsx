import { useCallback, useEffect, useMemo, useState } from "react";
import { buildBuiltinPresets } from "../../app/presets";
import { libraryActions, libraryStore, type LibraryState } from "../../app/library";
import { invokeDesktop, isDesktop } from "../../model/bridge";
import { newLayer, type Crosshair, type CrosshairLayer, type LayerKind } from "../../model/crosshair";
import { crosshairExtent } from "../../model/geometry";
import { loadPictureSize, pictureFitScale, readPictureFile } from "../../model/pictures";
import { pageStorage } from "../../model/pageStorage";
import { useStore } from "../../model/store";
import {
  Button,
  CrosshairThumbnail,
  LivePreview,
  openLayerCount,
  showErrorToast,
  showToast,
} from "../../ui";
import { classes } from "../../ui/classes";
import { CanvasEditor } from "./CanvasEditor";
import { buttonZoom, initialZoom, type Point } from "./canvasView";
import { EditorBar } from "./EditorBar";
import type { EditHistory } from "./editHistory";
import { createEditorSession, type LayerPatch } from "./editorSession";
import { copyLayer, COPY_FAILED, readClipboardLayer } from "./layerClipboard";
import { LayerList } from "./LayerList";
import { LayerPropsPanel } from "./LayerPropsPanel";
import {
  canAddLayer,
  changeKind,
  deleteLayer,
  duplicateLayer,
  effectiveSelection,
  insertLayer,
  LAYERS_FULL,
  makeLayer,
  moveLayer,
  renamedLayer,
  type LayerStack,
} from "./layerOps";
import { isTextField } from "../../app/browserGuard";
import { editorShortcut } from "./shortcuts";
import { Stage } from "./Stage";
import { MiniMap } from "./StageExtras";
import { stagePose, type EditorTab } from "./stagePose";
import { readStageView, writeStageView, type StageView } from "./stageView";
import { StatusBar } from "./StatusBar";
import { TimelineEditor } from "./TimelineEditor";
import { usePictureLoads, useRainbowClock } from "./useEditorClock";
import { useTimelinePlayback } from "./useTimelinePlayback";
import "./editorPage.css";

export interface EditorPageProps {
  /** The crosshair to edit; null when the library has none. */
  readonly crosshairId: string | null;
  readonly onBack: () => void;
  /** Opens another crosshair in the editor. */
  readonly onOpen: (id: string) => void;
}

/** Pictures are scaled to show this many pixels across when they are added. */
const PICTURE_FIT_PX = 96;

/** The editor of one crosshair of the library; every change goes straight into the library. */
export function EditorPage({ crosshairId, onBack, onOpen }: EditorPageProps) {
  const select = useCallback(
    (state: LibraryState) => state.crosshairs.find((crosshair) => crosshair.id === crosshairId),
    [crosshairId],
  );
  const crosshair = useStore(libraryStore, select);
  if (!crosshair) {
    return (
      <div className="editor-missing empty-state">
        <p>Choose a crosshair in the library to edit it.</p>
        <Button variant="primary" onClick={onBack}>
          Open the library
        </Button>
      </div>
    );
  }
  return <EditorBody key={crosshair.id} crosshair={crosshair} onBack={onBack} onOpen={onOpen} />;
}

interface BodyProps {
  readonly crosshair: Crosshair;
  readonly onBack: () => void;
  readonly onOpen: (id: string) => void;
}

const sameHistory = (history: EditHistory) => history;

/** A row's thumbnail input: the layer alone, centred and shown; the same array for the same record, so unchanged rows are not drawn again. */
const thumbnailInputs = new WeakMap<CrosshairLayer, readonly CrosshairLayer[]>();
function shownAlone(layer: CrosshairLayer): readonly CrosshairLayer[] {
  let input = thumbnailInputs.get(layer);
  if (!input) thumbnailInputs.set(layer, (input = [{ ...layer, x: 0, y: 0, visible: true }]));
  return input;
}

const imageFile = (files: ArrayLike<File> | undefined) =>
  Array.from(files ?? []).find((file) => file.type.startsWith("image/"));

function EditorBody({ crosshair, onBack, onOpen }: BodyProps) {
  const session = useMemo(() => createEditorSession(crosshair.id), [crosshair.id]);
  const history = useStore(session.history, sameHistory);
  const layers = crosshair.layers;
  const [tab, setTab] = useState<EditorTab>("constructor");
  const [chosenId, setChosenId] = useState<string | null>(() => layers[0]?.id ?? null);
  const [zoom, setZoom] = useState(() => initialZoom(crosshairExtent(layers)));
  const [pan, setPan] = useState<Point>({ x: 0, y: 0 });
  const [grid, setGrid] = useState(true);
  const [propsShown, setPropsShown] = useState(true);
  const [view, setView] = useState<StageView>(() => readStageView(pageStorage()));
  const [soloWanted, setSolo] = useState<string | null>(null);
  const [renamingId, setRenamingId] = useState<string | null>(null);
  usePictureLoads();

  const selectedId = effectiveSelection(layers, chosenId);
  const selected = layers.find((layer) => layer.id === selectedId);
  const soloId = layers.some((layer) => layer.id === soloWanted) ? soloWanted : null;
  const clock = useRainbowClock(layers);
  const playback = useTimelinePlayback(layers, selected);

  const stack = (): LayerStack => ({ layers: session.crosshair()?.layers ?? [], selectedId });
  const applyStack = (next: LayerStack) => {
    session.setLayers(next.layers);
    setChosenId(next.selectedId);
  };
  const edit = (change: (current: LayerStack) => LayerStack) => {
    session.begin();
    applyStack(change(stack()));
  };
  const patchSelected = (patch: LayerPatch) => {
    if (selectedId) session.patchLayer(selectedId, patch);
  };
  const toggle = (layerId: string, change: (layer: CrosshairLayer) => Partial<CrosshairLayer>) => {
    session.begin();
    session.patchLayer(layerId, (layer) => ({ ...layer, ...change(layer) }));
  };

  /** Puts a new layer above the selected one (on top without one); false when the crosshair is full. */
  const addLayer = (layer: CrosshairLayer, on: LayerStack = stack()): boolean => {
    if (!canAddLayer(on.layers)) {
      showToast(LAYERS_FULL, "error");
      return false;
    }
    session.begin();
    applyStack(insertLayer(on, layer));
    return true;
  };

  /** Asks for a picture and gives it to the layer (taking the new kind with it, when given). */
  const choosePicture = async (layerId: string, kind?: LayerKind) => {
    try {
      const image = await invokeDesktop<string | null>("pick_image");
      if (image === null || image === undefined) return;
      const size = await loadPictureSize(image);
      session.begin();
      session.patchLayer(layerId, (layer) => ({
        ...(kind ? changeKind(layer, kind) : layer),
        image,
        name: "Picture",
        scale: pictureFitScale(size, PICTURE_FIT_PX),
      }));
    } catch (error) {
      showErrorToast(error);
    }
  };

  const addPictureFile = async (file: File) => {
    try {
      const image = await readPictureFile(file);
      const size = await loadPictureSize(image);
      const layer = newLayer("image", { image, name: "Picture", scale: pictureFitScale(size, PICTURE_FIT_PX) });
      if (!addLayer(layer, { layers: stack().layers, selectedId: null })) return;
      showToast("Picture added. Drag it, or resize it under Picture on the right.", "ok");
    } catch (error) {
      showErrorToast(error);
    }
  };

  const onAdd = (kind: LayerKind) => {
    const layer = makeLayer(kind, selected);
    if (addLayer(layer) && kind === "image") void choosePicture(layer.id);
  };

  const onShape = (kind: LayerKind) => {
    if (!selected || kind === selected.kind) return;
    // A picture layer without a picture would be dropped: the kind changes once one is chosen.
    if (kind === "image" && selected.image === undefined) {
      void choosePicture(selected.id, kind);
      return;
    }
    session.begin();
    patchSelected((layer) => changeKind(layer, kind));
  };

  const duplicate = (layerId: string) => {
    if (canAddLayer(layers)) edit((current) => duplicateLayer(current, layerId));
    else showToast(LAYERS_FULL, "error");
  };

  const copy = (): boolean => {
    if (!selected) return false;
    if (!copyLayer(pageStorage(), selected)) {
      showToast(COPY_FAILED, "error");
      return false;
    }
    return true;
  };
  const actions = {
    undo: () => session.undo(),
    redo: () => session.redo(),
    copy: () => {
      if (copy()) showToast("Layer copied.");
    },
    cut: () => {
      if (!selected || !copy()) return;
      edit((current) => deleteLayer(current, selected.id));
      showToast("Layer cut.");
    },
    paste: () => {
      const layer = readClipboardLayer(pageStorage());
      if (layer) addLayer(layer);
    },
    duplicate: () => {
      if (selected) duplicate(selected.id);
    },
    delete: () => {
      if (selected) edit((current) => deleteLayer(current, selected.id));
    },
    showAll: () => setSolo(null),
  };

  // The editor's keys and pastes, while the page is open; text fields keep theirs.
  const keyContext = { hasSelection: selected !== undefined, tab, solo: soloId !== null };
  const live = { actions, keyContext, addPictureFile };
  const latest = useLatest(live);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // The window's guard cancels browser keys (Ctrl+D among them) but lets them through.
      if (isTextField(event.target)) return;
      const shortcut = editorShortcut(event, latest().keyContext);
      if (!shortcut) return;
      // Escape belongs to an open popover, menu or dialog first.
      if (shortcut.action === "showAll" && (event.defaultPrevented || openLayerCount() > 0)) return;
      if (shortcut.cancelDefault) event.preventDefault();
      latest().actions[shortcut.action]();
    };
    const onPaste = (event: ClipboardEvent) => {
      if (isTextField(event.target)) return;
      const file = imageFile(event.clipboardData?.files);
      if (file) {
        event.preventDefault();
        void latest().addPictureFile(file);
      } else {
        latest().actions.paste();
      }
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("paste", onPaste);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("paste", onPaste);
    };
  }, [latest]);

  const saveCopy = () => {
    const copied = libraryActions.duplicate(crosshair.id);
    if (!copied) return;
    showToast(`Saved as "${copied.name}".`, "ok");
    onOpen(copied.id);
  };
  const revert = () => {
    const factory = buildBuiltinPresets().find((preset) => preset.id === crosshair.id);
    if (!factory) return;
    session.begin();
    session.change((current) => ({
      ...current,
      name: factory.name,
      category: factory.category,
      layers: factory.layers,
      adjust: factory.adjust,
    }));
    setChosenId(factory.layers[0]?.id ?? null);
    showToast("Back to the original.", "ok");
  };

  const changeView = (next: StageView) => {
    setView(next);
    writeStageView(pageStorage(), next);
  };

  const posed = stagePose({ layers, selected, tab, time: playback.time, clock, testPose: playback.testPose, soloId });
  // A selected layer that another one's solo keeps off the canvas has nothing there to grab.
  const posedSelected = posed.find((layer) => layer.id === selectedId) ?? null;
  const editable = playback.testPose === undefined && !(tab === "animation" && selected?.anim !== undefined);
  const soloLayers = useSoloLayers(layers, soloId);
  // The size readouts are the crosshair's, whichever layer the stage shows alone.
  const extent = crosshairExtent(layers, crosshair.adjust);

  return (
    <div className="editor-page">
      <EditorBar
        name={crosshair.name}
        tab={tab}
        canUndo={history.past.length > 0}
        canRedo={history.future.length > 0}
        hasSelection={selected !== undefined}
        isBuiltin={crosshair.source === "builtin"}
        propsShown={propsShown}
        onBack={onBack}
        onNameBegin={() => session.begin()}
        onName={(name) => session.change((current) => ({ ...current, name }))}
        onTab={setTab}
        onUndo={actions.undo}
        onRedo={actions.redo}
        onCut={actions.cut}
        onCopy={actions.copy}
        onPaste={actions.paste}
        onSaveCopy={saveCopy}
        onRevert={revert}
        onToggleProps={() => setPropsShown(!propsShown)}
      />
      <div className={classes("editor-body", !propsShown && "no-props")}>
        <LayerList
          layers={layers}
          selectedId={selectedId}
          soloId={soloId}
          renamingId={renamingId}
          canAdd={canAddLayer(layers)}
          picturesAllowed={isDesktop}
          thumbnail={(layer) => <CrosshairThumbnail layers={shownAlone(layer)} maxZoom={4} />}
          onSelect={setChosenId}
          onAdd={onAdd}
          onStartRename={(layerId) => {
            setChosenId(layerId);
            setRenamingId(layerId);
          }}
          onRename={(layerId, typed) => {
            setRenamingId(null);
            if (typed === null) return;
            session.begin();
            session.patchLayer(layerId, (layer) => ({ ...layer, name: renamedLayer(layer.name, typed) }));
          }}
          onDuplicate={duplicate}
          onDelete={(layerId) => edit((current) => deleteLayer(current, layerId))}
          onMove={(layerId, to) => edit((current) => ({ ...current, layers: moveLayer(current.layers, layerId, to) }))}
          onToggleLock={(layerId) => toggle(layerId, (layer) => ({ locked: !layer.locked }))}
          onToggleVisible={(layerId) => toggle(layerId, (layer) => ({ visible: !layer.visible }))}
          onSolo={setSolo}
        />
        <Stage
          view={view}
          onView={changeView}
          canvas={
            <CanvasEditor
              posed={posed}
              selected={posedSelected}
              zoom={zoom}
              grid={grid}
              pan={pan}
              editable={editable}
              onPan={setPan}
              onZoom={setZoom}
              onSelect={setChosenId}
              onBegin={() => session.begin()}
              onChange={(patch) => patchSelected(patch)}
            />
          }
          minimap={<MiniMap crosshair={crosshair} layers={soloLayers} input={playback.testInput} />}
          actualSize={(className) => (
            <LivePreview
              className={className}
              crosshair={crosshair}
              layers={soloLayers}
              pixelPerfect
              input={playback.testInput}
            />
          )}
          extent={extent}
          grid={grid}
          onGrid={setGrid}
          zoom={zoom}
          onZoom={(direction) => setZoom(buttonZoom(zoom, direction))}
          onCenter={() => setPan({ x: 0, y: 0 })}
          colorLayer={tab === "constructor" ? selected : undefined}
          onColorBegin={() => session.begin()}
          onFill={(color) => patchSelected((layer) => ({ ...layer, fill: { ...layer.fill, color } }))}
          onOutline={(color) =>
            patchSelected((layer) => ({ ...layer, outline: { ...layer.outline, color, enabled: true } }))
          }
          onDropFiles={(files) => {
            const file = imageFile(files);
            if (file) void addPictureFile(file);
          }}
        />
        {propsShown && (
          <aside className="editor-props" data-tour="props">
            {selected ? (
              <>
                {selected.locked && <p className="editor-locked hint">Locked on the canvas. Values here still change it.</p>}
                <LayerPropsPanel
                  layer={selected}
                  begin={() => session.begin()}
                  patch={(patch) => patchSelected(patch)}
                  onPicture={() => void choosePicture(selected.id)}
                  onShape={onShape}
                />
              </>
            ) : (
              <p className="editor-props-empty hint">Add a layer to start.</p>
            )}
          </aside>
        )}
        <div className={classes("editor-foot", tab === "animation" && "timeline-foot-area")}>
          {tab === "constructor" ? (
            <StatusBar layer={selected} extent={extent} />
          ) : selected ? (
            <TimelineEditor
              layer={selected}
              time={playback.time}
              playing={playback.playing}
              testing={playback.testing}
              onTime={playback.setTime}
              onPlay={playback.setPlaying}
              onTest={playback.test}
              onBegin={() => session.begin()}
              onAnim={(anim) => patchSelected({ anim })}
            />
          ) : (
            <div className="editor-status empty">Select a layer to animate it.</div>
          )}
        </div>
      </div>
    </div>
  );
}

/**
 * The layers the actual-size views show: the solo layer alone, else (undefined) the
 * crosshair's. The same array while neither changes, so that their players keep running
 * through the renders that the rainbow clock and the playhead cause.
 */
function useSoloLayers(layers: readonly CrosshairLayer[], soloId: string | null): readonly CrosshairLayer[] | undefined {
  return useMemo(() => (soloId === null ? undefined : layers.filter((layer) => layer.id === soloId)), [layers, soloId]);
}

/** A getter of the value from the latest render, for listeners that live longer than one. */
function useLatest<T>(value: T): () => T {
  const [holder] = useState(() => ({ current: value }));
  holder.current = value;
  return useCallback(() => holder.current, [holder]);
}
