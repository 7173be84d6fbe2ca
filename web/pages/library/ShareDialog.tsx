import { useState } from "react";
import { FileDown, Hash } from "lucide-react";
import { isDesktop } from "../../model/bridge";
import type { Crosshair } from "../../model/crosshair";
import { createShareCode, type SharedCode } from "../../services";
import { Button, classes, failureMessage, Modal, Pill, showToast } from "../../ui";

export interface ShareDialogProps {
  readonly c: Crosshair;
  readonly onClose: () => void;
  /** Saves the crosshair to a file; reports its own result. */
  readonly onExport: () => void;
}

type ShareTab = "code" | "file";

/** "It works until …" in the user's locale, or for 24 hours when the service named no expiry. */
export function expiryText(expiresAt: string, locale?: string): string {
  const when = expiresAt === "" ? Number.NaN : Date.parse(expiresAt);
  if (Number.isNaN(when)) return "It works for 24 hours.";
  return `It works until ${new Date(when).toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" })}.`;
}

/** Shares a crosshair by a short code or saves it to a file. */
export function ShareDialog({ c, onClose, onExport }: ShareDialogProps) {
  const [tab, setTab] = useState<ShareTab>("code");
  const [creating, setCreating] = useState(false);
  const [shared, setShared] = useState<SharedCode | null>(null);
  const [error, setError] = useState("");

  const create = async () => {
    setCreating(true);
    setError("");
    try {
      setShared(await createShareCode(c));
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setCreating(false);
    }
  };

  const copy = async (code: string) => {
    try {
      await navigator.clipboard.writeText(code);
      showToast("Code copied.", "ok");
    } catch {
      showToast("Couldn't copy. Select the code and copy it by hand.", "error");
    }
  };

  const footer =
    tab === "file" ? (
      <>
        <Button onClick={onClose}>Cancel</Button>
        <Button
          variant="primary"
          disabled={!isDesktop}
          onClick={() => {
            onExport();
            onClose();
          }}
        >
          Save file…
        </Button>
      </>
    ) : shared ? (
      <Button variant="primary" onClick={onClose}>
        Done
      </Button>
    ) : (
      <>
        <Button onClick={onClose}>Cancel</Button>
        <Button variant="primary" disabled={creating} onClick={() => void create()}>
          {creating ? "Creating…" : "Create code"}
        </Button>
      </>
    );

  const entry = (id: ShareTab, label: string, small: string) => (
    <button
      type="button"
      className={classes("share-nav-entry", tab === id && "on")}
      aria-current={tab === id}
      onClick={() => setTab(id)}
    >
      <span>{label}</span>
      <span className="hint">{small}</span>
    </button>
  );

  return (
    <Modal title={c.name} eyebrow="Share crosshair" wide onClose={onClose} footer={footer} className="share-modal">
      <div className="share-layout">
        <nav className="share-nav" aria-label="Share to">
          <div className="eyebrow">Share to</div>
          {entry("code", "Share by code", shared?.code ?? "No code yet")}
          {entry("file", "Export to file", "Save a .json file")}
        </nav>
        <div className="share-pane">
          {tab === "file" ? (
            <>
              <FileDown aria-hidden size={28} className="share-icon" />
              <h3>Export to a file</h3>
              <p className="dim">
                Save the crosshair as a .json file to keep a backup or send it to a friend. Import it with Library →
                Import → From a file.
              </p>
            </>
          ) : shared ? (
            <>
              <div className="eyebrow">Your code</div>
              <div className="share-code selectable" data-testid="share-code">
                {shared.code}
              </div>
              <Button onClick={() => void copy(shared.code)}>Copy code</Button>
              <p className="dim">
                {"Anyone can add it in Tarvex: Library → Import → By share code. "}
                {expiryText(shared.expiresAt)}
              </p>
            </>
          ) : (
            <>
              <Hash aria-hidden size={28} className="share-icon" />
              <h3>Share by short code</h3>
              <p className="dim">
                Upload a copy of this crosshair and get a short code. Anyone can bring it into Tarvex: Library → Import
                → By share code.
              </p>
              <Pill>The code works for 24 hours</Pill>
              {error !== "" && (
                <p className="form-error" role="alert">
                  {error}
                </p>
              )}
            </>
          )}
        </div>
      </div>
    </Modal>
  );
}
