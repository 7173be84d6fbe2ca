import { useState } from "react";
import { Gamepad2, Joystick, Keyboard, Trophy } from "lucide-react";
import { invokeDesktop, isDesktop } from "../../model/bridge";
import { useStore } from "../../model/store";
import { settingsStore, updateHotkeys } from "../../app/settings";
import { ARCADE_GAMES, type ArcadeRecord } from "../../arcade/records";
import { Button, HotkeyField, PillToggle, SettingsList, SettingsRow, showErrorToast } from "../../ui";
import { formatRecordDay, formatRecordScore, useArcadeRecords } from "./useArcadeRecords";
import "./ArcadePage.css";

function openArcade(): void {
  invokeDesktop("arcade_open").catch(showErrorToast);
}

function RecordRow({ record, rank }: { readonly record: ArcadeRecord; readonly rank: number }) {
  return (
    <li className="arcade-record">
      <span className={rank === 0 ? "arcade-rank first" : "arcade-rank"}>
        {rank === 0 ? <Trophy size={14} role="img" aria-label="1" /> : rank + 1}
      </span>
      <span className="arcade-record-day">{formatRecordDay(record.date)}</span>
      <span className="arcade-record-score">{formatRecordScore(record.score)}</span>
    </li>
  );
}

/** The main window's page about the arcade: opens it, sets its key and shows the local records. */
export function ArcadePage() {
  const arcadeKey = useStore(settingsStore, (settings) => settings.hotkeys.arcade);
  const records = useArcadeRecords();
  const [chosen, setChosen] = useState(ARCADE_GAMES[0]!.id);
  const list = Object.hasOwn(records, chosen) ? records[chosen]! : [];

  return (
    <div className="page">
      <div className="page-column arcade-page">
        <h1 className="page-title">Arcade</h1>
        <p className="page-intro">
          <Joystick size={16} aria-hidden />
          Waiting to respawn? A few classic-style mini-games in a small window over your game. The game keeps running
          underneath.
        </p>

        <SettingsList className="arcade-settings">
          <SettingsRow icon={Gamepad2} title="Open the arcade" desc="Mini-games on top of your game, without leaving it">
            <Button variant="primary" disabled={!isDesktop} onClick={openArcade}>
              Open
            </Button>
          </SettingsRow>
          <SettingsRow
            icon={Keyboard}
            title="Arcade key"
            desc="Opens and closes the arcade over a game. Esc closes it too."
          >
            <HotkeyField
              value={arcadeKey}
              allowMouse={false}
              label="Arcade key"
              onChange={(code) => updateHotkeys({ arcade: code })}
            />
          </SettingsRow>
        </SettingsList>

        <h2 className="section-title">Local records</h2>
        <div className="arcade-games" role="group" aria-label="Game">
          {ARCADE_GAMES.map((game) => (
            <PillToggle key={game.id} on={game.id === chosen} onChange={() => setChosen(game.id)}>
              {game.name}
            </PillToggle>
          ))}
        </div>
        {list.length === 0 ? (
          <p className="empty-state arcade-records">No records yet. Open the arcade and play a round.</p>
        ) : (
          <ol className="settings-list arcade-records" aria-label={`Records of ${ARCADE_GAMES.find((g) => g.id === chosen)!.name}`}>
            {list.map((record, rank) => (
              <RecordRow key={`${rank}-${record.date}`} record={record} rank={rank} />
            ))}
          </ol>
        )}
      </div>
    </div>
  );
}
