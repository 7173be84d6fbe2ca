import { useMemo, useState } from "react";
import { ImagePlus, Search, Sparkles } from "lucide-react";
import { libraryStore, type LibraryState } from "../../app/library";
import { invokeDesktop, isDesktop } from "../../model/bridge";
import type { Crosshair } from "../../model/crosshair";
import { useStore } from "../../model/store";
import { CrosshairThumbnail, failureMessage, Modal, Tooltip } from "../../ui";
import { AiCreateDialog } from "./AiCreateDialog";
import {
  copiedCrosshair,
  copyCandidates,
  NEW_CROSSHAIR_TEMPLATES,
  pictureCrosshair,
  templateCrosshair,
  templatePreview,
} from "./newCrosshair";

export interface NewCrosshairDialogProps {
  /** Gets the finished crosshair; the dialog adds nothing itself. */
  readonly onPick: (crosshair: Crosshair) => void;
  readonly onClose: () => void;
}

const selectCrosshairs = (state: LibraryState) => state.crosshairs;

/** Starts a crosshair of the user's own: a template, the user's AI, a picture, or a copy. */
export function NewCrosshairDialog({ onPick, onClose }: NewCrosshairDialogProps) {
  const crosshairs = useStore(libraryStore, selectCrosshairs);
  const [error, setError] = useState("");
  const [aiOpen, setAiOpen] = useState(false);
  const [search, setSearch] = useState("");
  const candidates = useMemo(() => copyCandidates(crosshairs, search), [crosshairs, search]);

  const fromPicture = async () => {
    setError("");
    try {
      const picture = await invokeDesktop<string | null>("pick_image");
      if (typeof picture === "string") onPick(await pictureCrosshair(picture));
    } catch (failure) {
      setError(failureMessage(failure));
    }
  };

  return (
    <>
      <Modal title="New crosshair" eyebrow="Start from" wide onClose={onClose} className="template-modal">
        <div className="template-grid">
          {NEW_CROSSHAIR_TEMPLATES.map((template) => (
            <button key={template.name} type="button" className="template" onClick={() => onPick(templateCrosshair(template))}>
              <span className="template-art">
                {template.name === "Blank" ? (
                  <span className="template-blank" aria-hidden>
                    +
                  </span>
                ) : (
                  <CrosshairThumbnail layers={templatePreview(template)} maxZoom={3} />
                )}
              </span>
              <strong>{template.name}</strong>
              <small>{template.description}</small>
            </button>
          ))}
          <button type="button" className="template picture-template" onClick={() => setAiOpen(true)}>
            <span className="template-art">
              <Sparkles aria-hidden size={26} />
            </span>
            <strong>Ask your AI</strong>
            <small>Describe it, your AI designs it</small>
          </button>
          <button type="button" className="template picture-template" disabled={!isDesktop} onClick={() => void fromPicture()}>
            <span className="template-art">
              <ImagePlus aria-hidden size={26} />
            </span>
            <strong>Picture or meme</strong>
            <small>Your own PNG, JPG or animated GIF</small>
          </button>
        </div>
        {error !== "" && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="template-copy-head">
          <span className="eyebrow">Or a copy of a crosshair in your library</span>
          <label className="small-search">
            <Search aria-hidden size={14} />
            <input
              className="text-input"
              aria-label="Search the library"
              placeholder="Search"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
          </label>
        </div>
        <div className="template-library">
          {candidates.map((crosshair) => (
            <Tooltip key={crosshair.id} text={crosshair.name}>
              <button
                type="button"
                className="template small"
                onClick={() => onPick(copiedCrosshair(crosshair))}
              >
                <span className="template-art">
                  <CrosshairThumbnail
                    layers={crosshair.layers}
                    adjust={crosshair.adjust}
                    maxZoom={2}
                    cacheKey={crosshair.id}
                  />
                </span>
                <small>{crosshair.name}</small>
              </button>
            </Tooltip>
          ))}
        </div>
      </Modal>
      {aiOpen && <AiCreateDialog onAdd={onPick} onClose={() => setAiOpen(false)} />}
    </>
  );
}
