// Every control of the main window in every state, for screenshots, accessibility checks,
// browser tests and the theme-switch benchmark. Served only by the test source server.
import { StrictMode, useState, type ReactNode } from "react";
import "./gallery.css";
import { createRoot } from "react-dom/client";
import {
  Bell,
  Copy,
  Crosshair,
  Keyboard,
  Monitor,
  MoreHorizontal,
  Pencil,
  Plus,
  ShieldCheck,
  Sparkles,
  Trash2,
  Eye,
} from "lucide-react";
import { useStore } from "../model/store";
import { ACCENTS, settingsStore, updateSettings, type Settings } from "../app/settings";
import { SettingsTheme } from "../app/theme";
import {
  BackdropButton,
  Button,
  ColorField,
  ConfirmDialog,
  HotkeyField,
  IconButton,
  Modal,
  PanelSection,
  Pill,
  PillToggle,
  ScrubField,
  SegmentedControl,
  SelectMenu,
  SettingsList,
  SettingsRow,
  showToast,
  Slider,
  TextButton,
  ToastHost,
  TooltipProvider,
  ToggleSwitch,
  useBackdropStyle,
  useContextMenu,
  type MenuEntry,
} from "../ui";

const selectTheme = (settings: Settings) => settings.theme;
const selectAccent = (settings: Settings) => settings.accent;

const MENU: readonly MenuEntry[] = [
  { label: "Edit", icon: Pencil },
  { label: "Duplicate", icon: Copy, hint: "Makes an editable copy" },
  { label: "Share code", disabled: true },
  { separator: true },
  { label: "Delete", icon: Trash2, danger: true },
];

function Section({ title, children }: { readonly title: string; readonly children: ReactNode }) {
  return (
    <section data-gallery={title}>
      <h2 className="section-title">{title}</h2>
      <div className="gallery-row">{children}</div>
    </section>
  );
}

function Labelled({ label, children }: { readonly label: string; readonly children: ReactNode }) {
  return (
    <div className="gallery-cell">
      <div className="hint">{label}</div>
      {children}
    </div>
  );
}

function Numbers() {
  const [opacity, setOpacity] = useState(0.35);
  const [size, setSize] = useState(12);
  const [gap, setGap] = useState(6);
  const [length, setLength] = useState(10);
  const [angle, setAngle] = useState(45);
  return (
    <>
      <Section title="Sliders">
        <Labelled label="Percent">
          <Slider label="Opacity" value={opacity} min={0} max={1} step={0.05} display={100} unit="%" onChange={setOpacity} />
        </Labelled>
        <Labelled label="Pixels">
          <Slider label="Size" value={size} min={1} max={64} unit="px" onChange={setSize} />
        </Labelled>
        <Labelled label="Disabled">
          <Slider label="Blur" value={2} min={0} max={10} unit="px" disabled onChange={() => {}} />
        </Labelled>
      </Section>
      <Section title="Scrub fields">
        <Labelled label="Changed">
          <ScrubField label="Gap" value={gap} min={0} max={250} def={4} unit="px" onChange={setGap} />
        </Labelled>
        <Labelled label="At default">
          <ScrubField label="Length" value={length} min={0} max={250} def={10} unit="px" onChange={setLength} />
        </Labelled>
        <Labelled label="With hint">
          <ScrubField label="Rotation" value={angle} min={-180} max={180} def={0} unit="°" hint="Turns the layer" onChange={setAngle} />
        </Labelled>
      </Section>
    </>
  );
}

function Choices() {
  const [color, setColor] = useState("#38f28b");
  const [outline, setOutline] = useState("#000000");
  const [on, setOn] = useState(true);
  const [off, setOff] = useState(false);
  const [center, setCenter] = useState("screen");
  const [sort, setSort] = useState<string>("name");
  const [mode, setMode] = useState("press");
  const [toggle, setToggle] = useState(118);
  const [move, setMove] = useState(0x30000 + 120);
  const [unset, setUnset] = useState(0);
  const [fire, setFire] = useState(1);
  const [pills, setPills] = useState({ tShape: true, round: false, cellOn: true, cellOff: false });
  return (
    <>
      <Section title="Colors">
        <Labelled label="Field">
          <ColorField value={color} onChange={setColor} label="Fill color" />
        </Labelled>
        <Labelled label="Compact">
          <ColorField value={outline} onChange={setOutline} compact label="Outline color" />
        </Labelled>
      </Section>
      <Section title="Switches">
        <Labelled label="On">
          <ToggleSwitch checked={on} onChange={setOn} label="Show the crosshair" />
        </Labelled>
        <Labelled label="Off">
          <ToggleSwitch checked={off} onChange={setOff} label="Start with Windows" />
        </Labelled>
        <Labelled label="Disabled">
          <ToggleSwitch checked disabled onChange={() => {}} label="Locked on" />
        </Labelled>
        <Labelled label="Disabled off">
          <ToggleSwitch checked={false} disabled onChange={() => {}} label="Locked off" />
        </Labelled>
      </Section>
      <Section title="Selects">
        <Labelled label="Chosen">
          <SelectMenu
            label="Centre"
            value={center}
            onChange={setCenter}
            width={180}
            options={[
              { value: "screen", label: "Screen centre", hint: "The middle of the monitor" },
              { value: "window", label: "Game window", hint: "The middle of the game's window" },
              { value: "mouse", label: "Mouse", disabled: true },
            ]}
          />
        </Labelled>
        <Labelled label="Nothing chosen">
          <SelectMenu label="Sort" value={sort === "none" ? "none" : "x"} onChange={setSort} options={[{ value: "name", label: "Name" }]} />
        </Labelled>
        <Labelled label="Disabled">
          <SelectMenu label="Monitor" value={0} disabled onChange={() => {}} options={[{ value: 0, label: "Screen #1" }]} />
        </Labelled>
      </Section>
      <Section title="Segmented controls">
        <Labelled label="Normal">
          <SegmentedControl
            label="Switch mode"
            value={mode}
            onChange={setMode}
            options={[
              { value: "press", label: "Press" },
              { value: "cycle", label: "Cycle" },
              { value: "hold", label: "Hold", disabled: true },
            ]}
          />
        </Labelled>
        <Labelled label="Disabled">
          <SegmentedControl
            label="Aim mode"
            value="hide"
            disabled
            onChange={() => {}}
            options={[
              { value: "hide", label: "Hide" },
              { value: "switch", label: "Switch" },
            ]}
          />
        </Labelled>
      </Section>
      <Section title="Hotkey fields">
        <Labelled label="Key">
          <HotkeyField label="Show or hide" value={toggle} onChange={setToggle} />
        </Labelled>
        <Labelled label="Combination, modifiers alone allowed">
          <HotkeyField label="Move mode" value={move} onChange={setMove} allowModsOnly />
        </Labelled>
        <Labelled label="Not set, no mouse">
          <HotkeyField label="Arcade" value={unset} onChange={setUnset} allowMouse={false} />
        </Labelled>
        <Labelled label="Mouse button">
          <HotkeyField label="Fire" value={fire} onChange={setFire} />
        </Labelled>
        <Labelled label="Disabled">
          <HotkeyField label="Aim" value={2} disabled onChange={() => {}} />
        </Labelled>
      </Section>
      <Section title="Pills">
        <Pill>Plain pill</Pill>
        <Pill on>Lit pill</Pill>
        <PillToggle on={pills.tShape} title="Leave out the top ray" onChange={(v) => setPills({ ...pills, tShape: v })}>
          T-shape
        </PillToggle>
        <PillToggle on={pills.round} onChange={(v) => setPills({ ...pills, round: v })}>
          Round caps
        </PillToggle>
        <PillToggle on disabled onChange={() => {}}>
          Disabled
        </PillToggle>
        <div className="gallery-cells">
          <PillToggle cell on={pills.cellOn} onChange={(v) => setPills({ ...pills, cellOn: v })}>
            Fire
          </PillToggle>
          <PillToggle cell on={pills.cellOff} onChange={(v) => setPills({ ...pills, cellOff: v })}>
            Aim
          </PillToggle>
        </div>
      </Section>
    </>
  );
}

function Rows() {
  const [tray, setTray] = useState(true);
  return (
    <>
      <h2 className="section-title">Settings rows</h2>
      <SettingsList>
        <SettingsRow icon={Monitor} title="Screen" desc="Where the crosshair shows" tour="screen">
          <SelectMenu label="Screen" value={-1} onChange={() => {}} options={[{ value: -1, label: "Automatic" }]} />
        </SettingsRow>
        <SettingsRow icon={Bell} title="Close to tray" desc="Keep running in the tray when the window closes">
          <ToggleSwitch checked={tray} onChange={setTray} label="Close to tray" />
        </SettingsRow>
        <SettingsRow className="sub" title="Hide from screen capture" desc="A sub-row">
          <ToggleSwitch checked={false} onChange={() => {}} label="Hide from screen capture" />
        </SettingsRow>
        <SettingsRow icon={ShieldCheck} title="Run as administrator" desc="For games that run as administrator">
          <Button small>Restart</Button>
        </SettingsRow>
      </SettingsList>
      <div className="settings-list gallery-empty">
        <div className="empty-state">No programs on the list yet.</div>
      </div>
      <div className="gallery-sections">
        <PanelSection id="gallery.open" title="Shape" extra={<IconButton icon={Plus} title="Add" tiny />}>
          <ScrubField label="Thickness" value={2} min={1} max={20} def={2} unit="px" onChange={() => {}} />
        </PanelSection>
        <PanelSection id="gallery.closed" title="Animation" defaultOpen={false}>
          <p>Hidden</p>
        </PanelSection>
        <PanelSection id="gallery.props" title="Outline" look="props">
          <Slider label="Outline opacity" value={1} min={0} max={1} step={0.01} display={100} unit="%" onChange={() => {}} />
        </PanelSection>
      </div>
    </>
  );
}

function Layers() {
  const [dialog, setDialog] = useState<"none" | "modal" | "confirm">("none");
  const [color, setColor] = useState("#ff3b4a");
  const [pick, setPick] = useState("a");
  const context = useContextMenu();
  return (
    <Section title="Menus, dialogs and toasts">
      <Button icon={MoreHorizontal} onClick={(event) => context.openAt(event.currentTarget, MENU)}>
        Menu
      </Button>
      <div className="gallery-context" onContextMenu={(event) => context.open(event, MENU)}>
        Right-click here
      </div>
      <Button onClick={() => setDialog("modal")}>Dialog</Button>
      <Button variant="danger" onClick={() => setDialog("confirm")}>
        Delete…
      </Button>
      <Button onClick={() => showToast("Crosshair saved", "ok")}>Ok toast</Button>
      <Button onClick={() => showToast("Could not read the file: it is gone", "error")}>Error toast</Button>
      <Button onClick={() => showToast("Tarvex 1.4.0 is available. Install it from Settings → About.")}>Toast</Button>
      {context.menu}
      {dialog === "modal" && (
        <Modal
          eyebrow="New crosshair"
          title="Start from"
          onClose={() => setDialog("none")}
          footer={
            <>
              <Button onClick={() => setDialog("none")}>Cancel</Button>
              <Button variant="primary" onClick={() => setDialog("none")}>
                Create
              </Button>
            </>
          }
        >
          <p className="dim">Choose a template; everything stays editable.</p>
          <div className="gallery-row">
            <SelectMenu
              label="Template"
              value={pick}
              onChange={setPick}
              options={[
                { value: "a", label: "Classic cross" },
                { value: "b", label: "Dot" },
              ]}
            />
            <ColorField value={color} onChange={setColor} label="Dialog color" />
          </div>
        </Modal>
      )}
      {dialog === "confirm" && (
        <ConfirmDialog
          title="Delete this crosshair?"
          body="It will be gone from your library. This can't be undone."
          confirm="Delete"
          danger
          onConfirm={() => showToast("Deleted", "ok")}
          onClose={() => setDialog("none")}
        />
      )}
    </Section>
  );
}

function Preview() {
  const style = useBackdropStyle();
  return (
    <Section title="Preview backdrops">
      <div className="gallery-preview" style={style} data-testid="preview">
        <Crosshair aria-hidden size={40} color="#38f28b" />
        <div className="gallery-preview-tools">
          <BackdropButton />
        </div>
      </div>
      <div className="gallery-card-art">
        <Crosshair aria-hidden size={32} color="#38f28b" />
      </div>
    </Section>
  );
}

function LookPicker() {
  const theme = useStore(settingsStore, selectTheme);
  const accent = useStore(settingsStore, selectAccent);
  return (
    <>
      <SegmentedControl<Settings["theme"]>
        label="Theme"
        value={theme}
        onChange={(next) => updateSettings({ theme: next })}
        options={[
          { value: "dark", label: "Dark" },
          { value: "light", label: "Light" },
        ]}
      />
      <SegmentedControl
        label="Accent"
        value={accent}
        onChange={(next) => updateSettings({ accent: next })}
        options={ACCENTS.map((value) => ({ value, label: value }))}
      />
    </>
  );
}

function Gallery() {
  const [name, setName] = useState("");
  return (
    <main className="page">
      <SettingsTheme />
      <div className="page-column">
        <div className="gallery-head">
          <h1 className="page-title">Controls</h1>
          <LookPicker />
        </div>
        <p className="page-intro">
          <Sparkles aria-hidden size={15} />
          Every control of the main window in every state.
        </p>
        <Section title="Buttons">
          <Button>Default</Button>
          <Button variant="primary">Primary</Button>
          <Button variant="danger">Danger</Button>
          <Button icon={Plus}>With icon</Button>
          <Button small>Small</Button>
          <Button small variant="primary">
            Small primary
          </Button>
          <Button disabled>Disabled</Button>
          <Button variant="primary" disabled>
            Disabled primary
          </Button>
          <IconButton icon={Keyboard} title="Keys" />
          <IconButton icon={Eye} title="Grid" on />
          <IconButton icon={Copy} title="Copy" tiny />
          <IconButton icon={Pencil} title="Rename" solid />
          <IconButton icon={Trash2} title="Delete" disabled />
          <TextButton>Text button</TextButton>
        </Section>
        <Section title="Text">
          <input className="text-input" placeholder="Search crosshairs" aria-label="Search" value={name} onChange={(e) => setName(e.target.value)} />
          <span className="eyebrow">Eyebrow label</span>
          <span className="hint">A hint in text-3</span>
          <span className="readout">128 px · 45°</span>
          <span className="dim">Secondary text</span>
          <kbd className="keycap">Ctrl</kbd>
        </Section>
        <Numbers />
        <Choices />
        <Rows />
        <Layers />
        <Preview />
      </div>
      <ToastHost />
    </main>
  );
}

// Handles for browser tests and the benchmark.
Object.assign(window, { gallery: { updateSettings, settingsStore, showToast } });

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <TooltipProvider>
      <Gallery />
    </TooltipProvider>
  </StrictMode>,
);
