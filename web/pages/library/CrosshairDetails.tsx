import { memo, useMemo } from "react";
import { Gamepad2, Pencil, Share2 } from "lucide-react";
import { libraryActions } from "../../app/library";
import { settingsStore, updateSettings, type Settings } from "../../app/settings";
import { isDesktop } from "../../model/bridge";
import { DEFAULT_ADJUST, type Crosshair, type CrosshairAdjust } from "../../model/crosshair";
import { useStore } from "../../model/store";
import {
  BackdropButton,
  Button,
  classes,
  ColorField,
  LivePreview,
  SelectMenu,
  showToast,
  Slider,
  TextButton,
  ToggleSwitch,
  Tooltip,
  useBackdropStyle,
} from "../../ui";
import { RunningAppsPopover } from "../apps/RunningAppsPopover";
import { useAddApp } from "../apps/useAddApp";
import {
  adjustChanged,
  animationText,
  assignProgram,
  categoryChoices,
  modifiedText,
  programsUsing,
  sizeText,
  refusedPictureText,
  sourceLabel,
  switchesInText,
  unassignCrosshair,
} from "./libraryView";

export interface CrosshairDetailsProps {
  /** The active crosshair. */
  readonly c: Crosshair;
  /** The names of the page's category list. */
  readonly categories: readonly string[];
  readonly onEdit: () => void;
  readonly onShare: () => void;
  readonly onDelete: () => void;
  readonly onExport: () => void;
}

const selectOverlayEnabled = (settings: Settings) => settings.overlayEnabled;
const selectAppCrosshairs = (settings: Settings) => settings.appCrosshairs;

/** The side panel: the active crosshair's preview, quick settings, information and actions. */
export const CrosshairDetails = memo(function CrosshairDetails({
  c,
  categories,
  onEdit,
  onShare,
  onDelete,
  onExport,
}: CrosshairDetailsProps) {
  const overlayEnabled = useStore(settingsStore, selectOverlayEnabled);
  const appCrosshairs = useStore(settingsStore, selectAppCrosshairs);
  const backdrop = useBackdropStyle();
  const programs = useMemo(() => programsUsing(appCrosshairs, c.id), [appCrosshairs, c.id]);
  const refused = refusedPictureText(c);
  const choices = useMemo(
    () => categoryChoices(categories, c.category).map((name) => ({ value: name, label: name })),
    [categories, c.category],
  );
  const games = useAddApp((exe) => {
    updateSettings((settings) => ({ appCrosshairs: assignProgram(settings.appCrosshairs, exe, c.id) }));
    showToast(`${c.name} now shows whenever ${exe} is in front.`, "ok");
  });

  const adjust = (change: Partial<CrosshairAdjust>) =>
    libraryActions.update(c.id, (crosshair) => ({ ...crosshair, adjust: { ...crosshair.adjust, ...change } }));

  return (
    <aside className="details" aria-label="Crosshair details">
      <div className="details-preview" style={backdrop} data-tour="preview">
        <LivePreview crosshair={c} />
        <BackdropButton className="icon-button solid details-backdrop" />
      </div>

      <div className="details-title">
        <Tooltip text={c.name}>
          <h2>{c.name}</h2>
        </Tooltip>
        <div className="details-status" data-tour="overlay-toggle">
          <span className={classes("details-dot", overlayEnabled && "on")} aria-hidden />
          <span>{overlayEnabled ? "Active crosshair" : "Active, overlay off"}</span>
          <ToggleSwitch
            label="Show the crosshair"
            checked={overlayEnabled}
            onChange={(on) => updateSettings({ overlayEnabled: on })}
          />
        </div>
      </div>

      <div className="details-actions" data-tour="edit">
        <Button variant="primary" icon={Pencil} onClick={onEdit}>
          Edit
        </Button>
        <Button icon={Share2} onClick={onShare}>
          Share
        </Button>
      </div>

      <section className="details-section" data-tour="quick">
        <h3 className="details-heading">Quick settings</h3>
        <div className="quick-grid">
          <span>Scale</span>
          <Slider label="Scale" value={c.adjust.scale} min={0.25} max={4} step={0.05} display={100} unit="%" onChange={(scale) => adjust({ scale })} />
          <span>Opacity</span>
          <Slider label="Opacity" value={c.adjust.opacity} min={0} max={1} step={0.01} display={100} unit="%" onChange={(opacity) => adjust({ opacity })} />
          <span>Color mask</span>
          <ColorField label="Color mask" value={c.adjust.tint} onChange={(tint) => adjust({ tint })} />
          <span>Offset X</span>
          <Slider label="Offset X" value={c.adjust.offsetX} min={-200} max={200} step={1} unit="px" onChange={(offsetX) => adjust({ offsetX })} />
          <span>Offset Y</span>
          <Slider label="Offset Y" value={c.adjust.offsetY} min={-200} max={200} step={1} unit="px" onChange={(offsetY) => adjust({ offsetY })} />
          <Tooltip text="Odd-width lines can't sit exactly on the center pixel: this moves them to the other side of it">
            <span>Half-pixel offset</span>
          </Tooltip>
          <ToggleSwitch label="Half-pixel offset" checked={c.adjust.halfPixel} onChange={(halfPixel) => adjust({ halfPixel })} />
        </div>
        {adjustChanged(c.adjust) && (
          <TextButton onClick={() => adjust({ ...DEFAULT_ADJUST })}>Reset quick settings</TextButton>
        )}
      </section>

      <section className="details-section">
        <h3 className="details-heading">Information</h3>
        <dl className="details-info">
          <dt>Author</dt>
          <dd>{c.author}</dd>
          <dt>Category</dt>
          <dd>
            <SelectMenu
              label="Category"
              value={c.category}
              options={choices}
              onChange={(category) => libraryActions.update(c.id, (crosshair) => ({ ...crosshair, category }))}
            />
          </dd>
          <dt>Size</dt>
          <dd>{sizeText(c)}</dd>
          <dt>Animation</dt>
          <dd>{animationText(c.layers)}</dd>
          {refused && (
            <>
              <dt>Picture</dt>
              <dd className="details-refused">Not shown. {refused}</dd>
            </>
          )}
          {programs.length > 0 && (
            <>
              <dt>Used in</dt>
              <dd>{programs.join(", ")}</dd>
            </>
          )}
          <dt>Source</dt>
          <dd>{sourceLabel(c.source)}</dd>
          <dt>Modified</dt>
          <dd>{modifiedText(c.modified)}</dd>
        </dl>
      </section>

      <section className="details-section">
        <Button ref={games.anchor} icon={Gamepad2} onClick={() => games.setPopoverOpen(!games.popoverOpen)}>
          Use for a game…
        </Button>
        {games.popoverOpen && (
          <RunningAppsPopover anchor={games.anchor.current} onAdd={games.add} onClose={() => games.setPopoverOpen(false)} />
        )}
        {programs.length > 0 && (
          <p className="details-games hint">
            {switchesInText(programs)}{" "}
            <TextButton
              onClick={() => updateSettings((settings) => ({ appCrosshairs: unassignCrosshair(settings.appCrosshairs, c.id) }))}
            >
              Stop
            </TextButton>
          </p>
        )}
      </section>

      <div className="details-foot">
        <TextButton disabled={!isDesktop} onClick={onExport}>
          Export
        </TextButton>
        <TextButton className="danger" onClick={onDelete}>
          Delete
        </TextButton>
      </div>
    </aside>
  );
});
