import { useState } from "react";
import { FileUp, Hash } from "lucide-react";
import { libraryActions } from "../../app/library";
import { invokeDesktop, isDesktop } from "../../model/bridge";
import type { Crosshair } from "../../model/crosshair";
import { importCrosshairText } from "../../model/crosshairFile";
import { loadShareCode, normaliseShareCode, SHARE_CODE_MAX_LENGTH } from "../../services";
import { Button, failureMessage, Modal, showToast } from "../../ui";
import { refusedPictureText } from "./libraryView";

/** Shortest code worth sending: the service's codes are 4 to 12 letters and digits. */
const SHARE_CODE_MIN_LENGTH = 4;

export interface ImportDialogProps {
  readonly onClose: () => void;
}

/** Brings a crosshair in from a file or by share code; it lands first in the library, active. */
export function ImportDialog({ onClose }: ImportDialogProps) {
  const [code, setCode] = useState("");
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");

  const adopt = (crosshair: Crosshair) => {
    libraryActions.add(crosshair);
    showToast(`"${crosshair.name}" added to your library.`, "ok");
    // Kept as it came, but not drawn: the card is marked, and the user told now.
    const refused = refusedPictureText(crosshair);
    if (refused) showToast(`The picture in "${crosshair.name}" isn't shown. ${refused}`, "error");
    onClose();
  };

  const fromFile = async () => {
    setError("");
    try {
      const text = await invokeDesktop<string | null>("import_text_file");
      if (typeof text === "string") adopt(importCrosshairText(text, "imported"));
    } catch (failure) {
      setError(failureMessage(failure));
    }
  };

  const canLoad = !loading && code.length >= SHARE_CODE_MIN_LENGTH;
  const byCode = async () => {
    if (!canLoad) return;
    setLoading(true);
    setError("");
    try {
      adopt(await loadShareCode(code));
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setLoading(false);
    }
  };

  return (
    <Modal title="Import a crosshair" eyebrow="Library" onClose={onClose} className="import-modal">
      <div className="import-tiles">
        <section className="import-tile">
          <FileUp aria-hidden size={22} className="import-tile-icon" />
          <h3>From a file</h3>
          <p className="hint">A Tarvex .json crosshair</p>
          <Button disabled={!isDesktop} onClick={() => void fromFile()}>
            Choose file…
          </Button>
        </section>
        <section className="import-tile">
          <Hash aria-hidden size={22} className="import-tile-icon" />
          <h3>By share code</h3>
          <div className="import-code-row">
            <input
              className="text-input share-code-input"
              aria-label="Share code"
              placeholder="e.g. 7KQ2MX9P"
              value={code}
              onChange={(event) => setCode(normaliseShareCode(event.target.value).slice(0, SHARE_CODE_MAX_LENGTH))}
              onKeyDown={(event) => {
                if (event.key === "Enter") void byCode();
              }}
            />
            <Button variant="primary" disabled={!canLoad} onClick={() => void byCode()}>
              {loading ? "Loading…" : "Import"}
            </Button>
          </div>
        </section>
      </div>
      {error !== "" && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}
