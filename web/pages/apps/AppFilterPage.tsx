import { useState } from "react";
import { ArrowLeft, Check, Filter, Trash2, X } from "lucide-react";
import { useStore } from "../../model/store";
import { IconButton, SelectMenu, SettingsList, SettingsRow } from "../../ui";
import { settingsStore, updateSettings, type Settings } from "../../app/settings";
import { AddAppButtons } from "./AddAppButtons";
import { AppCrosshairList } from "./AppCrosshairList";
import { addToFilter, searchFilter } from "./appLists";
import { AppAvatar } from "./RunningAppsPopover";
import "./apps.css";

export interface AppFilterPageProps {
  /** Back to the settings page. */
  readonly onBack: () => void;
}

const MODE_OPTIONS = [
  { value: "blacklist", label: "Blocked list", hint: "Everywhere except these" },
  { value: "whitelist", label: "Allowed list", hint: "Only in these" },
] as const;

const selectFilterMode = (settings: Settings) => settings.filterMode;
const selectFilter = (settings: Settings) => settings.filter;

/** The page "Apps and games": where the crosshair shows, and per-app crosshairs. */
export function AppFilterPage({ onBack }: AppFilterPageProps) {
  const mode = useStore(settingsStore, selectFilterMode);
  const filter = useStore(settingsStore, selectFilter);
  const [search, setSearch] = useState("");
  const allow = mode === "whitelist";
  const rows = searchFilter(filter, search);

  const add = (exe: string) => updateSettings((current) => ({ filter: addToFilter(current.filter, exe) }));
  const remove = (exe: string) =>
    updateSettings((current) => ({ filter: current.filter.filter((listed) => listed !== exe) }));

  const empty =
    search !== ""
      ? "No match."
      : allow
        ? "Add the games the crosshair should appear in. With an empty allowed list it shows nowhere."
        : "Nothing blocked: the crosshair shows over every app.";

  return (
    <div className="page apps-page">
      <div className="page-column apps-column">
        <div className="apps-head">
          <IconButton icon={ArrowLeft} title="Back to settings" onClick={onBack} />
          <h1 className="page-title">Apps and games</h1>
        </div>

        <SettingsList className="apps-mode">
          <SettingsRow
            icon={Filter}
            title="List mode"
            desc={
              allow
                ? "The crosshair is shown only in the games and apps in the list"
                : "The crosshair is shown everywhere except the games and apps in the list"
            }
          >
            <SelectMenu
              label="List mode"
              width={170}
              value={mode}
              options={MODE_OPTIONS}
              onChange={(filterMode) => updateSettings({ filterMode })}
            />
          </SettingsRow>
        </SettingsList>

        <section className="app-section" aria-labelledby="app-filter-title">
          <div className="app-list-head">
            <h2 className="section-title" id="app-filter-title">
              {allow ? "Allowed games and apps" : "Blocked games and apps"}
            </h2>
            <input
              className="text-input app-search"
              type="search"
              value={search}
              placeholder="Search"
              aria-label="Search"
              onChange={(event) => setSearch(event.target.value)}
            />
            <AddAppButtons onAdd={add} />
          </div>
          {allow && filter.length === 0 && (
            <p className="apps-warning" role="alert">
              The allowed list is empty, so the crosshair is hidden everywhere.
            </p>
          )}
          {rows.length === 0 ? (
            <div className="app-rows empty-state">{empty}</div>
          ) : (
            <ul className="app-rows" aria-label={allow ? "Allowed games and apps" : "Blocked games and apps"}>
              {rows.map((exe) => (
                <li key={exe} className="app-row">
                  <AppAvatar exe={exe} />
                  <span className="app-row-name">{exe}</span>
                  <span className={allow ? "app-row-status allowed" : "app-row-status blocked"}>
                    {allow ? <Check aria-hidden size={14} /> : <X aria-hidden size={14} />}
                    {allow ? "Crosshair allowed" : "Crosshair blocked"}
                  </span>
                  <IconButton icon={Trash2} title={`Remove ${exe}`} onClick={() => remove(exe)} />
                </li>
              ))}
            </ul>
          )}
        </section>

        <AppCrosshairList />
      </div>
    </div>
  );
}
