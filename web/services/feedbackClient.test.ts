import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../app/fakeDesktop";
import {
  AUTH_TOKEN_KEY,
  createFeedbackClient,
  DEVICE_ID_KEY,
  UNREAD_POLL_MS,
  type KeyValueStorage,
} from "./feedbackClient";
import { answer, deferred, FakeHttp, noConnection, type Reply, type SentRequest } from "./serviceFakes";

const ORIGIN = "https://service.example";
const SIGN_IN = "/api/auth/device";
const FEEDBACK = "/api/feedback";
const UNREAD = "/api/feedback/unread";

const thread = {
  status: "replied",
  messages: [
    { id: "1", author: "user", body: "Hello", created_at: "2024-01-01T00:00:00Z" },
    { id: "2", author: "admin", body: "Hi!", created_at: "2024-01-02T00:00:00Z" },
  ],
};

/** The service as it answers when all is well: every sign-in gets a new token. */
function goodService() {
  let issued = 0;
  return (request: SentRequest): Reply => {
    if (request.path === SIGN_IN) return answer(200, { token: `token-${(issued += 1)}` });
    if (request.path === UNREAD) return answer(200, { unread: 0 });
    return answer(200, { thread });
  };
}

/** `storage` replaces the page's storage, which is otherwise a fresh one in memory. */
function setup({ inDesktop = true, storage: replaced }: { inDesktop?: boolean; storage?: KeyValueStorage } = {}) {
  const storage = new FakeStorage();
  const http = new FakeHttp(goodService());
  let fill = 0;
  const client = createFeedbackClient({
    fetch: http.fetch,
    serviceOrigin: async () => ORIGIN,
    inDesktop,
    storage: () => replaced ?? storage,
    randomBytes: (count) => new Uint8Array(count).fill((fill += 1)),
    deviceName: async () => "Tarvex on Windows",
  });
  return { http, client, storage };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("the device", () => {
  it("signs in once with a new 64-character id, then sends the token with every request", async () => {
    const { http, client, storage } = setup();
    await expect(client.loadFeedbackThread()).resolves.toEqual(thread);
    await client.hasUnreadFeedback();

    const id = "01".repeat(32);
    expect(storage.items.get(DEVICE_ID_KEY)).toBe(id);
    expect(storage.items.get(AUTH_TOKEN_KEY)).toBe("token-1");
    const [signIn, read, unread] = http.sent;
    expect(signIn).toMatchObject({
      url: `${ORIGIN}${SIGN_IN}`,
      method: "POST",
      headers: { "Content-Type": "application/json", Accept: "application/json" },
      body: { hardware_id: id, device_name: "Tarvex on Windows" },
    });
    expect(read!.headers).toEqual({ Accept: "application/json", Authorization: "Bearer token-1" });
    expect(unread).toMatchObject({ path: UNREAD, headers: { Authorization: "Bearer token-1" } });
    expect(http.sent).toHaveLength(3);
  });

  it.each([
    ["none", undefined, true],
    ["31 characters", "a".repeat(31), true],
    ["32 characters", "b".repeat(32), false],
    ["40 characters", "c".repeat(40), false],
  ])("with a stored id of %s makes a new one: %s", (_, stored, replaced) => {
    const { client, storage } = setup();
    if (stored) storage.items.set(DEVICE_ID_KEY, stored);
    const id = client.getDeviceId();
    expect(id).toBe(replaced ? "01".repeat(32) : stored);
    expect(storage.items.get(DEVICE_ID_KEY)).toBe(id);
  });

  it("shares one sign-in between requests made while it is pending", async () => {
    const { http, client } = setup();
    const held = deferred<ReturnType<typeof answer>>();
    http.script(SIGN_IN, held.promise);
    const requests = [client.loadFeedbackThread(), client.hasUnreadFeedback(), client.sendFeedback("hi")];
    held.resolve(answer(200, { token: "shared" }));
    await Promise.all(requests);
    expect(http.to(SIGN_IN)).toHaveLength(1);
    expect(http.sent.slice(1).map((request) => request.headers.Authorization)).toEqual([
      "Bearer shared",
      "Bearer shared",
      "Bearer shared",
    ]);
  });

  it.each<[string, () => Reply]>([
    ["500", () => answer(500, { token: "x" })],
    ["an answer without a token", () => answer(200, { token: "" })],
    ["an unreadable answer", () => answer(200, undefined, { text: "<" })],
    ["no connection", noConnection],
  ])("goes without Authorization when the sign-in fails with %s, and does not retry it", async (_, reply) => {
    const { http, client, storage } = setup();
    http.script(SIGN_IN, reply());
    await client.loadFeedbackThread();
    await client.hasUnreadFeedback();
    expect(http.to(SIGN_IN)).toHaveLength(1);
    expect(http.to(FEEDBACK)[0]!.headers.Authorization).toBeUndefined();
    expect(http.to(UNREAD)[0]!.headers.Authorization).toBeUndefined();
    expect(storage.items.has(AUTH_TOKEN_KEY)).toBe(false);
  });

  it("renews a refused token once, and hands a second 401 to the caller", async () => {
    const { http, client, storage } = setup();
    storage.items.set(AUTH_TOKEN_KEY, "stale");
    http.script(FEEDBACK, answer(401, {}));
    await expect(client.loadFeedbackThread()).resolves.toEqual(thread);
    expect(http.sent.map((request) => [request.path, request.headers.Authorization])).toEqual([
      [FEEDBACK, "Bearer stale"],
      [SIGN_IN, undefined],
      [FEEDBACK, "Bearer token-1"],
    ]);
    expect(storage.items.get(AUTH_TOKEN_KEY)).toBe("token-1");

    http.takePaths();
    http.script(FEEDBACK, answer(401, {}), answer(401, {}));
    await expect(client.loadFeedbackThread()).rejects.toThrow("feedback_load_failed_401");
    expect(http.takePaths()).toEqual([FEEDBACK, SIGN_IN, FEEDBACK]);
  });

  it("counts storage that cannot be used as no token", async () => {
    const failing: KeyValueStorage = {
      getItem: () => {
        throw new DOMException("The operation is insecure.", "SecurityError");
      },
      setItem: () => {},
      removeItem: () => {},
    };
    const { http, client } = setup({ storage: failing });
    await expect(client.getDeviceToken()).resolves.toBeNull();
    expect(() => client.getDeviceId()).toThrow();
    expect(http.sent).toEqual([]);
  });
});

describe("the conversation", () => {
  it.each<[string, () => Reply, unknown]>([
    ["a thread", () => answer(200, { thread }), thread],
    ["no thread member", () => answer(200, {}), null],
    ["a null thread", () => answer(200, { thread: null }), null],
    [
      "malformed messages",
      () => answer(200, { thread: { status: 3, messages: [thread.messages[0], { id: 1 }, "x"] } }),
      { status: "", messages: [thread.messages[0]] },
    ],
  ])("loading with %s", async (_, reply, expected) => {
    const { http, client } = setup();
    http.script(FEEDBACK, reply());
    await expect(client.loadFeedbackThread()).resolves.toEqual(expected);
  });

  it("fails loading with the status in the error", async () => {
    const { http, client } = setup();
    http.script(FEEDBACK, answer(502, {}));
    await expect(client.loadFeedbackThread()).rejects.toThrow(new Error("feedback_load_failed_502"));
  });

  it.each<[string, () => Reply, string]>([
    ["429", () => answer(429, {}), "You're sending messages very fast. Wait a minute and try again."],
    ["400", () => answer(400, {}), "Your message didn't send. Check your connection and try again."],
    ["503", () => answer(503, {}), "Your message didn't send. Check your connection and try again."],
  ])("sending answered %s fails with the message to show", async (_, reply, message) => {
    const { http, client } = setup();
    http.script(FEEDBACK, reply());
    await expect(client.sendFeedback("hi")).rejects.toThrow(new Error(message));
  });

  it("sends the message as given and answers the updated thread", async () => {
    const { http, client } = setup();
    await expect(client.sendFeedback("  Two\nlines ")).resolves.toEqual(thread);
    expect(http.to(FEEDBACK)[0]).toMatchObject({
      method: "POST",
      headers: { Accept: "application/json", "Content-Type": "application/json", Authorization: "Bearer token-1" },
      body: { message: "  Two\nlines " },
    });
  });

  it("works only in the desktop app", async () => {
    const { http, client } = setup({ inDesktop: false });
    await expect(client.loadFeedbackThread()).rejects.toThrow("Feedback works in the desktop app.");
    await expect(client.sendFeedback("hi")).rejects.toThrow("Feedback works in the desktop app.");
    await expect(client.hasUnreadFeedback()).resolves.toBe(false);
    await expect(client.getDeviceToken()).resolves.toBeNull();
    expect(http.sent).toEqual([]);
  });
});

describe("unread answers", () => {
  it.each<[string, boolean, () => Reply]>([
    ["200 with unread 3", true, () => answer(200, { unread: 3 })],
    ["200 with unread true", true, () => answer(200, { unread: true })],
    ["200 with unread 0", false, () => answer(200, { unread: 0 })],
    ["200 without unread", false, () => answer(200, {})],
    ["500", false, () => answer(500, { unread: 3 })],
    ["an unreadable answer", false, () => answer(200, undefined, { text: "{" })],
    ["no connection", false, noConnection],
  ])("%s gives %s", async (_, unread, reply) => {
    const { http, client } = setup();
    http.script(UNREAD, reply());
    await expect(client.hasUnreadFeedback()).resolves.toBe(unread);
  });

  it("polls now and every five minutes until stopped, dropping a late answer", async () => {
    vi.useFakeTimers();
    const { http, client } = setup();
    const answers: boolean[] = [];
    http.script(UNREAD, answer(200, { unread: 1 }));
    const stop = client.pollUnreadFeedback((unread) => answers.push(unread));
    await vi.advanceTimersByTimeAsync(0);
    expect(answers).toEqual([true]);
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS - 1);
    expect(http.to(UNREAD)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(answers).toEqual([true, false]);

    const held = deferred<ReturnType<typeof answer>>();
    http.script(UNREAD, held.promise);
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS);
    stop();
    held.resolve(answer(200, { unread: 1 }));
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS * 2);
    expect(answers).toEqual([true, false]);
    expect(http.to(UNREAD)).toHaveLength(3);
  });
});
