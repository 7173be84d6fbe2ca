import { useState } from "react";
import { Move, X } from "lucide-react";
import { newId } from "../../model/bridge";
import { useStore } from "../../model/store";
import { Button, IconButton, SettingsRow, showToast, Tooltip } from "../../ui";
import { POSITION_NAME_LIMIT, settingsStore, updateSettings, type Settings } from "../../app/settings";
import { positionDescription, positionName, savePosition } from "./appLists";
import "./apps.css";

const selectNudge = (settings: Settings) => settings.nudge;
const selectPositions = (settings: Settings) => settings.positions;

/** The crosshair's offset from the centre and the named positions it can be moved to. */
export function PositionRows() {
  const nudge = useStore(settingsStore, selectNudge);
  const positions = useStore(settingsStore, selectPositions);
  const [text, setText] = useState("");
  const centred = nudge.x === 0 && nudge.y === 0;

  const save = () => {
    const current = settingsStore.get();
    const name = positionName(text, current.positions);
    updateSettings({ positions: savePosition(current.positions, name, current.nudge, newId()) });
    setText("");
    showToast(`Saved "${name}".`, "ok");
  };

  return (
    <>
      <SettingsRow icon={Move} title="Position" desc={positionDescription(nudge)}>
        <Button disabled={centred} onClick={() => updateSettings({ nudge: { x: 0, y: 0 } })}>
          Re-center
        </Button>
      </SettingsRow>
      <div className="settings-row sub position-save">
        <input
          className="text-input position-name"
          value={text}
          maxLength={POSITION_NAME_LIMIT}
          placeholder="Name this position, e.g. Sniper"
          aria-label="Position name"
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              save();
            }
          }}
        />
        <Button onClick={save}>Save current</Button>
      </div>
      {positions.length > 0 && (
        <div className="settings-row sub position-list" role="list" aria-label="Saved positions">
          {positions.map((position) => {
            const here = position.x === nudge.x && position.y === nudge.y;
            return (
              <div key={position.id} role="listitem" className={here ? "saved-position on" : "saved-position"}>
                <Tooltip text="Move the crosshair here">
                  <button
                    type="button"
                    className="saved-position-apply"
                    aria-pressed={here}
                    onClick={() => updateSettings({ nudge: { x: position.x, y: position.y } })}
                  >
                    <span className="saved-position-name">{position.name}</span>
                    <span className="saved-position-offset readout">
                      {position.x}, {position.y}
                    </span>
                  </button>
                </Tooltip>
                <IconButton
                  tiny
                  icon={X}
                  title={`Delete ${position.name}`}
                  onClick={() =>
                    updateSettings((current) => ({
                      positions: current.positions.filter((entry) => entry.id !== position.id),
                    }))
                  }
                />
              </div>
            );
          })}
        </div>
      )}
    </>
  );
}
