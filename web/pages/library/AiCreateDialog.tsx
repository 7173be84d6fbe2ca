import { useEffect, useMemo, useRef, useState } from "react";
import { AlertTriangle, Check, ClipboardCopy, ClipboardPaste, Sparkles } from "lucide-react";
import type { Crosshair } from "../../model/crosshair";
import { BoundedTextArea, Button, classes, LivePreview, Modal, PillToggle, showToast, TextButton } from "../../ui";
import { usePlatformText } from "../../app/platformTexts";
import { readSystemText, type PasteRefusal } from "../../model/systemClipboard";
import { pasteRefusalMessages } from "../../ui/pasteRefusal";
import { AI_DESCRIPTION_LIMIT, AI_IDEAS, AI_REPLY_LIMIT, aiReplyMessages, buildAiPrompt, parseAiReply } from "./aiPrompt";
import { plural, refusedPictureText } from "./libraryView";

export interface AiCreateDialogProps {
  /** Gets the crosshair read from the reply; the caller closes the dialog. */
  readonly onAdd: (crosshair: Crosshair) => void;
  readonly onClose: () => void;
}

/** The wait between a copied prompt and the paste step, long enough to see the check mark. */
const STEP_AFTER_COPY_MS = 700;

/** Lets the user's own chat AI design a crosshair: a prompt out through the clipboard, the reply back in. */
export function AiCreateDialog({ onAdd, onClose }: AiCreateDialogProps) {
  const [step, setStep] = useState<1 | 2>(1);
  const [description, setDescription] = useState("");
  const [copied, setCopied] = useState(false);
  const [reply, setReply] = useState("");
  // Why the last paste brought nothing, said in place of the reading. A reply over the
  // limit is refused whole, never cut: a cut answer would only read as broken.
  const [refusal, setRefusal] = useState<string | null>(null);
  const intro = usePlatformText("aiPromptIntro");
  const prompt = useMemo(() => buildAiPrompt(description, intro), [description, intro]);
  const reading = useMemo(
    () => (refusal !== null ? { error: refusal } : reply.trim() === "" ? null : parseAiReply(reply)),
    [reply, refusal],
  );
  const refuse = (reason: PasteRefusal) =>
    setRefusal(reason === "tooLong" ? aiReplyMessages.tooLong : pasteRefusalMessages[reason]);

  // A reply over the limit never becomes the box's value: the box keeps the reply it had.
  const offerReply = (text: string) => {
    if (text.length > AI_REPLY_LIMIT) {
      refuse("tooLong");
      return;
    }
    setRefusal(null);
    setReply(text);
  };

  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);

  const copyPrompt = async () => {
    try {
      await navigator.clipboard.writeText(prompt);
    } catch {
      showToast("Couldn't copy. Select the prompt text and copy it by hand.", "error");
      return;
    }
    setCopied(true);
    showToast("Prompt copied. Paste it into your AI chat.", "ok");
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setStep(2), STEP_AFTER_COPY_MS);
  };

  // The same read as a paste into the box, within the same bound, saying the same.
  const pasteReply = async () => {
    const read = await readSystemText();
    if (read.kind === "text") offerReply(read.text);
    else if (read.kind === "tooLong" || read.kind === "noAnswer") refuse(read.kind);
    else showToast("Couldn't read the clipboard. Paste into the box with Ctrl+V.", "error");
  };

  const stepMark = (n: 1 | 2, text: string) => (
    <li className={classes("ai-step-mark", step === n && "current", n === 1 && step === 2 && "done")} aria-current={step === n ? "step" : undefined}>
      <span className="ai-step-number">{n === 1 && step === 2 ? <Check aria-hidden size={13} /> : n}</span>
      {text}
    </li>
  );

  return (
    <Modal title="Create a crosshair with AI" eyebrow="Your own AI" wide onClose={onClose} className="ai-modal">
      <ol className="ai-steps">
        {stepMark(1, "Describe it and copy the prompt")}
        {stepMark(2, "Paste the AI's answer back")}
      </ol>
      {step === 1 ? (
        <div className="ai-step">
          <p className="dim">
            Use any chat AI you like, such as ChatGPT, Claude or Gemini. Tarvex gives it the instructions; you paste its
            answer back here. Tarvex doesn't send anything to an AI itself.
          </p>
          <BoundedTextArea
            className="text-input ai-text"
            aria-label="Describe your crosshair"
            rows={3}
            limit={AI_DESCRIPTION_LIMIT}
            autoFocus
            placeholder="Describe your crosshair, e.g. a thin cyan cross with a small dot that opens up when I shoot"
            value={description}
            onText={setDescription}
          />
          <div className="ai-ideas">
            {AI_IDEAS.map((idea) => (
              <PillToggle key={idea} className="pill-toggle" on={description === idea} onChange={() => setDescription(idea)}>
                {idea}
              </PillToggle>
            ))}
          </div>
          <details className="ai-prompt">
            <summary>See the prompt</summary>
            <pre className="selectable">{prompt}</pre>
          </details>
          <div className="ai-actions">
            <TextButton onClick={() => setStep(2)}>I already have an answer</TextButton>
            <Button
              variant="primary"
              icon={copied ? Check : ClipboardCopy}
              disabled={description.trim() === ""}
              onClick={() => void copyPrompt()}
            >
              Copy prompt for my AI
            </Button>
          </div>
        </div>
      ) : (
        <>
          <div className="ai-step ai-step-2">
            <p className="dim">Paste the prompt into your AI chat and send it. Then copy the AI's whole reply and paste it here.</p>
            <BoundedTextArea
              className="text-input ai-text mono"
              aria-label="The AI's reply"
              rows={10}
              limit={AI_REPLY_LIMIT}
              placeholder={'Paste the reply here. It should contain { "format": "tarvex.crosshair", … }'}
              value={reply}
              onText={offerReply}
              onTooLong={() => refuse("tooLong")}
              onPasteRefused={(reason) => {
                if (reason === "failed") return false;
                refuse(reason);
                return true;
              }}
            />
            <div className="ai-actions left">
              <Button small icon={ClipboardPaste} onClick={() => void pasteReply()}>
                Paste from clipboard
              </Button>
              <TextButton onClick={() => setStep(1)}>Back</TextButton>
            </div>
          </div>
          <div className="ai-result" aria-live="polite">
            {reading === null ? (
              <div className="ai-placeholder">
                <Sparkles aria-hidden size={20} />
                Your crosshair will appear here
              </div>
            ) : "error" in reading ? (
              <p className="form-error" role="alert">
                <AlertTriangle aria-hidden size={15} />
                {reading.error}
              </p>
            ) : (
              <AiResult crosshair={reading.crosshair} onAdd={onAdd} />
            )}
          </div>
        </>
      )}
    </Modal>
  );
}

function AiResult({ crosshair, onAdd }: { readonly crosshair: Crosshair; readonly onAdd: (c: Crosshair) => void }) {
  const animated = crosshair.layers.some((layer) => layer.anim !== undefined);
  const refused = refusedPictureText(crosshair);
  return (
    <div className="ai-found">
      <LivePreview className="ai-preview" crosshair={crosshair} />
      <div className="ai-found-text">
        <strong>{crosshair.name}</strong>
        <span className="hint">
          {plural(crosshair.layers.length, "layer")}
          {animated ? " · animated" : ""}
        </span>
        {refused && <span className="hint details-refused">Picture not shown. {refused}</span>}
      </div>
      <Button variant="primary" icon={Sparkles} onClick={() => onAdd(crosshair)}>
        Add to my library
      </Button>
    </div>
  );
}

