import { isRecord } from "../model/valueRules";
import type { HttpFetch, HttpResponse } from "./http";

/*
 * The attribution client: registers this installation with the attribution service, keeps
 * a durable queue of attribution events and delivers each with an idempotency key, so a
 * resend after a lost answer is harmless, and claims an installer hand-off token. It knows
 * nothing of windows or files: the origin, the store, HTTP, the random source and the
 * clock are handed to it.
 */

export const CLIENT_LIBRARY = "@vornhelm/ads-native-client/0.2.0";
export const SUPPORTED_EVENT_TYPES = ["app.install", "app.activated"] as const;
export type NativeEventType = (typeof SUPPORTED_EVENT_TYPES)[number];
export const INSTALL_ONCE_KEY = "lifecycle.install";
export const REJECTION_HISTORY_LIMIT = 50;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

const PATH_INSTALLATIONS = "/api/v1/installations";
const PATH_EVENTS = "/api/v1/app/events";
const PATH_HANDOFF_CLAIM = "/api/v1/installations/handoffs/claim";

export const REVOKED_MESSAGE =
  "The installation credential was revoked. Call initialize() to register again.";

// ---- Records ---------------------------------------------------------------------------

export interface AttributionEvent {
  readonly event_id: string;
  readonly event_type: NativeEventType;
  readonly occurred_at: string;
  readonly value?: unknown;
  readonly currency?: string;
  readonly payload?: unknown;
  readonly once_key?: string;
}

export interface RejectedEvent extends AttributionEvent {
  readonly status: number;
  readonly message: string;
  readonly rejected_at: string;
}

export interface RegistrationDetails {
  readonly platform: string;
  readonly app_version: string;
  readonly architecture?: string;
  readonly locale?: string;
  readonly timezone?: string;
  readonly metadata?: Readonly<Record<string, unknown>>;
}

export interface AttributionState {
  readonly installation_id: string;
  readonly access_token?: string;
  readonly pending_events: readonly AttributionEvent[];
  readonly completed_once: readonly string[];
  readonly pending_registration?: RegistrationDetails;
  readonly credential_revoked: boolean;
  readonly app_version?: string;
  readonly rejected_events: readonly RejectedEvent[];
}

export interface DeviceDetails {
  readonly platform: string;
  readonly appVersion: string;
  readonly architecture?: string;
  readonly locale?: string;
  readonly timezone?: string;
  readonly metadata?: Readonly<Record<string, unknown>>;
}

export interface AttributionStore {
  load(): Promise<unknown>;
  save(state: AttributionState): Promise<void>;
}

export interface EventRejection {
  readonly eventId: string;
  readonly eventType: string;
  readonly status: number;
  readonly message: string;
  readonly response: unknown;
}

export interface NativeClientOptions {
  readonly reportingOrigin: string;
  readonly store: AttributionStore;
  readonly fetch?: HttpFetch;
  readonly crypto?: { randomUUID(): string };
  readonly now?: () => number;
  readonly onEventRejected?: (rejection: EventRejection) => void;
}

export interface EventOptions {
  readonly occurredAt?: string | Date;
  readonly value?: unknown;
  readonly currency?: string;
  readonly payload?: unknown;
}

export interface InstallationSummary {
  readonly installationId: string;
  readonly registered: boolean;
  readonly revoked: boolean;
  readonly appVersion: string | null;
  readonly clientLibrary: string;
  readonly pendingEvents: number;
  readonly rejectedEvents: readonly {
    readonly eventId: string;
    readonly eventType: string;
    readonly status: number;
    readonly message: string;
    readonly rejectedAt: string;
  }[];
}

export type TrackResult =
  | { readonly eventId: string; readonly rejected: false }
  | { readonly eventId: string; readonly rejected: true; readonly status: number; readonly message: string };

export type TrackOnceResult =
  | { readonly skipped: true; readonly reason: "already_tracked" }
  | ({ readonly skipped: false } & TrackResult);

export interface NativeClient {
  initialize(device: DeviceDetails, options?: { readonly handoffToken?: string }): Promise<InstallationSummary>;
  track(eventType: string, options?: EventOptions): Promise<TrackResult>;
  trackOnce(onceKey: string, eventType: string, options?: EventOptions): Promise<TrackOnceResult>;
  claimHandoff(token: string): Promise<unknown>;
  flush(): Promise<{ readonly pending: number }>;
  installation(): Promise<InstallationSummary>;
}

// ---- Errors ----------------------------------------------------------------------------

/** The service answered outside 200 to 299. */
export class NativeClientRequestError extends Error {
  override readonly name = "NativeClientRequestError";
  constructor(
    message: string,
    readonly status: number,
    readonly response: unknown,
  ) {
    super(message);
  }
}

/** The service refused the installation's credential; only a new initialize() helps. */
export class InstallationRevokedError extends Error {
  override readonly name = "InstallationRevokedError";
  constructor() {
    super(REVOKED_MESSAGE);
  }
}

// ---- Reading and writing the state -----------------------------------------------------

const isText = (value: unknown): value is string => typeof value === "string";
const isFilledText = (value: unknown): value is string => isText(value) && value !== "";
const isBlank = (value: unknown): boolean => !isText(value) || value.trim() === "";

function isSupportedType(value: unknown): value is NativeEventType {
  return (SUPPORTED_EVENT_TYPES as readonly unknown[]).includes(value);
}

function isStoredEvent(value: unknown): boolean {
  return (
    isRecord(value) &&
    isText(value.event_id) &&
    UUID.test(value.event_id) &&
    isSupportedType(value.event_type) &&
    isText(value.occurred_at)
  );
}

function storedEvents<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter(isStoredEvent) as T[]) : [];
}

/** Present members only, in the given order. */
function compact<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

function registrationFrom(value: unknown): RegistrationDetails | undefined {
  if (!isRecord(value) || !isFilledText(value.platform) || !isFilledText(value.app_version)) return undefined;
  return compact({
    platform: value.platform,
    app_version: value.app_version,
    architecture: value.architecture as string | undefined,
    locale: value.locale as string | undefined,
    timezone: value.timezone as string | undefined,
    metadata: value.metadata as RegistrationDetails["metadata"],
  });
}

function registrationOfDevice(device: DeviceDetails): RegistrationDetails {
  return compact({
    platform: device.platform,
    app_version: device.appVersion,
    architecture: device.architecture,
    locale: device.locale,
    timezone: device.timezone,
    metadata: device.metadata,
  });
}

/** The state as the operations use it: every member checked, the record in file order. */
function normaliseState(stored: unknown, randomUUID: () => string): AttributionState {
  const raw = isRecord(stored) ? stored : {};
  const id = raw.installation_id;
  return orderedState({
    installation_id: isText(id) && UUID.test(id) ? id : randomUUID(),
    access_token: isFilledText(raw.access_token) ? raw.access_token : undefined,
    pending_events: storedEvents<AttributionEvent>(raw.pending_events),
    completed_once: Array.isArray(raw.completed_once)
      ? [...new Set(raw.completed_once.filter(isFilledText))]
      : [],
    pending_registration: registrationFrom(raw.pending_registration),
    credential_revoked: raw.credential_revoked === true,
    app_version: isFilledText(raw.app_version) ? raw.app_version : undefined,
    rejected_events: storedEvents<RejectedEvent>(raw.rejected_events),
  });
}

function orderedState(state: AttributionState): AttributionState {
  return compact({
    installation_id: state.installation_id,
    access_token: state.access_token,
    pending_events: state.pending_events,
    completed_once: state.completed_once,
    pending_registration: state.pending_registration,
    credential_revoked: state.credential_revoked,
    app_version: state.app_version,
    rejected_events: state.rejected_events,
  });
}

function summaryOf(state: AttributionState): InstallationSummary {
  return {
    installationId: state.installation_id,
    registered: state.access_token !== undefined,
    revoked: state.credential_revoked,
    appVersion: state.app_version ?? null,
    clientLibrary: CLIENT_LIBRARY,
    pendingEvents: state.pending_events.length,
    rejectedEvents: state.rejected_events.map((event) => ({
      eventId: event.event_id,
      eventType: event.event_type,
      status: event.status,
      message: event.message,
      rejectedAt: event.rejected_at,
    })),
  };
}

function trackResultOf(state: AttributionState, eventId: string): TrackResult {
  const rejection = state.rejected_events.find((event) => event.event_id === eventId);
  return rejection
    ? { eventId, rejected: true, status: rejection.status, message: rejection.message }
    : { eventId, rejected: false };
}

function withCompleted(state: AttributionState, onceKey: string | undefined): readonly string[] {
  if (onceKey === undefined || state.completed_once.includes(onceKey)) return state.completed_once;
  return [...state.completed_once, onceKey];
}

// ---- Checks ----------------------------------------------------------------------------

function checkedOrigin(value: unknown): string {
  if (isBlank(value)) throw new TypeError("reportingOrigin is required.");
  const url = new URL(value as string);
  const https = url.protocol === "https:";
  if (!https && !(url.protocol === "http:" && url.hostname === "localhost")) {
    throw new TypeError("reportingOrigin must use HTTPS outside localhost.");
  }
  if (url.pathname !== "/" || url.search !== "" || url.hash !== "") {
    throw new TypeError("reportingOrigin must be an origin without a path.");
  }
  return url.origin;
}

function checkDevice(device: unknown): asserts device is DeviceDetails {
  if (!isRecord(device)) throw new TypeError("Device details are required.");
  if (isBlank(device.platform)) throw new TypeError("device.platform is required.");
  if (isBlank(device.appVersion)) throw new TypeError("device.appVersion is required.");
}

function checkEventType(eventType: unknown): asserts eventType is NativeEventType {
  if (!isSupportedType(eventType)) throw new TypeError(`Unsupported native event type: ${String(eventType)}.`);
}

function checkCredential(state: AttributionState, action: string): string {
  if (state.credential_revoked) throw new InstallationRevokedError();
  if (state.access_token === undefined) throw new Error(`Initialize the native client before ${action}.`);
  return state.access_token;
}

function isoTime(value: string | Date): string {
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) throw new TypeError("occurredAt must be an ISO-8601 date.");
    return value.toISOString();
  }
  if (!isText(value) || Number.isNaN(Date.parse(value))) throw new TypeError("occurredAt must be an ISO-8601 date.");
  return value;
}

// ---- The answer of a request -----------------------------------------------------------

async function readAnswer(response: HttpResponse): Promise<unknown> {
  const text = await response.text();
  let body: unknown;
  if ((response.headers.get("content-type") ?? "").includes("application/json")) {
    // An answer without a body has nothing to parse: it reads as an empty object.
    body = text.trim() === "" ? {} : (JSON.parse(text) as unknown);
  } else {
    body = text === "" ? {} : { message: text };
  }
  if (response.status < 200 || response.status > 299) {
    const message =
      isRecord(body) && isText(body.message)
        ? body.message
        : `Native client request failed with HTTP ${response.status}.`;
    throw new NativeClientRequestError(message, response.status, body);
  }
  return body;
}

/**
 * A 4xx that no later attempt will change: the request is refused for good. 401 is the
 * credential's own answer; 408, 425 and 429 ask to try again later.
 */
export function isRefusedForGood(error: unknown): error is NativeClientRequestError {
  return (
    error instanceof NativeClientRequestError &&
    error.status >= 400 &&
    error.status <= 499 &&
    ![401, 408, 425, 429].includes(error.status)
  );
}

// ---- The client ------------------------------------------------------------------------

export function createNativeClient(options: NativeClientOptions): NativeClient {
  if (!isRecord(options)) throw new TypeError("Native client options are required.");
  const origin = checkedOrigin(options.reportingOrigin);
  const store = options.store as Partial<AttributionStore> | undefined;
  if (!isRecord(store) || typeof store.load !== "function" || typeof store.save !== "function") {
    throw new TypeError("A durable store with async load() and save(state) is required.");
  }
  const load = store.load.bind(store);
  const saveState = store.save.bind(store);
  const givenFetch: unknown = options.fetch ?? globalThis.fetch?.bind(globalThis);
  if (typeof givenFetch !== "function") throw new TypeError("A fetch implementation is required.");
  const send = givenFetch as HttpFetch;
  const crypto = options.crypto ?? globalThis.crypto;
  if (!crypto || typeof crypto.randomUUID !== "function") throw new TypeError("crypto.randomUUID is required.");
  const randomUUID = () => crypto.randomUUID();
  const now = options.now ?? Date.now;
  const onEventRejected = typeof options.onEventRejected === "function" ? options.onEventRejected : undefined;
  const isoNow = () => new Date(now()).toISOString();

  async function readState(): Promise<AttributionState> {
    return normaliseState(await load(), randomUUID);
  }

  async function save(state: AttributionState): Promise<AttributionState> {
    const ordered = orderedState(state);
    await saveState(ordered);
    return ordered;
  }

  async function post(path: string, headers: Record<string, string>, body: object): Promise<unknown> {
    const response = await send(`${origin}${path}`, {
      method: "POST",
      headers: {
        Accept: "application/json",
        "Content-Type": "application/json",
        "X-Client-Library": CLIENT_LIBRARY,
        ...headers,
      },
      body: JSON.stringify(body),
    });
    return readAnswer(response);
  }

  async function register(state: AttributionState, device: unknown): Promise<AttributionState> {
    if (state.access_token !== undefined) return state;
    checkDevice(device);
    const details = state.pending_registration ?? registrationOfDevice(device);
    const answer = await post(
      PATH_INSTALLATIONS,
      { "Idempotency-Key": `installation:${state.installation_id}` },
      { installation_id: state.installation_id, ...details },
    );
    const data = isRecord(answer) ? answer.data : undefined;
    if (!isRecord(data) || data.installation_id !== state.installation_id || !isFilledText(data.access_token)) {
      throw new TypeError("Installation registration returned invalid data.");
    }
    return save({ ...state, access_token: data.access_token, pending_registration: undefined });
  }

  async function claim(state: AttributionState, token: unknown): Promise<unknown> {
    const accessToken = checkCredential(state, "claiming a handoff");
    if (isBlank(token)) throw new TypeError("A handoff token is required.");
    const answer = await post(
      PATH_HANDOFF_CLAIM,
      { Authorization: `Bearer ${accessToken}` },
      { token: (token as string).trim() },
    );
    return isRecord(answer) ? answer.data : undefined;
  }

  function sendEvent(state: AttributionState, accessToken: string, event: AttributionEvent): Promise<unknown> {
    return post(
      PATH_EVENTS,
      { Authorization: `Bearer ${accessToken}`, "Idempotency-Key": event.event_id },
      {
        event_type: event.event_type,
        occurred_at: event.occurred_at,
        value: event.value,
        currency: event.currency,
        payload: event.payload,
        app_version: state.app_version,
      },
    );
  }

  function tellRejected(event: AttributionEvent, error: NativeClientRequestError): void {
    try {
      onEventRejected?.({
        eventId: event.event_id,
        eventType: event.event_type,
        status: error.status,
        message: error.message,
        response: error.response,
      });
    } catch {
      // The listener's own failure is not the delivery's.
    }
  }

  async function deliver(start: AttributionState): Promise<AttributionState> {
    const accessToken = checkCredential(start, "sending events");
    let state = start;
    for (const event of start.pending_events) {
      let refusal: NativeClientRequestError | undefined;
      try {
        await sendEvent(state, accessToken, event);
      } catch (error) {
        if (error instanceof NativeClientRequestError && error.status === 401) {
          await save({ ...state, access_token: undefined, credential_revoked: true });
          throw new InstallationRevokedError();
        }
        if (!isRefusedForGood(error)) throw error;
        refusal = error;
      }
      // Delivered or refused for good, the event leaves the queue and its once key is done.
      state = await save({
        ...state,
        pending_events: state.pending_events.filter((queued) => queued.event_id !== event.event_id),
        completed_once: withCompleted(state, event.once_key),
        rejected_events: refusal
          ? [
              ...state.rejected_events,
              { ...event, status: refusal.status, message: refusal.message, rejected_at: isoNow() },
            ].slice(-REJECTION_HISTORY_LIMIT)
          : state.rejected_events,
      });
      if (refusal) tellRejected(event, refusal);
    }
    return state;
  }

  function newEvent(eventType: NativeEventType, options: EventOptions = {}, onceKey?: string): AttributionEvent {
    const occurredAt = options.occurredAt === undefined ? isoNow() : isoTime(options.occurredAt);
    return compact({
      event_id: randomUUID(),
      event_type: eventType,
      occurred_at: occurredAt,
      value: options.value,
      currency: options.currency === undefined ? undefined : String(options.currency).toUpperCase(),
      payload: options.payload,
      once_key: onceKey,
    });
  }

  // Every operation but installation() runs after the one before it has settled.
  let tail: Promise<unknown> = Promise.resolve();
  function serial<T>(operation: () => Promise<T>): Promise<T> {
    const run = tail.then(operation);
    tail = run.catch(() => undefined);
    return run;
  }

  const client: NativeClient = {
    initialize: (device, initOptions) =>
      serial(async () => {
        let state = await readState();
        if (state.credential_revoked) {
          checkDevice(device);
          state = await save({
            ...state,
            installation_id: randomUUID(),
            access_token: undefined,
            credential_revoked: false,
            completed_once: [],
            pending_registration: registrationOfDevice(device),
          });
        }
        if (state.access_token === undefined && state.pending_registration === undefined) {
          checkDevice(device);
          state = await save({ ...state, pending_registration: registrationOfDevice(device) });
        }
        state = await register(state, device);
        const appVersion = isRecord(device) ? device.appVersion : undefined;
        if (isFilledText(appVersion) && appVersion !== state.app_version) {
          state = await save({ ...state, app_version: appVersion });
        }
        const handoffToken = initOptions?.handoffToken;
        if (handoffToken !== undefined && handoffToken !== "") await claim(state, handoffToken);
        const installQueued =
          state.completed_once.includes(INSTALL_ONCE_KEY) ||
          state.pending_events.some((event) => event.once_key === INSTALL_ONCE_KEY);
        state = await save(
          installQueued
            ? state
            : { ...state, pending_events: [...state.pending_events, newEvent("app.install", {}, INSTALL_ONCE_KEY)] },
        );
        return summaryOf(await deliver(state));
      }),

    track: (eventType, eventOptions) =>
      serial(async () => {
        checkEventType(eventType);
        let state = await readState();
        checkCredential(state, "tracking events");
        const event = newEvent(eventType, eventOptions);
        state = await save({ ...state, pending_events: [...state.pending_events, event] });
        return trackResultOf(await deliver(state), event.event_id);
      }),

    trackOnce: (onceKey, eventType, eventOptions) =>
      serial(async (): Promise<TrackOnceResult> => {
        checkEventType(eventType);
        if (isBlank(onceKey)) throw new TypeError("onceKey is required.");
        const key = onceKey.trim();
        let state = await readState();
        checkCredential(state, "tracking events");
        if (state.completed_once.includes(key)) return { skipped: true, reason: "already_tracked" };
        let event = state.pending_events.find((queued) => queued.once_key === key);
        if (!event) {
          event = newEvent(eventType, eventOptions, key);
          state = await save({ ...state, pending_events: [...state.pending_events, event] });
        }
        return { skipped: false, ...trackResultOf(await deliver(state), event.event_id) };
      }),

    claimHandoff: (token) => serial(async () => claim(await readState(), token)),

    flush: () =>
      serial(async () => {
        const state = await deliver(await readState());
        return { pending: state.pending_events.length };
      }),

    installation: async () => summaryOf(await readState()),
  };
  return Object.freeze(client);
}
