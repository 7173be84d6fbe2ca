import { useState } from "react";
import {
  ChevronDown,
  ChevronUp,
  Crosshair as CrosshairIcon,
  Eye,
  EyeOff,
  MapPin,
  Move,
  Plus,
  ScanEye,
  ShieldCheck,
  Trash2,
  Zap,
} from "lucide-react";
import { newId } from "../../model/bridge";
import type { Crosshair } from "../../model/crosshair";
import { useStore } from "../../model/store";
import { Button, CrosshairThumbnail, HotkeyField, IconButton, SegmentedControl, SelectMenu, SettingsList, SettingsRow } from "../../ui";
import { libraryStore, type LibraryState } from "../../app/library";
import { usePlatformText } from "../../app/platformTexts";
import { settingsStore, updateHotkeys, updateSettings, type Settings, type SwitchBinding } from "../../app/settings";
import { CrosshairPicker } from "./CrosshairPicker";
import {
  addSwitchBinding,
  AIM_MODE_CARDS,
  aimPanels,
  changeSwitchBinding,
  nextPositionDescription,
  removeSwitchBinding,
  type AimPanel,
} from "./hotkeyBindings";
import "./hotkeys.css";

const PRESS_STYLES = [
  { value: false, label: "Hold" },
  { value: true, label: "Toggle" },
] as const;

const SWITCH_MODES = [
  { value: "press", label: "On press", hint: "Switch to the first one" },
  { value: "cycle", label: "Cycle through", hint: "Next one on every press" },
] as const;

const selectSettings = (settings: Settings) => settings;
const selectLibrary = (state: LibraryState) => state;

/** One side of an aim mode card: IDLE or AIM, and what the overlay shows then. */
export function AimStatePreview({
  label,
  panel,
  crosshairs,
}: {
  readonly label: "IDLE" | "AIM";
  readonly panel: AimPanel;
  readonly crosshairs: ReadonlyMap<string, Crosshair>;
}) {
  const crosshair = panel.kind === "crosshair" ? crosshairs.get(panel.id) : undefined;
  return (
    <span className="aim-state">
      <span className="aim-state-label">{label}</span>
      {panel.kind === "hidden" ? (
        <EyeOff aria-label="Hidden" size={18} className="aim-state-hidden" />
      ) : crosshair ? (
        <CrosshairThumbnail layers={crosshair.layers} adjust={crosshair.adjust} maxZoom={2} cacheKey={crosshair.id} />
      ) : (
        <span className="aim-state-empty" aria-label="No crosshair" />
      )}
    </span>
  );
}

/** The global key bindings, the aim mode and the crosshair switching keys. */
export function HotkeysPage() {
  const settings = useStore(settingsStore, selectSettings);
  const library = useStore(libraryStore, selectLibrary);
  const [aimOpen, setAimOpen] = useState(true);
  const hotkeys = settings.hotkeys;
  const crosshairs = new Map(library.crosshairs.map((crosshair) => [crosshair.id, crosshair]));
  const active = library.activeId === null ? undefined : crosshairs.get(library.activeId);
  const lead = usePlatformText("hotkeysLead");
  const aimModeTitle = AIM_MODE_CARDS.find((card) => card.mode === hotkeys.aimMode)?.title;

  const changeSwitches = (change: (switches: readonly SwitchBinding[]) => SwitchBinding[]) =>
    updateSettings((current) => ({ hotkeys: { ...current.hotkeys, switches: change(current.hotkeys.switches) } }));
  const changeSwitch = (id: string, patch: Partial<Omit<SwitchBinding, "id">>) =>
    changeSwitches((switches) => changeSwitchBinding(switches, id, patch));

  return (
    <div className="page hotkeys-page">
      <div className="page-column hotkeys-column">
        <h1 className="page-title">Hotkeys</h1>
        <p className="page-intro">
          <ShieldCheck aria-hidden size={16} />
          {lead}
        </p>

        <h2 className="section-title">Universal</h2>
        <SettingsList className="hotkeys-universal">
          <div data-tour="hotkeys-universal">
            <SettingsRow icon={Eye} title="Show / hide crosshair" desc="Turns the crosshair overlay on and off in every game">
              <HotkeyField
                label="Show / hide crosshair"
                value={hotkeys.toggle}
                onChange={(toggle) => updateHotkeys({ toggle })}
                allowMouse={false}
              />
            </SettingsRow>
            <SettingsRow
              icon={Move}
              title="Move crosshair with arrows"
              desc="Hold this key (or combination, like Alt + Shift) and press the arrow keys to shift the crosshair a pixel at a time; hold an arrow to keep moving. A red frame shows while it's on. Save positions in Settings → Overlay."
            >
              <HotkeyField
                label="Move crosshair with arrows"
                value={hotkeys.moveMode}
                onChange={(moveMode) => updateHotkeys({ moveMode })}
                allowMouse={false}
                allowModsOnly
              />
            </SettingsRow>
            <SettingsRow icon={MapPin} title="Next saved position" desc={nextPositionDescription(settings.positions.length)}>
              <HotkeyField
                label="Next saved position"
                value={hotkeys.nextPosition}
                onChange={(nextPosition) => updateHotkeys({ nextPosition })}
                allowMouse={false}
              />
            </SettingsRow>
            <SettingsRow icon={Zap} title="Fire" desc="Plays animation layers set to Fire">
              <HotkeyField
                label="Fire"
                value={hotkeys.fire}
                onChange={(fire) => updateHotkeys({ fire })}
              />
            </SettingsRow>
          </div>
          <SettingsRow
            icon={ScanEye}
            title="Aim"
            desc="Tells Tarvex when you aim down sights. Drives Aim animation layers and the crosshair while aiming."
          >
            <span className="aim-summary">
              <b>{aimModeTitle}</b> · {hotkeys.aimToggle ? "Toggle" : "Hold"}
            </span>
            <HotkeyField
              label="Aim"
              value={hotkeys.aim}
              onChange={(aim) => updateHotkeys({ aim })}
            />
            <Button small icon={aimOpen ? ChevronUp : ChevronDown} aria-expanded={aimOpen} onClick={() => setAimOpen(!aimOpen)}>
              {aimOpen ? "Collapse" : "Expand"}
            </Button>
          </SettingsRow>
          {aimOpen && (
            <div className="aim-group">
              <SettingsRow className="sub" title="Press style" desc="Use the same aim mode as in your game's settings.">
                <SegmentedControl
                  label="Press style"
                  value={hotkeys.aimToggle}
                  options={PRESS_STYLES}
                  onChange={(aimToggle) => updateHotkeys({ aimToggle })}
                />
              </SettingsRow>
              <div className="aim-modes-row">
                <div className="settings-row-title">Crosshair while aiming</div>
                <div className="settings-row-desc">Applies while you aim, back to normal when you stop.</div>
                <div className="aim-cards" role="radiogroup" aria-label="Crosshair while aiming">
                  {AIM_MODE_CARDS.map((card) => {
                    const panels = aimPanels(card.mode, library.activeId, hotkeys.aimSwitchTo, (id) => crosshairs.has(id));
                    const chosen = card.mode === hotkeys.aimMode;
                    return (
                      <button
                        key={card.mode}
                        type="button"
                        role="radio"
                        aria-checked={chosen}
                        className={chosen ? "aim-card chosen" : "aim-card"}
                        onClick={() => updateHotkeys({ aimMode: card.mode })}
                      >
                        <span className="aim-card-panels">
                          <AimStatePreview label="IDLE" panel={panels.idle} crosshairs={crosshairs} />
                          <span className="aim-card-arrow" aria-hidden>
                            ›
                          </span>
                          <AimStatePreview label="AIM" panel={panels.aim} crosshairs={crosshairs} />
                        </span>
                        <span className="aim-card-title">
                          <span className="radio-mark" aria-hidden />
                          {card.title}
                        </span>
                        <span className="aim-card-desc">{card.description}</span>
                      </button>
                    );
                  })}
                </div>
              </div>
              {hotkeys.aimMode === "switch" && (
                <SettingsRow className="sub" title="While aiming show">
                  <CrosshairPicker
                    single
                    label="While aiming show"
                    selected={hotkeys.aimSwitchTo === null ? [] : [hotkeys.aimSwitchTo]}
                    onChange={(ids) => updateHotkeys({ aimSwitchTo: ids[0] ?? null })}
                  />
                </SettingsRow>
              )}
            </div>
          )}
        </SettingsList>

        <h2 className="section-title">Crosshair switching</h2>
        <SettingsList>
          <div className="active-now-row">
            <span className="active-now-thumb">
              {active ? (
                <CrosshairThumbnail layers={active.layers} adjust={active.adjust} maxZoom={2} cacheKey={active.id} />
              ) : (
                <CrosshairIcon aria-hidden size={20} />
              )}
            </span>
            <span className="active-now-text">
              <span className="active-now-live">
                <span className="live-dot" aria-hidden />
                Active now
              </span>
              <span className="active-now-name">{active ? active.name : "No crosshair"}</span>
            </span>
            <span className="active-now-note">Switched by the keys below</span>
          </div>
          {hotkeys.switches.map((binding, index) => (
            <div key={binding.id} className="switch-row">
              <CrosshairPicker
                label={`Crosshairs of switch ${index + 1}`}
                selected={binding.crosshairs}
                onChange={(ids) => changeSwitch(binding.id, { crosshairs: ids })}
              />
              <HotkeyField
                label={`Key of switch ${index + 1}`}
                value={binding.vk}
                onChange={(vk) => changeSwitch(binding.id, { vk })}
              />
              <SelectMenu
                label={`Mode of switch ${index + 1}`}
                width={150}
                value={binding.mode}
                options={SWITCH_MODES}
                onChange={(mode) => changeSwitch(binding.id, { mode })}
              />
              <IconButton
                icon={Trash2}
                title="Remove binding"
                onClick={() => changeSwitches((switches) => removeSwitchBinding(switches, binding.id))}
              />
            </div>
          ))}
          <div className="switch-add-row">
            <Button small icon={Plus} onClick={() => changeSwitches((switches) => addSwitchBinding(switches, newId()))}>
              Add binding
            </Button>
          </div>
        </SettingsList>
      </div>
    </div>
  );
}
