import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { AlertTriangle, Loader2, MessageSquare, Send } from "lucide-react";
import { appVersion, invokeQuiet, isDesktop } from "../../model/bridge";
import { Button, Pill, ToggleSwitch, Tooltip } from "../../ui";
import { settingsStore } from "../../app/settings";
import { readOverlayStatus } from "../../app/useOverlayStatus";
import { usePlatformText } from "../../app/platformTexts";
import { loadRuntimePlatform } from "../../app/runtimePlatform";
import { feedbackMessages, loadFeedbackThread, sendFeedback, type FeedbackThread } from "../../services";
import {
  composeMessage,
  FEEDBACK_KINDS,
  informationLine,
  LOAD_FAILED_TEXT,
  messageTime,
  sendErrorText,
  statusChip,
  TYPED_LIMIT,
  type FeedbackKind,
} from "./feedbackText";
import {
  cutNote,
  newerWindow,
  newestWindow,
  olderWindow,
  shownBody,
  type ThreadWindow,
} from "./threadWindow";
import "./feedback.css";

/** How close to an end of the conversation a scroll brings in more messages, in pixels. */
const LOAD_MORE_PX = 120;

/** The bubble of a message in the conversation, if it is in the page. */
function messageElement(area: HTMLElement, id: string): HTMLElement | undefined {
  return Array.from(area.children).find(
    (child): child is HTMLElement => child instanceof HTMLElement && child.dataset.message === id,
  );
}

/** The app and system line, from the settings, the screen and the overlay's status as it is now. */
async function currentInformation(): Promise<string> {
  const [version, status] = await Promise.all([
    appVersion().catch(() => ""),
    invokeQuiet("overlay_status").then(readOverlayStatus, () => null),
  ]);
  return informationLine({
    version,
    userAgent: navigator.userAgent,
    platform: await loadRuntimePlatform(),
    screenWidth: screen.width,
    screenHeight: screen.height,
    pixelRatio: window.devicePixelRatio || 1,
    settings: settingsStore.get(),
    status,
  });
}

/** The conversation with the support team and the composer of the next message. */
export function FeedbackPage() {
  const [thread, setThread] = useState<FeedbackThread | null>(null);
  const [loading, setLoading] = useState(true);
  const [text, setText] = useState("");
  const [kind, setKind] = useState<FeedbackKind>("Bug");
  const [attachInfo, setAttachInfo] = useState(true);
  const [sending, setSending] = useState(false);
  const attachInfoHint = usePlatformText("attachInfoHint");
  const [error, setError] = useState("");
  const shown = useRef(true);
  const sendingNow = useRef(false);
  const conversation = useRef<HTMLDivElement>(null);
  const [range, setRange] = useState<ThreadWindow>({ start: 0, end: 0 });
  // The message that should stay where it is on the screen while messages come and go around it.
  const anchor = useRef<{ id: string; top: number } | null>(null);

  useEffect(() => {
    shown.current = true;
    if (!isDesktop) {
      setLoading(false);
      setError(feedbackMessages.desktopOnly);
    } else {
      loadFeedbackThread().then(
        (loaded) => {
          if (!shown.current) return;
          setThread(loaded);
          setError("");
          setLoading(false);
        },
        () => {
          if (!shown.current) return;
          setError(LOAD_FAILED_TEXT);
          setLoading(false);
        },
      );
    }
    return () => {
      shown.current = false;
    };
  }, []);

  useLayoutEffect(() => {
    anchor.current = null;
    setRange(newestWindow(thread?.messages.length ?? 0));
  }, [thread]);

  useLayoutEffect(() => {
    const area = conversation.current;
    if (!area) return;
    const kept = anchor.current;
    anchor.current = null;
    const element = kept && messageElement(area, kept.id);
    if (element) area.scrollTop += element.offsetTop - kept.top;
    else area.scrollTop = area.scrollHeight;
  }, [range]);

  const onScroll = () => {
    const area = conversation.current;
    const count = thread?.messages.length ?? 0;
    if (!area || anchor.current) return;
    const nearTop = area.scrollTop < LOAD_MORE_PX && range.start > 0;
    const nearBottom = area.scrollHeight - area.scrollTop - area.clientHeight < LOAD_MORE_PX && range.end < count;
    if (!nearTop && !nearBottom) return;
    const next = nearTop ? olderWindow(range) : newerWindow(range, count);
    // Keep in place the message nearest the end that stays.
    const keep = thread!.messages[nearTop ? Math.min(range.start, next.end - 1) : Math.max(range.end - 1, next.start)]!;
    const element = messageElement(area, keep.id);
    if (element) anchor.current = { id: keep.id, top: element.offsetTop };
    setRange(next);
  };

  const send = async () => {
    if (sendingNow.current || text.trim() === "") return;
    sendingNow.current = true;
    setSending(true);
    setError("");
    try {
      const message = composeMessage(kind, text, attachInfo ? await currentInformation() : null);
      if (message !== null) {
        const answer = await sendFeedback(message);
        if (shown.current) {
          setThread(answer);
          setText("");
        }
      }
    } catch (failure) {
      if (shown.current) setError(sendErrorText(failure));
    } finally {
      sendingNow.current = false;
      if (shown.current) setSending(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void send();
    }
  };

  const messages = thread?.messages ?? [];
  const chip = thread ? statusChip(thread.status) : null;
  const hint = FEEDBACK_KINDS.find((entry) => entry.kind === kind)!.hint;

  return (
    <div className="page feedback-page">
      <div className="feedback-column">
        <header className="feedback-header">
          <div>
            <h1 className="page-title">Feedback</h1>
            <p className="feedback-lead">
              Found a bug, have an idea or a question? Write to the Tarvex team. Replies show up right here.
            </p>
          </div>
          {chip && <span className={`feedback-chip ${chip.tone}`}>{chip.text}</span>}
        </header>

        <div
          className="feedback-conversation"
          ref={conversation}
          aria-label="Conversation"
          role="log"
          onScroll={onScroll}
        >
          {loading ? (
            <div className="feedback-placeholder" role="status">
              <Loader2 aria-hidden size={20} className="spin" />
              Loading your conversation…
            </div>
          ) : messages.length === 0 ? (
            <div className="feedback-placeholder">
              <MessageSquare aria-hidden size={26} />
              <h2>No messages yet</h2>
              <p>Send your first message below. We read every one.</p>
            </div>
          ) : (
            messages.slice(range.start, range.end).map((message) => {
              const team = message.author === "admin";
              const body = shownBody(message.body);
              return (
                <div
                  key={message.id}
                  className={team ? "feedback-bubble team" : "feedback-bubble own"}
                  data-message={message.id}
                >
                  <div className="feedback-body">{body.text}</div>
                  {body.left > 0 && <div className="feedback-cut">{cutNote(body.left)}</div>}
                  <div className="feedback-meta">
                    {team ? "Tarvex team" : "You"} · {messageTime(message.created_at)}
                  </div>
                </div>
              );
            })
          )}
        </div>

        {error !== "" && (
          <div className="feedback-error" role="alert">
            <AlertTriangle aria-hidden size={15} />
            {error}
          </div>
        )}

        <div className="feedback-composer">
          <div className="feedback-composer-top">
            <div className="feedback-kinds" role="group" aria-label="Kind of message">
              {FEEDBACK_KINDS.map((entry) => (
                <Pill key={entry.kind} on={entry.kind === kind} onClick={() => setKind(entry.kind)}>
                  <entry.icon aria-hidden size={14} />
                  {entry.kind}
                </Pill>
              ))}
            </div>
            <Tooltip text={attachInfoHint}>
              <label className="feedback-attach">
                <ToggleSwitch
                  label="Attach app and system info"
                  title={attachInfoHint}
                  checked={attachInfo}
                  onChange={setAttachInfo}
                />
                Attach app and system info
              </label>
            </Tooltip>
          </div>
          <textarea
            className="feedback-text"
            aria-label="Your message"
            rows={4}
            maxLength={TYPED_LIMIT}
            placeholder={`${hint}  (Ctrl + Enter to send)`}
            value={text}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <div className="feedback-composer-foot">
            <span className="feedback-count">
              {text.length}/{TYPED_LIMIT}
            </span>
            <Button
              variant="primary"
              icon={sending ? undefined : Send}
              disabled={sending || text.trim() === "" || !isDesktop}
              onClick={() => void send()}
            >
              {sending && <Loader2 aria-hidden size={16} className="spin" />}
              {sending ? "Sending…" : "Send"}
            </Button>
          </div>
        </div>
      </div>
    </div>
  );
}
