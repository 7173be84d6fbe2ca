import { Contrast, Eye, EyeOff, Undo2 } from "lucide-react";
import { isDesktop } from "../../model/bridge";
import { LAYER_KINDS, type CrosshairLayer, type LayerKind, type LayerOutline, type LayerPaint } from "../../model/crosshair";
import { KIND_LABELS, rayName } from "../../model/labels";
import {
  ColorField,
  IconButton,
  PanelSection,
  PillToggle,
  ScrubField,
  SegmentedControl,
  SelectMenu,
  TextButton,
  ToggleSwitch,
  classes,
} from "../../ui";
import type { LayerPatch } from "./handles";
import {
  contrastOutlineColor,
  geometryFields,
  listedRays,
  rayOverridePatch,
  shapeFields,
  shapeToggle,
  type ParamField,
} from "./layerProps";
import { PicturePanel } from "./PicturePanel";
import "./layerProps.css";

export interface LayerPropsPanelProps {
  /** The selected layer. */
  readonly layer: CrosshairLayer;
  /** Called at the start of every change gesture, before its first patch (an undo step). */
  readonly begin: () => void;
  /**
   * Fields to merge into the selected layer. `rayOverrides: undefined` removes the
   * overrides altogether.
   */
  readonly patch: (patch: LayerPatch) => void;
  /** Ask the page to choose a picture for this layer. */
  readonly onPicture: () => void;
  /** Ask the page to change the layer's kind. */
  readonly onShape: (kind: LayerKind) => void;
}

const KIND_OPTIONS = LAYER_KINDS.map((kind) => ({
  value: kind,
  label: KIND_LABELS[kind],
  disabled: kind === "image" && !isDesktop,
}));

const DIRECTION_OPTIONS = [
  { value: "in" as const, label: "Point inward" },
  { value: "out" as const, label: "Point outward" },
];

const PERCENT = { min: 0, max: 1, step: 0.01, unit: "%", display: 100, def: 1 } as const;
const BLUR = { min: 0, max: 12, step: 0.5, unit: "px", def: 0 } as const;
const POSITION = { min: -120, max: 120, step: 1, unit: "px", def: 0 } as const;
const RAINBOW_CYCLE = { min: 0.5, max: 20, step: 0.5, unit: "s", def: 3 } as const;
const OUTLINE_WIDTH = { min: 0.5, max: 8, step: 0.5, unit: "px", def: 1 } as const;
const LAYER_SCALE = { min: 0.1, max: 4, step: 0.05, unit: "×", def: 1 } as const;

/**
 * Every property of the selected layer in collapsible sections. It edits nothing itself:
 * each change goes to the page as a patch, announced first with `begin`.
 */
export function LayerPropsPanel({ layer, begin, patch, onPicture, onShape }: LayerPropsPanelProps) {
  const picture = layer.kind === "image";
  /** A discrete control: one gesture, one patch. */
  const set = (change: LayerPatch) => {
    begin();
    patch(change);
  };
  const setFill = (change: Partial<LayerPaint>) => patch({ fill: { ...layer.fill, ...change } });
  const setOutline = (change: Partial<LayerOutline>) => patch({ outline: { ...layer.outline, ...change } });
  const number = (field: ParamField) => (
    <ScrubField
      key={field.param}
      label={field.label}
      value={layer[field.param]}
      min={field.range[0]}
      max={field.range[1]}
      step={field.range[2]}
      unit={field.unit}
      def={field.reset}
      onBegin={begin}
      onChange={(value) => patch({ [field.param]: value })}
    />
  );

  const shapeNumbers = shapeFields(layer.kind);
  const toggle = shapeToggle(layer.kind);
  const geometry = geometryFields(layer.kind);
  const rays = listedRays(layer);
  const outline = layer.outline;

  return (
    <div className="layer-props">
      <PanelSection id="shape" title="Shape" look="props">
        <div className="props-fields">
          <SelectMenu label="Shape" value={layer.kind} options={KIND_OPTIONS} onChange={onShape} width="100%" />
          {(shapeNumbers.length > 0 || toggle) && (
            <div className="props-row">
              {shapeNumbers.map(number)}
              {toggle && (
                <PillToggle
                  on={layer[toggle.field]}
                  title={"title" in toggle ? toggle.title : undefined}
                  onChange={(on) => set({ [toggle.field]: on })}
                >
                  {toggle.label}
                </PillToggle>
              )}
            </div>
          )}
          {(layer.kind === "arrows" || layer.kind === "chevrons") && (
            <SegmentedControl
              label="Direction"
              value={layer.direction}
              options={DIRECTION_OPTIONS}
              onChange={(direction) => set({ direction })}
            />
          )}
          {picture && <PicturePanel layer={layer} begin={begin} patch={patch} onPicture={onPicture} />}
        </div>
      </PanelSection>

      {geometry.length > 0 && (
        <PanelSection id="geometry" title="Geometry" look="props">
          <div className="props-fields">{geometry.map(number)}</div>
        </PanelSection>
      )}

      {rays > 0 && (
        <PanelSection
          id="rays"
          title="Each ray"
          look="props"
          defaultOpen={false}
          extra={
            layer.rayOverrides !== undefined &&
            Object.keys(layer.rayOverrides).length > 0 && (
              <TextButton onClick={() => set({ rayOverrides: undefined })}>Make even</TextButton>
            )
          }
        >
          <div className="props-fields">
            {Array.from({ length: rays }, (_, index) => {
              const override = layer.rayOverrides?.[String(index)];
              const hidden = override?.hidden === true;
              const name = rayName(index, rays, layer.rotation);
              return (
                <div key={index} className={classes("ray-row", hidden && "hidden")}>
                  <span className="ray-name">{name}</span>
                  <ScrubField
                    label="Extra"
                    hint="Extra length for this ray only"
                    value={override?.extra ?? 0}
                    min={-Math.max(0, layer.length)}
                    max={60}
                    step={1}
                    unit="px"
                    def={0}
                    onBegin={begin}
                    onChange={(extra) => patch(rayOverridePatch(layer, index, { extra }))}
                  />
                  <ColorField
                    compact
                    label={`${name} color`}
                    value={override?.color ?? layer.fill.color}
                    onBegin={begin}
                    onChange={(color) => patch(rayOverridePatch(layer, index, { color }))}
                  />
                  <span className="ray-tools">
                    {override?.color !== undefined && (
                      <IconButton
                        tiny
                        icon={Undo2}
                        title="Back to the layer color"
                        onClick={() => set(rayOverridePatch(layer, index, { color: undefined }))}
                      />
                    )}
                    <IconButton
                      tiny
                      icon={hidden ? EyeOff : Eye}
                      title={hidden ? "Show this ray" : "Hide this ray"}
                      on={hidden}
                      onClick={() => set(rayOverridePatch(layer, index, { hidden: hidden ? undefined : true }))}
                    />
                  </span>
                </div>
              );
            })}
            <p className="hint">Longer or shorter rays, a color per ray, or hide one.</p>
          </div>
        </PanelSection>
      )}

      <PanelSection id="fill" title="Fill" look="props">
        <div className="props-fields">
          <ColorField label="Fill color" value={layer.fill.color} onBegin={begin} onChange={(color) => setFill({ color })} />
          <ScrubField label="Opacity" value={layer.fill.opacity} {...PERCENT} onBegin={begin} onChange={(opacity) => setFill({ opacity })} />
          <ScrubField
            label="Glow"
            hint="Soft blur around the fill"
            value={layer.fill.blur}
            {...BLUR}
            onBegin={begin}
            onChange={(blur) => setFill({ blur })}
          />
          {!picture && (
            <PillToggle
              on={layer.rainbow > 0}
              title="Cycle the fill color through the rainbow"
              onChange={(on) => set({ rainbow: on ? 3 : 0 })}
            >
              Rainbow
            </PillToggle>
          )}
          {!picture && layer.rainbow > 0 && (
            <ScrubField
              label="Cycle"
              hint="Seconds for one trip around the color wheel"
              value={layer.rainbow}
              {...RAINBOW_CYCLE}
              onBegin={begin}
              onChange={(rainbow) => patch({ rainbow })}
            />
          )}
        </div>
      </PanelSection>

      {!picture && (
        <PanelSection
          id="outline"
          title="Outline"
          look="props"
          extra={
            <span className="props-head-tools">
              {outline.enabled && (
                <IconButton
                  tiny
                  icon={Contrast}
                  title="Black or white, whichever stands out more against the fill"
                  onClick={() => set({ outline: { ...outline, color: contrastOutlineColor(layer.fill.color) } })}
                />
              )}
              <ToggleSwitch
                label="Outline"
                checked={outline.enabled}
                onChange={(enabled) => set({ outline: { ...outline, enabled } })}
              />
            </span>
          }
        >
          <div className="props-fields">
            {outline.enabled ? (
              <>
                <ColorField
                  label="Outline color"
                  value={outline.color}
                  onBegin={begin}
                  onChange={(color) => setOutline({ color })}
                />
                <ScrubField label="Opacity" value={outline.opacity} {...PERCENT} onBegin={begin} onChange={(opacity) => setOutline({ opacity })} />
                <ScrubField label="Width" value={outline.thickness} {...OUTLINE_WIDTH} onBegin={begin} onChange={(thickness) => setOutline({ thickness })} />
                <ScrubField label="Blur" value={outline.blur} {...BLUR} onBegin={begin} onChange={(blur) => setOutline({ blur })} />
              </>
            ) : (
              <p className="hint">A dark edge keeps the crosshair readable on bright and busy scenes.</p>
            )}
          </div>
        </PanelSection>
      )}

      <PanelSection id="transform" title="Position" look="props">
        <div className="props-fields">
          <div className="props-pair">
            <ScrubField label="X" value={layer.x} {...POSITION} onBegin={begin} onChange={(x) => patch({ x })} />
            <ScrubField label="Y" value={layer.y} {...POSITION} onBegin={begin} onChange={(y) => patch({ y })} />
          </div>
          <ScrubField label="Scale" value={layer.scale} {...LAYER_SCALE} onBegin={begin} onChange={(scale) => patch({ scale })} />
          <ScrubField
            label="Layer"
            hint="Opacity of the whole layer, fill and outline"
            value={layer.opacity}
            {...PERCENT}
            onBegin={begin}
            onChange={(opacity) => patch({ opacity })}
          />
        </div>
      </PanelSection>
    </div>
  );
}
