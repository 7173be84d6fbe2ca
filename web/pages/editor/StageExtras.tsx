import { useRef, useState, type DragEvent, type ReactNode } from "react";
import type { Crosshair, CrosshairLayer } from "../../model/crosshair";
import { LivePreview, Tooltip, classes, type PreviewInput } from "../../ui";
import "./editor.css";

export interface MiniMapProps {
  /** The crosshair whose adjustments apply. */
  readonly crosshair?: Crosshair;
  /** The layers as the stage shows them (a solo layer alone); the crosshair's unless stated. */
  readonly layers?: readonly CrosshairLayer[];
  /** The trigger held while a test runs, as in the other actual-size views. */
  readonly input?: PreviewInput;
  readonly className?: string;
}

/** The stage's corner view of the crosshair at actual size, as the game shows it. */
export function MiniMap({ crosshair, layers, input, className }: MiniMapProps) {
  return (
    <Tooltip text="Actual size, as in game">
      <div className={classes("stage-minimap", className)}>
        <LivePreview crosshair={crosshair} layers={layers} input={input} pixelPerfect />
        <span className="stage-minimap-caption">1:1</span>
      </div>
    </Tooltip>
  );
}

function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

/**
 * Files dragged over an element: `dragging` while they are over it (entering and leaving
 * its children does not count as leaving it), and `onFiles` with the dropped files.
 * Spread `handlers` on the element that accepts them.
 */
export function useFileDrop(onFiles: (files: readonly File[]) => void) {
  const [dragging, setDragging] = useState(false);
  // Enter and leave fire for every child crossed; the count says whether the pointer is still inside.
  const depth = useRef(0);
  const handlers = {
    onDragEnter(event: DragEvent) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth.current++;
      setDragging(true);
    },
    onDragOver(event: DragEvent) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    },
    onDragLeave(event: DragEvent) {
      if (!carriesFiles(event)) return;
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setDragging(false);
    },
    onDrop(event: DragEvent) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth.current = 0;
      setDragging(false);
      onFiles(Array.from(event.dataTransfer.files));
    },
  };
  return { dragging, handlers };
}

/** The dashed accent frame with its hint that shows while files are dragged over the stage. */
export function DropFrame({ children = "Drop to add the picture as a layer" }: { readonly children?: ReactNode }) {
  return (
    <div className="stage-drop-frame" aria-live="polite">
      <span>{children}</span>
    </div>
  );
}
