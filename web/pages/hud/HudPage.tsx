import { ArrowDown, ArrowLeft, ArrowRight, ArrowUp, Plus, Trash2 } from "lucide-react";
import { applyHudAction, hudText, MAX_HUD_ITEMS, HUD_KINDS, type HudItem } from "../../model/hud";
import { useStore } from "../../model/store";
import { Button, ColorField, HotkeyField, IconButton, PillToggle, ScrubField, SegmentedControl, ToggleSwitch } from "../../ui";
import { settingsStore, updateSettings, type Settings } from "../../app/settings";
import { HudPreview } from "./HudPreview";
import {
  addHudItem,
  changeHudItem,
  defaultHudSize,
  HUD_KIND_ICONS,
  HUD_KIND_LABELS,
  LABEL_PLACEHOLDERS,
  removeHudItem,
  SIDE_OPTIONS,
} from "./hudItems";
import "./hud.css";

const selectHud = (settings: Settings) => settings.hud;

const TEXT_LIMIT = 40;

function changeItems(change: (items: readonly HudItem[]) => HudItem[]): void {
  updateSettings((current) => ({ hud: change(current.hud) }));
}

function KeyCell({ label, value, onChange }: { readonly label: string; readonly value: number; readonly onChange: (vk: number) => void }) {
  return (
    <label className="hud-cell">
      <span className="hud-cell-label">{label}</span>
      <HotkeyField label={label} value={value} onChange={onChange} />
    </label>
  );
}

function HudCard({ item }: { readonly item: HudItem }) {
  const Icon = HUD_KIND_ICONS[item.kind];
  const change = (patch: Partial<Omit<HudItem, "id">>) => changeItems((items) => changeHudItem(items, item.id, patch));
  const kindLabel = HUD_KIND_LABELS[item.kind];
  const shown = hudText(item);
  return (
    <section className={item.enabled ? "hud-card" : "hud-card disabled"} aria-label={`${kindLabel}: ${shown || "—"}`}>
      <header className="hud-card-head">
        <Icon aria-hidden size={16} />
        <span className="hud-card-kind">{kindLabel}</span>
        <span className="hud-card-text">{shown || "—"}</span>
        <label className="hud-show">
          <ToggleSwitch label={`Show ${kindLabel}`} checked={item.enabled} onChange={(enabled) => change({ enabled })} />
          Show
        </label>
        <IconButton icon={Trash2} title="Remove" onClick={() => changeItems((items) => removeHudItem(items, item.id))} />
      </header>
      <div className="hud-grid">
        <label className="hud-cell wide">
          <span className="hud-cell-label">{item.kind === "text" ? "Text" : "Label (optional)"}</span>
          <input
            className="text-input"
            value={item.label}
            maxLength={TEXT_LIMIT}
            placeholder={LABEL_PLACEHOLDERS[item.kind]}
            onChange={(event) => change({ label: event.target.value })}
          />
        </label>
        <div className="hud-cell wide">
          <span className="hud-cell-label">Position</span>
          <SegmentedControl label="Position" value={item.side} options={SIDE_OPTIONS} onChange={(side) => change({ side })} />
        </div>
        <ScrubField label="Distance" unit="px" min={0} max={200} step={1} def={26} value={item.distance} onChange={(distance) => change({ distance })} />
        <ScrubField label="Size" unit="px" min={8} max={48} step={1} def={defaultHudSize(item.kind)} value={item.size} onChange={(size) => change({ size })} />
        <div className="hud-cell">
          <span className="hud-cell-label">Color</span>
          <ColorField label="Color" value={item.color} onChange={(color) => change({ color })} />
        </div>
        <ScrubField label="Opacity" unit="%" display={100} min={0.1} max={1} step={0.05} def={0.95} value={item.opacity} onChange={(opacity) => change({ opacity })} />
        <PillToggle cell on={item.outline} onChange={(outline) => change({ outline })}>
          Outline
        </PillToggle>
        <PillToggle cell on={item.bold} onChange={(bold) => change({ bold })}>
          Bold
        </PillToggle>
        {item.kind === "counter" && (
          <>
            <ScrubField label="Count" min={0} max={99999} step={1} def={0} value={item.value} onChange={(value) => change({ value })} />
            <span className="hud-cell" />
            <KeyCell label="+1 key" value={item.incKey} onChange={(incKey) => change({ incKey })} />
            <KeyCell label="−1 key" value={item.decKey} onChange={(decKey) => change({ decKey })} />
            <KeyCell label="Reset key" value={item.resetKey} onChange={(resetKey) => change({ resetKey })} />
          </>
        )}
        {item.kind === "timer" && (
          <>
            <KeyCell label="Start / stop key" value={item.toggleKey} onChange={(toggleKey) => change({ toggleKey })} />
            <KeyCell label="Reset key" value={item.resetKey} onChange={(resetKey) => change({ resetKey })} />
            <div className="hud-cell hud-timer-buttons">
              <Button small onClick={() => changeItems((items) => items.map((other) => (other.id === item.id ? applyHudAction(other, "toggle") : other)))}>
                {item.running ? "Stop" : "Start"}
              </Button>
              <Button small onClick={() => changeItems((items) => items.map((other) => (other.id === item.id ? applyHudAction(other, "reset") : other)))}>
                Reset
              </Button>
            </div>
          </>
        )}
        {item.kind === "clock" && (
          <PillToggle cell on={item.hour12} onChange={(hour12) => change({ hour12 })}>
            12-hour clock
          </PillToggle>
        )}
      </div>
    </section>
  );
}

/** Text, counters, timers and the time beside the crosshair. */
export function HudPage() {
  const items = useStore(settingsStore, selectHud);
  const full = items.length >= MAX_HUD_ITEMS;
  return (
    <div className="page hud-page">
      <div className="page-column hud-column">
        <h1 className="page-title">On-screen extras</h1>
        <p className="page-intro plain">
          Text, a kill counter, a timer or the time, right next to your crosshair. Counters count when you press their key
          (Tarvex never reads your game), so put +1 on a key or mouse button you can reach.
        </p>
        <HudPreview items={items} />
        <div className="hud-add">
          {HUD_KINDS.map((kind) => {
            const Icon = HUD_KIND_ICONS[kind];
            return (
              <Button key={kind} icon={Plus} disabled={full} onClick={() => changeItems((list) => addHudItem(list, kind))}>
                <Icon aria-hidden size={15} />
                {HUD_KIND_LABELS[kind]}
              </Button>
            );
          })}
        </div>
        {items.length === 0 ? (
          <p className="empty-state hud-empty">Nothing yet. Add a text, a counter, a timer or a clock above.</p>
        ) : (
          <div className="hud-cards">
            {items.map((item) => (
              <HudCard key={item.id} item={item} />
            ))}
          </div>
        )}
        <p className="hud-note">
          <ArrowUp aria-hidden size={13} />
          <ArrowDown aria-hidden size={13} />
          <ArrowLeft aria-hidden size={13} />
          <ArrowRight aria-hidden size={13} />
          Items on the same side stack outwards in the order listed. Everything stays within 250 px of the crosshair, like
          the crosshair itself.
        </p>
      </div>
    </div>
  );
}
