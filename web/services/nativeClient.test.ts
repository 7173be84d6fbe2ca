import { describe, expect, it, vi } from "vitest";
import {
  CLIENT_LIBRARY,
  createNativeClient,
  InstallationRevokedError,
  NativeClientRequestError,
  REVOKED_MESSAGE,
  type AttributionState,
  type DeviceDetails,
  type NativeClientOptions,
} from "./nativeClient";
import { answer, deferred, FakeHttp, noConnection, type SentRequest } from "./serviceFakes";

const ORIGIN = "https://attribution.example";
const REGISTER = "/api/v1/installations";
const EVENTS = "/api/v1/app/events";
const CLAIM = "/api/v1/installations/handoffs/claim";
const NOW = Date.parse("2024-05-06T07:08:09.123Z");
const DEVICE: DeviceDetails = {
  platform: "linux",
  appVersion: "1.2.3",
  architecture: "x86_64",
  locale: "en-US",
  timezone: "Europe/Berlin",
  metadata: { preexisting: false },
};

/** The registration body that DEVICE gives, members in the order they are sent. */
const REGISTRATION = {
  platform: "linux",
  app_version: "1.2.3",
  architecture: "x86_64",
  locale: "en-US",
  timezone: "Europe/Berlin",
  metadata: { preexisting: false },
};

const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

/** The service as it answers when all is well. */
function goodService(request: SentRequest) {
  const body = request.body as Record<string, unknown>;
  if (request.path === REGISTER) {
    return answer(201, { data: { installation_id: body.installation_id, access_token: "token-1" } });
  }
  if (request.path === CLAIM) return answer(200, { data: { token_claimed: true } });
  return answer(202, { data: { recorded: true } });
}

/** A client over a store in memory, the scripted service and a counting UUID source. */
function setup(stored?: unknown, options: Partial<NativeClientOptions> = {}) {
  const http = new FakeHttp(goodService);
  let ids = 0;
  const store = {
    value: stored,
    saved: [] as AttributionState[],
    /** How many requests had been sent at each save. */
    requestsAtSave: [] as number[],
    load: vi.fn(async () => store.value),
    save: vi.fn(async (state: AttributionState) => {
      store.saved.push(state);
      store.requestsAtSave.push(http.sent.length);
      store.value = JSON.parse(JSON.stringify(state)) as unknown;
    }),
  };
  const rejections: unknown[] = [];
  const client = createNativeClient({
    reportingOrigin: ORIGIN,
    store,
    fetch: http.fetch,
    crypto: { randomUUID: () => uuid((ids += 1)) },
    now: () => NOW,
    onEventRejected: (record) => rejections.push(record),
    ...options,
  });
  const state = () => store.value as AttributionState;
  return { http, store, client, state, rejections };
}

/** A registered installation with events queued under it. */
function registered(pending: AttributionState["pending_events"] = [], extra: Partial<AttributionState> = {}) {
  return {
    installation_id: uuid(900),
    access_token: "token-0",
    pending_events: pending,
    completed_once: [],
    credential_revoked: false,
    app_version: "1.2.3",
    rejected_events: [],
    ...extra,
  };
}

const queued = (n: number, once_key?: string) => ({
  event_id: uuid(800 + n),
  event_type: "app.activated" as const,
  occurred_at: "2024-01-01T00:00:00.000Z",
  ...(once_key ? { once_key } : {}),
});

describe("createNativeClient", () => {
  it.each<[string, unknown, string | RegExp]>([
    ["no options", undefined, "Native client options are required."],
    ["options not an object", "https://a.example", "Native client options are required."],
    ["no origin", { reportingOrigin: " " }, "reportingOrigin is required."],
    ["an origin that is no URL", { reportingOrigin: "attribution" }, /Invalid URL/],
    ["plain http elsewhere", { reportingOrigin: "http://a.example" }, "reportingOrigin must use HTTPS outside localhost."],
    ["another scheme", { reportingOrigin: "ftp://localhost" }, "reportingOrigin must use HTTPS outside localhost."],
    ["a path", { reportingOrigin: "https://a.example/api" }, "reportingOrigin must be an origin without a path."],
    ["a query", { reportingOrigin: "https://a.example/?x=1" }, "reportingOrigin must be an origin without a path."],
    ["a fragment", { reportingOrigin: "https://a.example/#x" }, "reportingOrigin must be an origin without a path."],
    ["no store", { store: undefined }, "A durable store with async load() and save(state) is required."],
    ["a store without save", { store: { load: async () => undefined } }, "A durable store with async load() and save(state) is required."],
    ["a fetch that is not a function", { fetch: "fetch" }, "A fetch implementation is required."],
    ["crypto without randomUUID", { crypto: {} }, "crypto.randomUUID is required."],
  ])("refuses %s", (_, options, message) => {
    const base = { reportingOrigin: ORIGIN, store: { load: async () => undefined, save: async () => {} } };
    const given = options === undefined || typeof options === "string" ? options : { ...base, ...(options as object) };
    expect(() => createNativeClient(given as NativeClientOptions)).toThrow(message);
  });

  it.each([
    ["https://attribution.example/", "https://attribution.example"],
    ["https://attribution.example:8443", "https://attribution.example:8443"],
    ["https://attribution.example:443", "https://attribution.example"],
    ["http://localhost:8080", "http://localhost:8080"],
  ])("sends to %s as %s", async (reportingOrigin, origin) => {
    const { client, http } = setup(undefined, { reportingOrigin });
    await client.initialize(DEVICE);
    expect(http.sent[0]!.url).toBe(`${origin}${REGISTER}`);
  });
});

describe("initialize", () => {
  it("registers a fresh installation, queues and delivers the install event", async () => {
    const { client, http, store, state } = setup();
    const summary = await client.initialize(DEVICE);

    const [registration, event] = http.sent;
    expect(registration!.headers).toEqual({
      Accept: "application/json",
      "Content-Type": "application/json",
      "X-Client-Library": CLIENT_LIBRARY,
      "Idempotency-Key": `installation:${uuid(1)}`,
    });
    expect(JSON.stringify(registration!.body)).toBe(
      JSON.stringify({ installation_id: uuid(1), ...REGISTRATION }),
    );
    // The installation id and its registration are stored before the first request.
    expect(store.saved[0]).toMatchObject({ installation_id: uuid(1), pending_registration: { platform: "linux" } });
    expect(store.requestsAtSave[0]).toBe(0);

    expect(event!.path).toBe(EVENTS);
    expect(event!.headers).toMatchObject({ Authorization: "Bearer token-1", "Idempotency-Key": uuid(2) });
    expect(JSON.stringify(event!.body)).toBe(
      JSON.stringify({ event_type: "app.install", occurred_at: "2024-05-06T07:08:09.123Z", app_version: "1.2.3" }),
    );
    expect(JSON.stringify(state())).toBe(
      JSON.stringify({
        installation_id: uuid(1),
        access_token: "token-1",
        pending_events: [],
        completed_once: ["lifecycle.install"],
        credential_revoked: false,
        app_version: "1.2.3",
        rejected_events: [],
      }),
    );
    expect(summary).toEqual({
      installationId: uuid(1),
      registered: true,
      revoked: false,
      appVersion: "1.2.3",
      clientLibrary: CLIENT_LIBRARY,
      pendingEvents: 0,
      rejectedEvents: [],
    });

    // A second start sends nothing new.
    http.takePaths();
    await client.initialize(DEVICE);
    expect(http.takePaths()).toEqual([]);
  });

  it.each<[string, unknown, string]>([
    ["no details", undefined, "Device details are required."],
    ["details that are no object", "linux", "Device details are required."],
    ["a blank platform", { ...DEVICE, platform: "  " }, "device.platform is required."],
    ["no version", { platform: "linux" }, "device.appVersion is required."],
  ])("with %s fails before any request", async (_, device, message) => {
    const { client, http } = setup();
    await expect(client.initialize(device as DeviceDetails)).rejects.toThrow(new TypeError(message));
    expect(http.sent).toEqual([]);
  });

  it("keeps the registration pending when the answer names another installation, and retries it unchanged", async () => {
    const { client, http, state } = setup();
    http.script(REGISTER, answer(201, { data: { installation_id: uuid(99), access_token: "x" } }));
    await expect(client.initialize(DEVICE)).rejects.toThrow(
      new TypeError("Installation registration returned invalid data."),
    );
    expect(state()).toMatchObject({ installation_id: uuid(1), pending_registration: { app_version: "1.2.3" } });
    expect(state().access_token).toBeUndefined();

    await client.initialize({ ...DEVICE, appVersion: "2.0.0" });
    const [first, retry] = http.to(REGISTER);
    expect(retry!.body).toEqual(first!.body);
    expect(retry!.headers["Idempotency-Key"]).toBe(`installation:${uuid(1)}`);
    expect(state()).toMatchObject({ access_token: "token-1", app_version: "2.0.0" });
    expect(state().pending_registration).toBeUndefined();
  });

  it.each([
    [answer(201, { data: { installation_id: uuid(1), access_token: "" } })],
    [answer(201, { data: { installation_id: uuid(1) } })],
    [answer(201, [1, 2])],
    [answer(201, undefined, { text: "", contentType: "text/plain" })],
  ])("refuses a registration answer without a token: %#", async (reply) => {
    const { client, http } = setup();
    http.script(REGISTER, reply);
    await expect(client.initialize(DEVICE)).rejects.toThrow("Installation registration returned invalid data.");
  });

  it("claims a hand-off token with the trimmed token and fails with the claim's failure", async () => {
    const { client, http, state } = setup();
    await client.initialize(DEVICE, { handoffToken: "  abc-123 " });
    expect(http.to(CLAIM)[0]).toMatchObject({ body: { token: "abc-123" }, headers: { Authorization: "Bearer token-1" } });
    expect(http.to(CLAIM)[0]!.headers["Idempotency-Key"]).toBeUndefined();

    http.script(CLAIM, answer(401, { message: "nope" }));
    const failure = client.initialize(DEVICE, { handoffToken: "abc-123" });
    await expect(failure).rejects.toMatchObject({ name: "NativeClientRequestError", status: 401, message: "nope" });
    // A refused claim does not revoke the credential.
    expect(state()).toMatchObject({ access_token: "token-1", credential_revoked: false });
  });

  it("starts a new installation after a revocation, carrying the queue but not the once keys", async () => {
    const revoked = {
      ...registered([queued(1)], { completed_once: ["lifecycle.install", "first-game"] }),
      access_token: undefined,
      credential_revoked: true,
    };
    const { client, http, state, store } = setup(revoked);
    await expect(client.initialize(undefined as unknown as DeviceDetails)).rejects.toThrow("Device details are required.");
    expect(store.save).not.toHaveBeenCalled();

    await client.initialize(DEVICE);
    expect(http.to(REGISTER)[0]!.body).toMatchObject({ installation_id: uuid(1) });
    expect(http.to(EVENTS).map((event) => event.headers["Idempotency-Key"])).toEqual([uuid(801), uuid(2)]);
    expect(state()).toMatchObject({
      installation_id: uuid(1),
      credential_revoked: false,
      completed_once: ["lifecycle.install"],
      pending_events: [],
    });
  });
});

describe("delivery", () => {
  it.each<[string, "delivered" | "rejected" | "kept", () => ReturnType<typeof answer> | Error]>([
    ["200", "delivered", () => answer(200, { data: {} })],
    ["202 with an empty JSON body", "delivered", () => answer(202, undefined)],
    ["204 with no body", "delivered", () => answer(204, undefined, { contentType: "" })],
    ["400", "rejected", () => answer(400, { message: "bad event" })],
    ["409", "rejected", () => answer(409, { message: "duplicate" })],
    ["422 in plain text", "rejected", () => answer(422, undefined, { text: "unprocessable", contentType: "text/plain" })],
    ["408", "kept", () => answer(408, { message: "slow" })],
    ["425", "kept", () => answer(425, { message: "early" })],
    ["429", "kept", () => answer(429, { message: "later" })],
    ["500", "kept", () => answer(500, { message: "oops" })],
    ["503 with an empty body", "kept", () => answer(503, undefined, { contentType: "text/plain" })],
    ["200 labelled JSON that does not parse", "kept", () => answer(200, undefined, { text: '{"data": [' })],
    ["no connection", "kept", () => noConnection()],
  ])("an event answered %s is %s", async (_, outcome, reply) => {
    const { client, http, state, rejections } = setup(registered([queued(1, "first-game"), queued(2)]));
    http.script(EVENTS, reply());
    const flushed = client.flush();
    if (outcome === "kept") {
      await expect(flushed).rejects.toThrow();
      expect(http.to(EVENTS)).toHaveLength(1);
      expect(state().pending_events.map((event) => event.event_id)).toEqual([uuid(801), uuid(802)]);
      expect(state().completed_once).toEqual([]);
      // The next delivery sends the same event again, with the same key and body.
      await expect(client.flush()).resolves.toEqual({ pending: 0 });
      const [first, again] = http.to(EVENTS);
      expect(again!.headers["Idempotency-Key"]).toBe(first!.headers["Idempotency-Key"]);
      expect(again!.body).toEqual(first!.body);
      return;
    }
    await expect(flushed).resolves.toEqual({ pending: 0 });
    expect(http.to(EVENTS)).toHaveLength(2);
    expect(state().completed_once).toEqual(["first-game"]);
    if (outcome === "rejected") {
      expect(state().rejected_events).toEqual([
        expect.objectContaining({ event_id: uuid(801), status: expect.any(Number), rejected_at: "2024-05-06T07:08:09.123Z" }),
      ]);
      expect(rejections).toEqual([expect.objectContaining({ eventId: uuid(801), eventType: "app.activated" })]);
    } else {
      expect(state().rejected_events).toEqual([]);
      expect(rejections).toEqual([]);
    }
  });

  // A refused event reports the text in its result, a failed one in the error.
  it.each<[string, ReturnType<typeof answer>, number, string]>([
    ["a JSON message", answer(409, { message: "already there" }), 409, "already there"],
    ["a plain-text answer", answer(409, undefined, { text: "gone away", contentType: "text/plain" }), 409, "gone away"],
    ["an empty answer", answer(409, undefined, { contentType: "text/plain" }), 409, "Native client request failed with HTTP 409."],
    ["a message that is no text", answer(503, { message: 5 }), 503, "Native client request failed with HTTP 503."],
  ])("takes the error's text from %s", async (_, reply, status, message) => {
    const { client, http } = setup(registered());
    http.script(EVENTS, reply);
    const outcome = await client.track("app.activated").catch((error: unknown) => error);
    expect(outcome).toMatchObject({ status, message });
  });

  it("stops at a 401: earlier events are delivered, the rest stay, and the credential is gone", async () => {
    const { client, http, state } = setup(registered([queued(1), queued(2), queued(3)]));
    http.script(EVENTS, answer(202, {}), answer(401, { message: "revoked" }));
    await expect(client.flush()).rejects.toEqual(new InstallationRevokedError());
    expect(state().pending_events.map((event) => event.event_id)).toEqual([uuid(802), uuid(803)]);
    expect(state()).toMatchObject({ credential_revoked: true });
    expect(state().access_token).toBeUndefined();

    http.takePaths();
    await expect(client.track("app.activated")).rejects.toThrow(REVOKED_MESSAGE);
    await expect(client.claimHandoff("abc")).rejects.toBeInstanceOf(InstallationRevokedError);
    expect(http.sent).toEqual([]);
  });

  it("keeps the last 50 rejections", async () => {
    const earlier = Array.from({ length: 50 }, (_, n) => ({ ...queued(100 + n), status: 409, message: "old", rejected_at: "x" }));
    const { client, http, state } = setup(registered([], { rejected_events: earlier }));
    http.script(EVENTS, answer(409, { message: "new" }));
    await expect(client.track("app.activated")).resolves.toMatchObject({ rejected: true, message: "new" });
    expect(state().rejected_events).toHaveLength(50);
    expect(state().rejected_events[0]!.event_id).toBe(uuid(901));
    expect(state().rejected_events.at(-1)!.message).toBe("new");
    expect((await client.installation()).rejectedEvents.at(-1)).toEqual({
      eventId: uuid(1),
      eventType: "app.activated",
      status: 409,
      message: "new",
      rejectedAt: "2024-05-06T07:08:09.123Z",
    });
  });
});

describe("track and trackOnce", () => {
  it("fails for another type before reading the state", async () => {
    const { client, store } = setup(registered());
    await expect(client.track("app.purchase")).rejects.toThrow(new TypeError("Unsupported native event type: app.purchase."));
    await expect(client.trackOnce("k", "app.purchase")).rejects.toThrow("Unsupported native event type: app.purchase.");
    await expect(client.trackOnce(" ", "app.activated")).rejects.toThrow(new TypeError("onceKey is required."));
    expect(store.load).not.toHaveBeenCalled();
  });

  it.each<[string, (client: ReturnType<typeof setup>["client"]) => Promise<unknown>, string]>([
    ["track", (client) => client.track("app.activated"), "Initialize the native client before tracking events."],
    ["trackOnce", (client) => client.trackOnce("k", "app.activated"), "Initialize the native client before tracking events."],
    ["flush", (client) => client.flush(), "Initialize the native client before sending events."],
    ["claimHandoff", (client) => client.claimHandoff("abc"), "Initialize the native client before claiming a handoff."],
  ])("%s before initialize fails", async (_, operation, message) => {
    const { client, http } = setup();
    await expect(operation(client)).rejects.toThrow(message);
    expect(http.sent).toEqual([]);
  });

  it("builds the event from the options", async () => {
    const { client, http } = setup(registered());
    await client.track("app.activated", { occurredAt: "2024-02-03T04:05:06Z", value: 4.5, currency: "eur", payload: { a: 1 } });
    expect(JSON.stringify(http.to(EVENTS)[0]!.body)).toBe(
      JSON.stringify({
        event_type: "app.activated",
        occurred_at: "2024-02-03T04:05:06Z",
        value: 4.5,
        currency: "EUR",
        payload: { a: 1 },
        app_version: "1.2.3",
      }),
    );
    await expect(client.track("app.activated", { occurredAt: "yesterday" })).rejects.toThrow(
      new TypeError("occurredAt must be an ISO-8601 date."),
    );
  });

  it("sends a once key's event once: skipped when completed, the queued one when still pending", async () => {
    const { client, http } = setup(registered([queued(1, "first-game")]));
    const sent = await client.trackOnce(" first-game ", "app.install", { value: 9 });
    expect(sent).toEqual({ skipped: false, eventId: uuid(801), rejected: false });
    expect(http.to(EVENTS)[0]!.body).toEqual({
      event_type: "app.activated",
      occurred_at: "2024-01-01T00:00:00.000Z",
      app_version: "1.2.3",
    });
    http.takePaths();
    await expect(client.trackOnce("first-game", "app.activated")).resolves.toEqual({
      skipped: true,
      reason: "already_tracked",
    });
    expect(http.sent).toEqual([]);
  });
});

describe("claimHandoff", () => {
  it("hands back the answer's data and needs a token", async () => {
    const { client } = setup(registered());
    await expect(client.claimHandoff(" tok ")).resolves.toEqual({ token_claimed: true });
    await expect(client.claimHandoff("  ")).rejects.toThrow(new TypeError("A handoff token is required."));
  });
});

describe("reading the state", () => {
  it("repairs what it cannot use and keeps the rest", async () => {
    const stored = {
      installation_id: "not-a-uuid",
      access_token: "",
      pending_events: [queued(1), { ...queued(2), event_type: "app.purchase" }, { ...queued(3), event_id: "x" }, "junk"],
      completed_once: ["a", "", 5, "a"],
      pending_registration: { platform: "linux" },
      credential_revoked: "yes",
      app_version: 3,
      rejected_events: "none",
    };
    const { client, store } = setup(stored);
    const first = await client.installation();
    const second = await client.installation();
    expect(first).toMatchObject({ registered: false, revoked: false, appVersion: null, pendingEvents: 1, rejectedEvents: [] });
    // Until something is saved, each read draws another id.
    expect(first.installationId).toBe(uuid(1));
    expect(second.installationId).toBe(uuid(2));
    expect(store.save).not.toHaveBeenCalled();

    await client.initialize(DEVICE);
    expect(store.saved[0]).toEqual({
      installation_id: uuid(3),
      pending_events: [queued(1)],
      completed_once: ["a"],
      pending_registration: REGISTRATION,
      credential_revoked: false,
      rejected_events: [],
    });
  });

  it("fails an operation with the store's failure", async () => {
    const { client } = setup(undefined, {
      store: { load: async () => registered(), save: async () => Promise.reject(new Error("disk full")) },
    });
    await expect(client.track("app.activated")).rejects.toThrow("disk full");
  });
});

describe("running one after the other", () => {
  it("starts each operation when the one before has settled, failed or not", async () => {
    const { client, http } = setup(registered());
    const held = deferred<ReturnType<typeof answer>>();
    http.script(EVENTS, held.promise);
    const first = client.track("app.activated");
    const second = client.track("app.activated");
    const third = client.installation();
    await expect(third).resolves.toMatchObject({ pendingEvents: 0 });
    await vi.waitFor(() => expect(http.to(EVENTS)).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(http.to(EVENTS)).toHaveLength(1);

    held.resolve(answer(500, {}));
    await expect(first).rejects.toBeInstanceOf(NativeClientRequestError);
    await expect(second).resolves.toMatchObject({ rejected: false });
    // The second delivery sent the first event again, then its own.
    expect(http.to(EVENTS).map((event) => event.headers["Idempotency-Key"])).toEqual([uuid(1), uuid(1), uuid(2)]);
  });
});
