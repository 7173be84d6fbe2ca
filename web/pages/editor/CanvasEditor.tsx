import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import type { LayerPose } from "../../model/animation";
import { releaseCanvas } from "../../model/canvasRelease";
import { onPictureCacheChange, picturesOf, pictureUse } from "../../model/pictures";
import { sizeCanvas } from "../../model/render";
import { classes, useReleaseOnUnmount } from "../../ui";
import {
  dragInput,
  handleAt,
  movedPosition,
  nudgedPosition,
  viewOf,
  wheelZoom,
  type Point,
  type View,
} from "./canvasView";
import {
  FALLBACK_COLOURS,
  handlesActive,
  LayerCache,
  repaintEditorScene,
  showRepainted,
  type DrawnEditorScene,
  type EditorColours,
} from "./editorDrawing";
import { layerHandles, patchChanges, type EditHandle, type HandleId, type LayerPatch } from "./handles";
import { pickLayerAt } from "./hitTest";
import "./editor.css";

export interface CanvasEditorProps {
  /** The layers as drawn now, top layer first. */
  readonly posed: readonly LayerPose[];
  /** The posed selected layer, or null when it is not drawn (another layer is shown alone). */
  readonly selected: LayerPose | null;
  /** CSS pixels per crosshair unit, 1..32. */
  readonly zoom: number;
  /** The pixel grid and the selection ring. */
  readonly grid: boolean;
  /** The crosshair centre's offset from the canvas middle, in CSS pixels. */
  readonly pan: Point;
  /** Off: presses only pan, no handles, no keys. */
  readonly editable: boolean;
  readonly onPan: (pan: Point) => void;
  readonly onZoom: (zoom: number) => void;
  readonly onSelect: (layerId: string) => void;
  /** Once per change gesture, right before its first change (an undo step). */
  readonly onBegin: () => void;
  /** Fields to merge into the selected layer. */
  readonly onChange: (patch: LayerPatch) => void;
  readonly className?: string;
}

type Gesture =
  | { readonly type: "pan"; readonly start: Point; readonly pan: Point }
  | { readonly type: "handle"; readonly handle: EditHandle; begun: boolean }
  | { readonly type: "move"; readonly start: Point; readonly from: Point; begun: boolean };

interface Tip {
  readonly x: number;
  readonly y: number;
  readonly text: string;
}

interface Hover {
  readonly handle?: HandleId;
  readonly layer?: string;
}

const TIP_RIGHT_PX = 14;
const MOVE_TIP_BELOW_PX = 14;
const HANDLE_TIP_ABOVE_PX = 26;

function dprNow(): number {
  return (typeof window !== "undefined" && window.devicePixelRatio) || 1;
}

function readColours(canvas: HTMLCanvasElement): EditorColours {
  const style = getComputedStyle(canvas);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    gridMinor: read("--grid-minor", FALLBACK_COLOURS.gridMinor),
    gridMajor: read("--grid-major", FALLBACK_COLOURS.gridMajor),
    gridAxis: read("--grid-axis", FALLBACK_COLOURS.gridAxis),
    accent: read("--accent", FALLBACK_COLOURS.accent),
  };
}

/**
 * The colours come from the theme and accent tokens, which change only with the root's
 * theme and accent. Reading the computed style after an edit makes the page work out its
 * style before the draw can go on, on every step of a drag; once per theme is enough.
 */
function themeColours(canvas: HTMLCanvasElement, cache: { key?: string; colours?: EditorColours }): EditorColours {
  const root = canvas.ownerDocument.documentElement;
  const key = `${root.getAttribute("data-theme")}|${root.getAttribute("data-accent")}`;
  if (cache.key !== key || !cache.colours) {
    cache.colours = readColours(canvas);
    cache.key = key;
  }
  return cache.colours;
}

/**
 * The editor's working canvas: the posed layers over an optional pixel grid, the in-game
 * limit ring, and drag handles for the selected layer. It keeps only the gesture, hover
 * and tip; zoom, pan, grid, selection and layers come from the page, and every edit goes
 * back through the callbacks.
 */
export function CanvasEditor(props: CanvasEditorProps) {
  const { posed, selected, zoom, grid, pan, editable, className } = props;
  const wrapper = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const [gestureType, setGestureType] = useState<Gesture["type"] | null>(null);
  const [hover, setHover] = useState<Hover>({});
  const [tip, setTip] = useState<Tip | null>(null);
  const [box, setBox] = useState({ width: 0, height: 0 });
  const [pictures, setPictures] = useState(0);
  const [layerCache] = useState(() => new LayerCache());
  const [colourCache] = useState<{ key?: string; colours?: EditorColours }>({});
  const layerCachePictures = useRef(0);
  // The scene is drawn here and its changed part copied onto the shown canvas; the next
  // draw repaints only what differs from what it holds.
  const [backing] = useState(() => document.createElement("canvas"));
  useReleaseOnUnmount(canvas);
  useEffect(
    () => () => {
      releaseCanvas(backing);
      layerCache.clear();
    },
    [backing, layerCache],
  );
  const drawn = useRef<DrawnEditorScene | undefined>(undefined);
  // Pointer handlers read the latest props, not the ones of the render that bound them.
  const latest = useRef(props);
  latest.current = props;

  useLayoutEffect(() => {
    const element = wrapper.current;
    if (!element) return;
    const measure = () => setBox({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // The pictures of the crosshair edited, decoded at the size the canvas draws them and
  // held while it shows them.
  const [pictureHold] = useState(() => pictureUse(true));
  useEffect(() => () => pictureHold.letGo(), [pictureHold]);
  // Before the drawing below asks for a picture, so that no notice of its decode is missed.
  useLayoutEffect(
    () =>
      onPictureCacheChange(() => {
        if (pictureHold.decodedSince) setPictures((n) => n + 1);
      }),
    [pictureHold],
  );

  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    // A native listener: the wheel must not scroll the page behind the canvas.
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const current = latest.current;
      const next = wheelZoom(current.zoom, event.deltaY);
      if (next !== current.zoom) current.onZoom(next);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const litHandle =
    gestureType === "handle" && gesture.current?.type === "handle" ? gesture.current.handle.id : hover.handle;

  useLayoutEffect(() => {
    const element = canvas.current;
    if (!element || box.width <= 0) return;
    const { ctx, w, h, dpr, resized } = sizeCanvas(element, box.width, box.height);
    const back = sizeCanvas(backing, box.width, box.height);
    // A picture that has loaded changes how a layer looks and how far it reaches.
    const picturesChanged = pictures !== layerCachePictures.current;
    if (picturesChanged) layerCache.clear();
    layerCachePictures.current = pictures;
    const before = resized || back.resized || picturesChanged ? undefined : drawn.current;
    pictureHold.keepOnly(picturesOf(posed));
    drawn.current = repaintEditorScene(back.ctx, w, h, {
      posed,
      selected,
      grid,
      editable,
      hoveredLayerId: hover.layer,
      litHandle,
      gestureActive: gestureType !== null,
      view: viewOf(w, h, pan, zoom, dpr),
      colours: themeColours(element, colourCache),
      layerCache,
      pictures: pictureHold,
    }, before);
    showRepainted(ctx, backing, drawn.current);
  }, [posed, selected, grid, editable, hover.layer, litHandle, gestureType, pan, zoom, box, pictures, layerCache, colourCache, backing, pictureHold]);

  /** The pointer in CSS pixels of the canvas box, and the view it meets. */
  const locate = (event: { clientX: number; clientY: number }) => {
    const element = canvas.current!;
    const rect = element.getBoundingClientRect();
    const css = { x: event.clientX - rect.left, y: event.clientY - rect.top };
    const dpr = dprNow();
    const current = latest.current;
    const view: View = viewOf(element.width, element.height, current.pan, current.zoom, dpr);
    return { css, device: { x: css.x * dpr, y: css.y * dpr }, view };
  };

  const activeHandles = () => {
    const { selected: layer, editable: canEdit } = latest.current;
    return handlesActive(layer, canEdit) ? layerHandles(layer) : [];
  };

  const pickAt = (device: Point, view: View) =>
    pickLayerAt(latest.current.posed, device.x, device.y, view.z, view.cx, view.cy);

  const startGesture = (next: Gesture | null) => {
    gesture.current = next;
    setGestureType(next?.type ?? null);
  };

  /** Announces the gesture's first actual change, then applies it. */
  const change = (current: Extract<Gesture, { begun: boolean }>, patch: LayerPatch) => {
    if (!current.begun) {
      current.begun = true;
      latest.current.onBegin();
    }
    latest.current.onChange(patch);
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const element = event.currentTarget;
    element.setPointerCapture?.(event.pointerId);
    element.focus({ preventScroll: true });
    const { css, device, view } = locate(event);
    const current = latest.current;
    const startPan = () => startGesture({ type: "pan", start: css, pan: current.pan });
    if (event.button === 1 || event.button === 2 || event.altKey || !current.editable) return startPan();
    if (event.button !== 0) return;
    const layer = current.selected;
    const handle = layer ? handleAt(layer, activeHandles(), device, view) : undefined;
    if (handle) return startGesture({ type: "handle", handle, begun: false });
    const index = pickAt(device, view);
    const hit = index >= 0 ? current.posed[index] : undefined;
    if (hit && hit.id !== layer?.id) current.onSelect(hit.id);
    // A press on empty canvas moves the selected layer only where it is drawn.
    const moved = hit ?? (layer && !layer.locked && layer.visible ? layer : undefined);
    if (!moved) return startPan();
    startGesture({ type: "move", start: css, from: { x: moved.x, y: moved.y }, begun: false });
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const { css, device, view } = locate(event);
    const current = latest.current;
    const active = gesture.current;
    if (!active) {
      const layer = current.selected;
      const handle = layer ? handleAt(layer, activeHandles(), device, view) : undefined;
      if (handle) {
        if (hover.handle !== handle.id || hover.layer !== undefined) setHover({ handle: handle.id });
        return;
      }
      const index = pickAt(device, view);
      const id = index >= 0 ? current.posed[index]!.id : undefined;
      if (hover.handle !== undefined || hover.layer !== id) setHover({ layer: id });
      return;
    }
    if (active.type === "pan") {
      current.onPan({ x: active.pan.x + css.x - active.start.x, y: active.pan.y + css.y - active.start.y });
      return;
    }
    const layer = current.selected;
    if (!layer) return;
    if (active.type === "move") {
      const travel = { x: css.x - active.start.x, y: css.y - active.start.y };
      const to = movedPosition(active.from, travel, current.zoom, event.shiftKey);
      if (to.x !== layer.x || to.y !== layer.y) change(active, { x: to.x, y: to.y });
      setTip({ x: css.x + TIP_RIGHT_PX, y: css.y + MOVE_TIP_BELOW_PX, text: `X ${to.x}  Y ${to.y}` });
      return;
    }
    const patch = active.handle.drag(layer, dragInput(layer, active.handle, device, view, event.shiftKey));
    if (patchChanges(layer, patch)) change(active, patch);
    setTip({
      x: css.x + TIP_RIGHT_PX,
      y: css.y - HANDLE_TIP_ABOVE_PX,
      text: active.handle.label({ ...layer, ...patch }),
    });
  };

  const endGesture = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
    startGesture(null);
    setTip(null);
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLCanvasElement>) => {
    const { editable: canEdit, selected: layer, onBegin, onChange } = latest.current;
    if (!canEdit || !layer || layer.locked) return;
    const to = nudgedPosition(layer, event.key, event.shiftKey);
    if (!to) return;
    event.preventDefault();
    if (to.x === layer.x && to.y === layer.y) return;
    onBegin();
    onChange({ x: to.x, y: to.y });
  };

  const cursor =
    gestureType === "pan"
      ? "grabbing"
      : gestureType === "handle" || hover.handle
        ? "grab"
        : gestureType === null && hover.layer
          ? "pointer"
          : "move";

  return (
    <div ref={wrapper} className={classes("canvas-editor", className)}>
      <canvas
        ref={canvas}
        className="canvas-editor-canvas"
        tabIndex={0}
        aria-label="Crosshair canvas"
        style={{ cursor }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endGesture}
        onPointerCancel={endGesture}
        onPointerLeave={() => {
          if (!gesture.current && (hover.handle || hover.layer)) setHover({});
        }}
        onContextMenu={(event) => event.preventDefault()}
        onKeyDown={onKeyDown}
      />
      {tip && (
        <div className="canvas-editor-tip" style={{ left: tip.x, top: tip.y }}>
          {tip.text}
        </div>
      )}
    </div>
  );
}
