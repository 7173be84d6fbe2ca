import { useEffect, useState } from "react";
import { invokeQuiet, isDesktop } from "../../model/bridge";
import { Button, Popover, Tooltip } from "../../ui";
import { usePlatformText } from "../../app/platformTexts";
import { avatarLetter, readRunningApps, type RunningApp } from "./appLists";

export interface RunningAppsPopoverProps {
  /** The element it hangs under, right edges aligned. */
  readonly anchor: Element | null;
  /** A program name as typed or chosen, not yet normalised. */
  readonly onAdd: (name: string) => void;
  readonly onClose: () => void;
}

/** The program's round tile with its first letter. */
export function AppAvatar({ exe }: { readonly exe: string }) {
  return (
    <span className="app-avatar" aria-hidden>
      {avatarLetter(exe)}
    </span>
  );
}

/** Chooses one of the programs that have a window now, or takes a typed name. */
export function RunningAppsPopover({ anchor, onAdd, onClose }: RunningAppsPopoverProps) {
  const [text, setText] = useState("");
  const [running, setRunning] = useState<readonly RunningApp[] | null>(null);
  const placeholder = usePlatformText("programNamePlaceholder");

  useEffect(() => {
    let open = true;
    void invokeQuiet("list_running_apps").then((answer) => {
      if (open) setRunning(readRunningApps(answer));
    });
    return () => {
      open = false;
    };
  }, []);

  const add = (name: string) => {
    onAdd(name);
    onClose();
  };

  return (
    <Popover anchor={anchor} align="end" label="Add an app" onClose={onClose} className="running-apps">
      <div className="running-apps-entry">
        <input
          className="text-input"
          value={text}
          placeholder={placeholder}
          aria-label="Program name"
          autoFocus
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            // An empty name adds nothing, so Enter on it only closes.
            if (text.trim() === "") onClose();
            else add(text);
          }}
        />
        <Button variant="primary" disabled={text.trim() === ""} onClick={() => add(text)}>
          Add
        </Button>
      </div>
      <div className="eyebrow running-apps-label">Running now</div>
      <div className="running-apps-list">
        {running === null ? (
          <div className="running-apps-note">Looking…</div>
        ) : running.length === 0 ? (
          <div className="running-apps-note">
            {isDesktop ? "No apps with a window found." : "Available in the desktop app."}
          </div>
        ) : (
          running.map((app) => (
            <Tooltip key={`${app.exe} ${app.path} ${app.title}`} text={app.path}>
              <button type="button" className="running-app" onClick={() => add(app.exe)}>
                <AppAvatar exe={app.exe} />
                <span className="running-app-text">
                  <span className="running-app-name">{app.exe}</span>
                  <span className="running-app-title">{app.title}</span>
                </span>
              </button>
            </Tooltip>
          ))
        )}
      </div>
    </Popover>
  );
}
