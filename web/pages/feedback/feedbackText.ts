import { Bug, CircleHelp, Lightbulb, type LucideIcon } from "lucide-react";
import type { OverlayStatus } from "../../app/useOverlayStatus";
import type { Settings } from "../../app/settings";
import { behavesAsWindows } from "../../app/runtimePlatform";
import { feedbackMessages } from "../../services";

export type FeedbackKind = "Bug" | "Idea" | "Question";

export interface FeedbackKindEntry {
  readonly kind: FeedbackKind;
  readonly icon: LucideIcon;
  readonly hint: string;
}

export const FEEDBACK_KINDS: readonly FeedbackKindEntry[] = [
  { kind: "Bug", icon: Bug, hint: "What happened, and what did you expect?" },
  { kind: "Idea", icon: Lightbulb, hint: "What would make Tarvex better for you?" },
  { kind: "Question", icon: CircleHelp, hint: "Ask us anything about Tarvex." },
];

export const TYPED_LIMIT = 1800;
export const SENT_LIMIT = 2000;

export const LOAD_FAILED_TEXT = "Couldn't load your messages. Check your connection and try again.";
export const NOT_SENT_TEXT = "Your message didn't send. Please try again.";

/** What the information line is made from. */
export interface SystemFacts {
  readonly version: string;
  readonly userAgent: string;
  /** The system as the native side names it; null when unknown. */
  readonly platform: string | null;
  readonly screenWidth: number;
  readonly screenHeight: number;
  readonly pixelRatio: number;
  readonly settings: Pick<Settings, "overlayEnabled" | "monitor" | "filterMode">;
  /** The overlay's status; null when it could not be asked. */
  readonly status: Pick<OverlayStatus, "visible" | "elevated"> | null;
}

/** On Windows its version as the page's agent names it; elsewhere the system's name. */
export function systemName(userAgent: string, platform: string | null): string {
  if (behavesAsWindows(platform)) return /Windows NT [\d.]+/.exec(userAgent)?.[0] ?? "Windows";
  return platform === "linux" ? "Linux" : platform;
}

/** The app and system line attached to a message on request. */
export function informationLine(facts: SystemFacts): string {
  const { settings, status } = facts;
  const width = Math.round(facts.screenWidth * facts.pixelRatio);
  const height = Math.round(facts.screenHeight * facts.pixelRatio);
  const overlay =
    `overlay ${settings.overlayEnabled ? "on" : "off"}` + (status ? `, ${status.visible ? "showing" : "hidden"}` : "");
  const items = [
    facts.version ? `Tarvex ${facts.version}` : "",
    systemName(facts.userAgent, facts.platform),
    `${width}\u00d7${height} @ ${Math.round(facts.pixelRatio * 100)}%`,
    overlay,
    settings.monitor < 0 ? "screen auto" : `screen ${settings.monitor + 1}`,
    settings.filterMode === "whitelist" ? "allowed list" : "blocked list",
    status?.elevated ? "as admin" : "",
  ];
  return items.filter((item) => item !== "").join(" \u00b7 ");
}

/** The message sent: its kind, the trimmed text and, on request, the information line; null when there is no text. */
export function composeMessage(kind: FeedbackKind, typed: string, info: string | null): string | null {
  const text = typed.trim();
  if (text === "") return null;
  const suffix = info === null ? "" : `\n\n\u2014 ${info}`;
  return `[${kind}] ${text}${suffix}`.slice(0, SENT_LIMIT);
}

const CLIENT_TEXTS: ReadonlySet<string> = new Set([
  feedbackMessages.desktopOnly,
  feedbackMessages.tooFast,
  feedbackMessages.notSent,
]);

/** The error line after a failed send: the client's own texts as they are, anything else as a plain "didn't send". */
export function sendErrorText(error: unknown): string {
  return error instanceof Error && CLIENT_TEXTS.has(error.message) ? error.message : NOT_SENT_TEXT;
}

export function statusChip(status: string): { readonly text: string; readonly tone: "accent" | "ok" | "muted" } {
  if (status === "replied") return { text: "Replied", tone: "accent" };
  if (status === "closed") return { text: "Resolved", tone: "ok" };
  return { text: "Waiting for a reply", tone: "muted" };
}

// Building a format is far dearer than using one, and a thread shows hundreds of times.
const timeFormats = new Map<string | undefined, Intl.DateTimeFormat>();

/** A message's time in the user's locale; empty when it does not parse. */
export function messageTime(createdAt: string, locale?: string): string {
  const time = Date.parse(createdAt);
  if (!Number.isFinite(time)) return "";
  let format = timeFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" });
    timeFormats.set(locale, format);
  }
  return format.format(time);
}
