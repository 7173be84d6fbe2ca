import { useEffect, useState } from "react";
import {
  Check,
  CircleHelp,
  Filter,
  Info,
  Laptop,
  Library,
  Maximize,
  Monitor,
  MousePointer,
  MousePointerClick,
  Palette,
  Power,
  RefreshCw,
  Shield,
  ShieldCheck,
  X,
  type LucideIcon,
} from "lucide-react";
import { appVersion, invokeDesktop, invokeQuiet, isDesktop, listenApp } from "../../model/bridge";
import { useStore } from "../../model/store";
import {
  Button,
  ConfirmDialog,
  failureMessage,
  IconButton,
  Pill,
  SegmentedControl,
  SelectMenu,
  SettingsList,
  SettingsRow,
  showToast,
  ToggleSwitch,
  Tooltip,
} from "../../ui";
import { libraryActions } from "../../app/library";
import { relaunchAsAdmin, UPDATE_AVAILABLE_EVENT } from "../../app/mainWindowStart";
import type { Page } from "../../app/navigation";
import { flushPendingSaves } from "../../app/publishing";
import { settingsStore, updateSettings, type Settings } from "../../app/settings";
import { usePlatformText } from "../../app/platformTexts";
import { followTrayIcon, trayShownStore } from "../../app/trayIcon";
import { PositionRows } from "../apps/PositionRows";
import { OverlayInfoDialog } from "./OverlayInfoDialog";
import {
  ACCENT_CHOICES,
  appsDescription,
  checkedUpdate,
  closeToTrayRow,
  readMonitors,
  screenOptions,
  updateDescription,
  type Monitor as MonitorEntry,
  type UpdateState,
} from "./settingsText";
import { readStartWithSession, setStartWithSession } from "./startup";
import "./settings.css";

export interface SettingsPageProps {
  readonly onNavigate: (page: Page) => void;
  readonly onShowTour: () => void;
}

const themeOptions = (sameAsSystem: string) =>
  [
    { value: "dark", label: "Dark" },
    { value: "light", label: "Light" },
    { value: "system", label: sameAsSystem },
  ] as const;

const CENTER_OPTIONS = [
  { value: "screen", label: "Screen" },
  { value: "window", label: "Game window" },
] as const;

const selectSettings = (settings: Settings) => settings;

type SwitchField = "fullscreenOnly" | "hideWithCursor" | "hideFromCapture";

/** A row whose switch turns one stored setting on and off. */
function SettingSwitchRow({
  field,
  label,
  ...row
}: {
  readonly field: SwitchField;
  readonly label: string;
  readonly icon: LucideIcon;
  readonly title: string;
  readonly desc: string;
}) {
  const checked = useStore(settingsStore, (settings) => settings[field]);
  return (
    <SettingsRow {...row}>
      <ToggleSwitch label={label} checked={checked} onChange={(on) => updateSettings({ [field]: on })} />
    </SettingsRow>
  );
}

/** Preferences that are not about one crosshair. */
export function SettingsPage({ onNavigate, onShowTour }: SettingsPageProps) {
  const settings = useStore(settingsStore, selectSettings);
  const [monitors, setMonitors] = useState<readonly MonitorEntry[]>([]);
  const [startWithSession, setStartWithSessionShown] = useState<boolean | undefined>(undefined);
  const [elevated, setElevated] = useState(false);
  const [version, setVersion] = useState("");
  const [update, setUpdate] = useState<UpdateState>({ state: "idle" });
  const [infoOpen, setInfoOpen] = useState(false);
  const [restoreOpen, setRestoreOpen] = useState(false);
  const startWithSystem = usePlatformText("startWithSystem");
  const sameAsSystem = usePlatformText("themeSameAsSystem");
  const adminPrompt = usePlatformText("adminPrompt");
  const overlayModeDescription = usePlatformText("overlayModeDescription");
  const hideFromCaptureDescription = usePlatformText("hideFromCaptureDescription");
  const trayShown = useStore(trayShownStore, (shown) => shown);
  const closeToTray = closeToTrayRow(trayShown, settings.closeToTray);

  useEffect(() => {
    let mounted = true;
    const whileShown =
      <T,>(apply: (value: T) => void) =>
      (value: T) => {
        if (mounted) apply(value);
      };
    void invokeQuiet("list_monitors").then(
      whileShown((answer) => {
        if (answer !== undefined) setMonitors(readMonitors(answer));
      }),
    );
    void invokeQuiet("is_elevated").then(whileShown((answer) => setElevated(answer === true)));
    appVersion().then(whileShown(setVersion), () => {});
    void readStartWithSession().then(whileShown(setStartWithSessionShown));
    const stop = listenApp(UPDATE_AVAILABLE_EVENT, (payload) => {
      if (typeof payload === "string") setUpdate({ state: "available", version: payload });
    });
    const stopFollowingTray = followTrayIcon();
    return () => {
      mounted = false;
      stop();
      stopFollowingTray();
    };
  }, []);

  const changeStartWithSession = async (on: boolean) => {
    try {
      setStartWithSessionShown(await setStartWithSession(on));
    } catch (error) {
      showToast(`Couldn't change the startup setting: ${failureMessage(error)}`, "error");
    }
  };

  const changeStartAsAdmin = async (on: boolean) => {
    updateSettings({ startAsAdmin: on });
    if (!isDesktop) return;
    if (on && !elevated) {
      try {
        await relaunchAsAdmin();
      } catch (error) {
        showToast(failureMessage(error), "error");
        updateSettings({ startAsAdmin: false });
      }
    } else if (!on && elevated) {
      showToast("Tarvex runs as administrator until you restart it.");
    }
  };

  const checkForUpdate = async () => {
    setUpdate({ state: "checking" });
    try {
      setUpdate(checkedUpdate(await invokeDesktop("check_update")));
    } catch (error) {
      setUpdate({ state: "error", error: failureMessage(error) });
    }
  };

  const installUpdate = async (version: string) => {
    setUpdate({ state: "installing", version });
    try {
      await flushPendingSaves();
      await invokeDesktop("install_update");
    } catch (error) {
      setUpdate({ state: "error", error: failureMessage(error) });
    }
  };

  const adminText =
    `Only for games that run as administrator themselves, if the crosshair or hotkeys don't work there. ${adminPrompt}`;

  return (
    <div className="page settings-page">
      <div className="page-column">
        <h1 className="page-title">Settings</h1>

        <h2 className="section-title">General</h2>
        <SettingsList>
          <SettingsRow icon={Palette} title="Theme" desc="Application color theme">
            <SelectMenu
              label="Theme"
              width={140}
              value={settings.theme}
              options={themeOptions(sameAsSystem)}
              onChange={(theme) => updateSettings({ theme })}
            />
          </SettingsRow>
          <SettingsRow icon={Palette} title="Accent color" desc="Highlights, buttons and the selected crosshair">
            <div className="accent-dots" role="group" aria-label="Accent color">
              {ACCENT_CHOICES.map((accent) => {
                const chosen = settings.accent === accent.id;
                return (
                  <Tooltip key={accent.id} text={accent.label}>
                    <button
                      type="button"
                      className={chosen ? "accent-dot chosen" : "accent-dot"}
                      style={{ background: accent.color }}
                      aria-label={accent.label}
                      aria-pressed={chosen}
                      onClick={() => updateSettings({ accent: accent.id })}
                    >
                      {chosen && <Check aria-hidden size={14} strokeWidth={3} />}
                    </button>
                  </Tooltip>
                );
              })}
            </div>
          </SettingsRow>
          <SettingsRow icon={CircleHelp} title="Tutorial" desc="Show the beginner tips again">
            <Button onClick={onShowTour}>Show</Button>
          </SettingsRow>
        </SettingsList>

        <h2 className="section-title">Startup</h2>
        <SettingsList>
          <SettingsRow
            icon={Power}
            title={startWithSystem}
            desc="Tarvex starts in the tray when you sign in, with your crosshair ready"
          >
            <ToggleSwitch
              label={startWithSystem}
              checked={startWithSession === true}
              disabled={startWithSession === undefined}
              onChange={(on) => void changeStartWithSession(on)}
            />
          </SettingsRow>
          <SettingsRow icon={Laptop} title="Keep running in the tray when closed" desc={closeToTray.desc}>
            <ToggleSwitch
              label="Keep running in the tray"
              checked={closeToTray.checked}
              disabled={closeToTray.disabled}
              onChange={(on) => updateSettings({ closeToTray: on })}
            />
          </SettingsRow>
        </SettingsList>

        <h2 className="section-title">Overlay</h2>
        <SettingsList>
          <SettingsRow
            icon={ShieldCheck}
            title="Overlay mode"
            desc={overlayModeDescription}
          >
            <IconButton icon={Info} title="How the overlay works" onClick={() => setInfoOpen(true)} />
            <Pill>Simple overlay</Pill>
          </SettingsRow>
          <SettingsRow icon={Monitor} title="Screen" desc="Which screen the crosshair is on">
            <SelectMenu
              label="Screen"
              width={170}
              value={settings.monitor}
              options={screenOptions(monitors, settings.monitor)}
              onChange={(monitor) => updateSettings({ monitor })}
            />
          </SettingsRow>
          <SettingsRow
            icon={MousePointerClick}
            title="Center on"
            desc="The center of the screen, or of the game's window (for windowed games)"
          >
            <SegmentedControl
              label="Center on"
              value={settings.center}
              options={CENTER_OPTIONS}
              onChange={(center) => updateSettings({ center })}
            />
          </SettingsRow>
          <PositionRows />
          <SettingsRow
            icon={Shield}
            title="Start as administrator"
            desc={elevated ? `${adminText} Running as administrator now.` : adminText}
          >
            <ToggleSwitch
              label="Start as administrator"
              checked={settings.startAsAdmin}
              disabled={!isDesktop}
              onChange={(on) => void changeStartAsAdmin(on)}
            />
          </SettingsRow>
          <SettingSwitchRow
            field="fullscreenOnly"
            icon={Maximize}
            title="Only over fullscreen apps"
            desc="Show the crosshair only while the app in front fills the screen (fullscreen or borderless games), never over the desktop or normal windows"
            label="Only over fullscreen apps"
          />
          <SettingSwitchRow
            field="hideWithCursor"
            icon={MousePointer}
            title="Hide in menus"
            desc="Hide the crosshair while the mouse pointer is showing, like in game menus, maps and inventories"
            label="Hide in menus"
          />
          <SettingSwitchRow
            field="hideFromCapture"
            icon={X}
            title="Hide from screenshots and streams"
            desc={hideFromCaptureDescription}
            label="Hide from capture"
          />
          <SettingsRow icon={Filter} title="Apps and games" desc={appsDescription(settings)} tour="apps-row">
            <Button onClick={() => onNavigate("filter")}>Configure</Button>
          </SettingsRow>
        </SettingsList>

        <h2 className="section-title">Library</h2>
        <SettingsList>
          <SettingsRow
            icon={Library}
            title="Restore built-in crosshairs"
            desc="Brings back the crosshairs Tarvex comes with. Edited built-ins go back to how they were."
          >
            <Button onClick={() => setRestoreOpen(true)}>Restore</Button>
          </SettingsRow>
        </SettingsList>

        <h2 className="section-title">About</h2>
        <SettingsList>
          <SettingsRow icon={RefreshCw} title={`Tarvex ${version}`} desc={updateDescription(update)}>
            {update.state === "available" || update.state === "installing" ? (
              <Button
                variant="primary"
                disabled={update.state === "installing"}
                onClick={() => void installUpdate(update.version)}
              >
                Install {update.version}
              </Button>
            ) : (
              <Button disabled={update.state === "checking" || !isDesktop} onClick={() => void checkForUpdate()}>
                {update.state === "checking" ? "Checking…" : "Check for updates"}
              </Button>
            )}
          </SettingsRow>
        </SettingsList>
      </div>

      {infoOpen && <OverlayInfoDialog onClose={() => setInfoOpen(false)} />}
      {restoreOpen && (
        <ConfirmDialog
          title="Restore the built-in crosshairs?"
          body="Deleted built-ins come back and edited ones are reset. Your own crosshairs aren't touched."
          confirm="Restore"
          onConfirm={() => {
            libraryActions.restoreBuiltins();
            showToast("Built-in crosshairs restored.", "ok");
          }}
          onClose={() => setRestoreOpen(false)}
        />
      )}
    </div>
  );
}
