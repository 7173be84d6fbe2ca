import { Gamepad2, Trash2 } from "lucide-react";
import { useStore } from "../../model/store";
import { IconButton } from "../../ui";
import { libraryStore } from "../../app/library";
import { settingsStore, updateSettings, type Settings } from "../../app/settings";
import { CrosshairPicker } from "../hotkeys/CrosshairPicker";
import { addAppCrosshair, assignAppCrosshair } from "./appLists";
import { AddAppButtons } from "./AddAppButtons";
import { AppAvatar } from "./RunningAppsPopover";

const selectEntries = (settings: Settings) => settings.appCrosshairs;

/** Programs that switch in a crosshair of their own while they are in front. */
export function AppCrosshairList() {
  const entries = useStore(settingsStore, selectEntries);

  const add = (exe: string) =>
    updateSettings((current) => ({
      appCrosshairs: addAppCrosshair(current.appCrosshairs, exe, libraryStore.get().activeId),
    }));

  return (
    <section className="app-section" aria-labelledby="app-crosshairs-title">
      <div className="app-list-head">
        <h2 className="section-title" id="app-crosshairs-title">
          Crosshair per app
        </h2>
        <AddAppButtons onAdd={add} />
      </div>
      <p className="hint app-section-note">
        While one of these is in front, its crosshair replaces the active one. Switch back to any other app and your
        active crosshair returns.
      </p>
      {entries.length === 0 ? (
        <div className="app-rows empty-state app-empty">
          <Gamepad2 aria-hidden size={22} />
          <div>No app has its own crosshair yet. Add a game with + and pick a crosshair for it.</div>
        </div>
      ) : (
        <ul className="app-rows" aria-label="Crosshair per app">
          {entries.map((entry) => (
            <li key={entry.exe} className="app-row">
              <AppAvatar exe={entry.exe} />
              <span className="app-row-name">{entry.exe}</span>
              <CrosshairPicker
                single
                label={`Crosshair for ${entry.exe}`}
                selected={[entry.crosshairId]}
                onChange={([id]) => {
                  // A choice of nothing keeps the crosshair the program has.
                  if (id === undefined) return;
                  updateSettings((current) => ({
                    appCrosshairs: assignAppCrosshair(current.appCrosshairs, entry.exe, id),
                  }));
                }}
              />
              <IconButton
                icon={Trash2}
                title={`Remove ${entry.exe}`}
                onClick={() =>
                  updateSettings((current) => ({
                    appCrosshairs: current.appCrosshairs.filter((other) => other.exe !== entry.exe),
                  }))
                }
              />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
