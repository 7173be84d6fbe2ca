import type { CrosshairLayer } from "../../model/crosshair";
import { layerParamLabels } from "../../model/labels";

const SHOWN = new Set(["rays", "length", "thickness", "gap", "rotation"]);

function unit(param: string): string {
  if (param === "rays") return "";
  return param === "rotation" ? "°" : "px";
}

const oneDecimal = (value: number) => String(Math.round(value * 10) / 10);

/** The Constructor tab's footer: the selected layer's main sizes and the crosshair's size. */
export function StatusBar({ layer, extent }: { layer: CrosshairLayer | undefined; extent: number }) {
  if (!layer) return <div className="editor-status empty">No layer selected</div>;
  const cells = layerParamLabels(layer.kind).filter(({ param }) => SHOWN.has(param));
  return (
    <div className="editor-status">
      {cells.map(({ param, label }) => (
        <span key={param} className="status-cell">
          <span className="status-label">{label}</span>
          <span className="readout">
            {oneDecimal(layer[param])}
            {unit(param)}
          </span>
        </span>
      ))}
      <span className="status-cell">
        <span className="status-label">Crosshair size</span>
        <span className="readout">{Math.ceil(2 * extent)}px</span>
      </span>
      <span className="status-hint hint">Click a shape to select · Shift snaps · Alt-drag pans</span>
    </div>
  );
}
