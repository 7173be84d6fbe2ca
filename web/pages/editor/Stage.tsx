import type { ReactNode } from "react";
import { Grid3x3, LocateFixed, ZoomIn, ZoomOut } from "lucide-react";
import { MAX_OFFSET, type CrosshairLayer } from "../../model/crosshair";
import {
  BackdropButton,
  ColorField,
  IconButton,
  SegmentedControl,
  useBackdropStyle,
  type SegmentOption,
} from "../../ui";
import { classes } from "../../ui/classes";
import { MAX_ZOOM, MIN_ZOOM } from "./canvasView";
import { DropFrame, useFileDrop } from "./StageExtras";
import type { StageView } from "./stageView";

const VIEWS: readonly SegmentOption<StageView>[] = [
  { value: "design", label: "Design" },
  { value: "split", label: "Split" },
  { value: "game", label: "In game" },
];

export interface StageProps {
  readonly view: StageView;
  readonly onView: (view: StageView) => void;
  /** The editing canvas. */
  readonly canvas: ReactNode;
  /** The corner view at actual size, shown with the design view. */
  readonly minimap: ReactNode;
  /** An actual-size view of the crosshair in a box of the given class. */
  readonly actualSize: (className: string) => ReactNode;
  /** How far the visible layers reach (with the crosshair's adjustments). */
  readonly extent: number;
  readonly grid: boolean;
  readonly onGrid: (grid: boolean) => void;
  readonly zoom: number;
  readonly onZoom: (direction: "in" | "out") => void;
  readonly onCenter: () => void;
  /** The selected layer's colours, shown on the Constructor tab. */
  readonly colorLayer: CrosshairLayer | undefined;
  readonly onColorBegin: () => void;
  readonly onFill: (color: string) => void;
  readonly onOutline: (color: string) => void;
  readonly onDropFiles: (files: readonly File[]) => void;
}

const hex = (color: string) => color.replace("#", "").toUpperCase();

/** The middle of the editor: the editing canvas and the actual-size views on the backdrop, with their tools. */
export function Stage(props: StageProps) {
  const { view, canvas, minimap, actualSize, extent, grid, zoom, colorLayer } = props;
  const backdrop = useBackdropStyle();
  const drop = useFileDrop(props.onDropFiles);
  const tools = view !== "game";

  return (
    <div className={classes("editor-stage", `view-${view}`)} data-tour="canvas" style={backdrop} {...drop.handlers}>
      {view !== "game" && <div className="stage-canvas">{canvas}</div>}
      {view === "design" && minimap}
      {view !== "design" && (
        <div className="stage-actual">
          {actualSize("stage-actual-preview")}
          <span className="stage-caption">{view === "split" ? "Actual size" : "Actual size, as in game"}</span>
        </div>
      )}
      <SegmentedControl className="stage-views" label="View" value={view} options={VIEWS} onChange={props.onView} />
      {extent > MAX_OFFSET && (
        <p className="stage-warning">
          Parts further than {MAX_OFFSET} px from the center are cut off in game.
        </p>
      )}
      {tools && (
        <div className="stage-tools stage-tools-left">
          <IconButton solid icon={Grid3x3} title="Pixel grid and helpers" on={grid} onClick={() => props.onGrid(!grid)} />
          <BackdropButton />
        </div>
      )}
      {tools && colorLayer && (
        <div className="stage-tools stage-tools-centre">
          <span className="stage-chip">
            <ColorField compact label="Fill" value={colorLayer.fill.color} onBegin={props.onColorBegin} onChange={props.onFill} />
            <span className="stage-chip-caption">Fill</span>
            <span className="readout">{hex(colorLayer.fill.color)}</span>
          </span>
          <span className="stage-chip">
            <ColorField
              compact
              label="Outline"
              value={colorLayer.outline.color}
              onBegin={props.onColorBegin}
              onChange={props.onOutline}
            />
            <span className="stage-chip-caption">Outline</span>
            <span className="readout">{colorLayer.outline.enabled ? hex(colorLayer.outline.color) : "Off"}</span>
          </span>
        </div>
      )}
      {tools && (
        <div className="stage-tools stage-tools-right">
          <IconButton solid icon={LocateFixed} title="Center the view" onClick={props.onCenter} />
          <IconButton solid icon={ZoomOut} title="Zoom out" disabled={zoom <= MIN_ZOOM} onClick={() => props.onZoom("out")} />
          <span className="readout stage-zoom">{Math.round(zoom * 100)}%</span>
          <IconButton solid icon={ZoomIn} title="Zoom in" disabled={zoom >= MAX_ZOOM} onClick={() => props.onZoom("in")} />
        </div>
      )}
      {drop.dragging && <DropFrame />}
    </div>
  );
}
