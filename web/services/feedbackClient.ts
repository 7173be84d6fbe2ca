import { isRecord } from "../model/valueRules";
import type { HttpFetch, HttpRequest, HttpResponse } from "./http";

/*
 * The conversation between the user and the support team. The service knows the user
 * only as a device: a random device id, created once, is exchanged for a device token
 * that goes with every feedback request as a bearer credential.
 */

export const DEVICE_ID_KEY = "tarvex.device.id.v1";
export const AUTH_TOKEN_KEY = "tarvex.auth.token.v1";
/** How often the main window asks whether the support team has answered. */
export const UNREAD_POLL_MS = 300_000;
const DEVICE_ID_BYTES = 32;
const SHORTEST_DEVICE_ID = 32;

export const feedbackMessages = {
  desktopOnly: "Feedback works in the desktop app.",
  tooFast: "You're sending messages very fast. Wait a minute and try again.",
  notSent: "Your message didn't send. Check your connection and try again.",
  loadFailed: (status: number) => `feedback_load_failed_${status}`,
} as const;

export interface FeedbackMessage {
  readonly id: string;
  /** "admin" for the support team, "user" for this device's user. */
  readonly author: string;
  readonly body: string;
  readonly created_at: string;
}

export interface FeedbackThread {
  /** "replied", "closed", or anything else while waiting for an answer. */
  readonly status: string;
  /** Oldest first. */
  readonly messages: readonly FeedbackMessage[];
}

/** The part of the page's storage the client uses. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface FeedbackClientOptions {
  readonly fetch: HttpFetch;
  /** The service base URL, without a trailing "/". */
  readonly serviceOrigin: () => Promise<string>;
  readonly inDesktop: boolean;
  /** The page's storage, or undefined where it cannot be used. */
  readonly storage: () => KeyValueStorage | undefined;
  readonly randomBytes: (count: number) => Uint8Array;
  /** The name the service shows for this device. */
  readonly deviceName: () => Promise<string>;
}

export interface FeedbackClient {
  getDeviceId(): string;
  getDeviceToken(): Promise<string | null>;
  authedRequest(path: string, request?: HttpRequest): Promise<HttpResponse>;
  /** The conversation, or null when the service has none. */
  loadFeedbackThread(): Promise<FeedbackThread | null>;
  sendFeedback(message: string): Promise<FeedbackThread | null>;
  /** Never fails: every failure is "no unread answer". */
  hasUnreadFeedback(): Promise<boolean>;
  /**
   * Asks `hasUnreadFeedback` now and every `intervalMs`, handing each answer to `onAnswer`;
   * returns the stop, after which late answers are dropped.
   */
  pollUnreadFeedback(onAnswer: (unread: boolean) => void, intervalMs?: number): () => void;
}

const isFilledText = (value: unknown): value is string => typeof value === "string" && value !== "";

function readMessage(value: unknown): FeedbackMessage | undefined {
  if (!isRecord(value)) return undefined;
  const { id, author, body, created_at } = value;
  if (typeof id !== "string" || typeof author !== "string" || typeof body !== "string") return undefined;
  return { id, author, body, created_at: typeof created_at === "string" ? created_at : "" };
}

/** The answer's `thread`, with malformed messages left out; null when there is none. */
function readThread(answer: unknown): FeedbackThread | null {
  const thread = isRecord(answer) ? answer.thread : undefined;
  if (!isRecord(thread)) return null;
  const messages = Array.isArray(thread.messages) ? thread.messages : [];
  return {
    status: typeof thread.status === "string" ? thread.status : "",
    messages: messages.map(readMessage).filter((message) => message !== undefined),
  };
}

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export function createFeedbackClient(options: FeedbackClientOptions): FeedbackClient {
  const { fetch, inDesktop } = options;

  function storage(): KeyValueStorage {
    const found = options.storage();
    if (!found) throw new Error("the page's storage is not available");
    return found;
  }

  function getDeviceId(): string {
    const store = storage();
    const stored = store.getItem(DEVICE_ID_KEY);
    if (stored !== null && stored.length >= SHORTEST_DEVICE_ID) return stored;
    const id = hex(options.randomBytes(DEVICE_ID_BYTES));
    store.setItem(DEVICE_ID_KEY, id);
    return id;
  }

  async function getDeviceToken(): Promise<string | null> {
    try {
      if (!inDesktop) return null;
      const stored = storage().getItem(AUTH_TOKEN_KEY);
      if (isFilledText(stored)) return stored;
      const hardwareId = getDeviceId();
      const response = await fetch(`${await options.serviceOrigin()}/api/auth/device`, {
        method: "POST",
        headers: { "Content-Type": "application/json", Accept: "application/json" },
        body: JSON.stringify({ hardware_id: hardwareId, device_name: await options.deviceName() }),
      });
      if (!response.ok) return null;
      const answer = await response.json();
      const token = isRecord(answer) ? answer.token : undefined;
      if (!isFilledText(token)) return null;
      storage().setItem(AUTH_TOKEN_KEY, token);
      return token;
    } catch {
      return null;
    }
  }

  // One sign-in per page load, shared by every request, until a 401 forgets it.
  let tokenRequest: Promise<string | null> | undefined;
  const sharedToken = (): Promise<string | null> => (tokenRequest ??= getDeviceToken());

  async function authedRequest(path: string, request: HttpRequest = {}): Promise<HttpResponse> {
    if (!inDesktop) throw new Error(feedbackMessages.desktopOnly);
    const url = `${await options.serviceOrigin()}${path}`;
    const send = async (token: Promise<string | null>) => {
      const bearer = await token;
      return fetch(url, {
        ...request,
        headers: {
          Accept: "application/json",
          ...request.headers,
          ...(bearer === null ? {} : { Authorization: `Bearer ${bearer}` }),
        },
      });
    };
    const used = sharedToken();
    const first = await send(used);
    if (first.status !== 401) return first;
    // Only the first request refused with this token renews it; the others wait for that.
    if (tokenRequest === used) {
      try {
        storage().removeItem(AUTH_TOKEN_KEY);
      } catch {
        // The sign-in below replaces it anyway.
      }
      tokenRequest = undefined;
    }
    return send(sharedToken());
  }

  async function hasUnreadFeedback(): Promise<boolean> {
    if (!inDesktop) return false;
    try {
      const response = await authedRequest("/api/feedback/unread", { method: "GET" });
      if (!response.ok) return false;
      const answer = await response.json();
      return isRecord(answer) && Boolean(answer.unread);
    } catch {
      return false;
    }
  }

  return {
    getDeviceId,
    getDeviceToken,
    authedRequest,

    async loadFeedbackThread() {
      const response = await authedRequest("/api/feedback", { method: "GET" });
      if (!response.ok) throw new Error(feedbackMessages.loadFailed(response.status));
      return readThread(await response.json());
    },

    async sendFeedback(message) {
      const response = await authedRequest("/api/feedback", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ message }),
      });
      if (response.status === 429) throw new Error(feedbackMessages.tooFast);
      if (!response.ok) throw new Error(feedbackMessages.notSent);
      return readThread(await response.json());
    },

    hasUnreadFeedback,

    pollUnreadFeedback(onAnswer, intervalMs = UNREAD_POLL_MS) {
      let stopped = false;
      const poll = () => {
        void hasUnreadFeedback().then((unread) => {
          if (!stopped) onAnswer(unread);
        });
      };
      poll();
      const timer = setInterval(poll, intervalMs);
      return () => {
        stopped = true;
        clearInterval(timer);
      };
    },
  };
}
