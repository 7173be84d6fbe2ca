// Tests of the service stand-in itself: every operation with its status handling, the
// request log and the scripted faults. Run with `node --test tests/service/`.

import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";

import { startStandIn } from "./standin.mjs";

let standIn;
before(async () => {
  standIn = await startStandIn();
});
after(() => standIn.stop());
beforeEach(() => standIn.reset());

async function request(method, path, { body, headers = {} } = {}) {
  const init = { method, headers: { ...headers } };
  if (body !== undefined) {
    init.body = typeof body === "string" ? body : JSON.stringify(body);
    init.headers["Content-Type"] = "application/json";
  }
  const response = await fetch(`${standIn.origin}${path}`, init);
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: response.status, json, text, contentType: response.headers.get("content-type") };
}

const UUID_A = "7c0e1f0a-4d5b-4c3e-9a1b-2c3d4e5f6a7b";
const UUID_B = "0f9e8d7c-6b5a-4948-8a7b-6c5d4e3f2a1b";

describe("update manifest and packages", () => {
  test("404 until a release is published, then the manifest as given", async () => {
    assert.equal((await request("GET", "/api/v1/updater/latest.json")).status, 404);
    const manifest = { version: "0.2.0", platforms: { "linux-x86_64": { url: "u", signature: "s" } } };
    await standIn.publishRelease(manifest);
    const answer = await request("GET", "/api/v1/updater/latest.json");
    assert.equal(answer.status, 200);
    assert.deepEqual(answer.json, manifest);
  });

  test("serves package bytes unchanged as octet-stream", async () => {
    const bytes = Buffer.from([0, 1, 2, 255, 10, 13]);
    const url = await standIn.putFile("tarvex-0.2.0", bytes);
    const response = await fetch(url);
    assert.equal(response.status, 200);
    assert.equal(response.headers.get("content-type"), "application/octet-stream");
    assert.deepEqual(Buffer.from(await response.arrayBuffer()), bytes);
    assert.equal((await request("GET", "/downloads/missing")).status, 404);
  });
});

describe("share codes", () => {
  const document = { format: "tarvex-crosshair", version: 1, crosshair: { layers: [] } };

  test("a created code loads the document until it expires after 24 hours", async () => {
    const created = await request("POST", "/api/v1/shares", { body: { crosshair: document } });
    assert.equal(created.status, 201);
    assert.match(created.json.code, /^[A-Z0-9]{4,12}$/);
    assert.ok(!Number.isNaN(Date.parse(created.json.expires_at)));
    const loaded = await request("GET", `/api/v1/shares/${created.json.code}`);
    assert.equal(loaded.status, 200);
    assert.deepEqual(loaded.json, { crosshair: document });
    await standIn.advanceClock(24 * 60 * 60 * 1000);
    assert.equal((await request("GET", `/api/v1/shares/${created.json.code}`)).status, 404);
  });

  test("refusals", async () => {
    await standIn.settings({ shareLimitBytes: 200 });
    const big = { crosshair: { ...document, padding: "x".repeat(300) } };
    const cases = [
      ["POST", "/api/v1/shares", big, 413],
      ["POST", "/api/v1/shares", "not json", 400],
      ["POST", "/api/v1/shares", { other: 1 }, 400],
      ["GET", "/api/v1/shares/ZZZZZZ", undefined, 404],
      ["GET", "/api/v1/shares/ab1", undefined, 404],
      ["DELETE", "/api/v1/shares", undefined, 405],
    ];
    for (const [method, path, body, status] of cases) {
      assert.equal((await request(method, path, { body })).status, status, `${method} ${path}`);
    }
  });
});

describe("feedback", () => {
  async function signIn(hardwareId = "a".repeat(64)) {
    const answer = await request("POST", "/api/auth/device", {
      body: { hardware_id: hardwareId, device_name: "Tarvex on Windows" },
    });
    assert.equal(answer.status, 200);
    return { Authorization: `Bearer ${answer.json.token}` };
  }

  test("sign-in requires a hardware id", async () => {
    assert.equal((await request("POST", "/api/auth/device", { body: { device_name: "x" } })).status, 400);
  });

  test("every feedback path answers 401 without a valid token", async () => {
    for (const headers of [{}, { Authorization: "Bearer nope" }]) {
      assert.equal((await request("GET", "/api/feedback", { headers })).status, 401);
      assert.equal((await request("POST", "/api/feedback", { headers, body: { message: "hi" } })).status, 401);
      assert.equal((await request("GET", "/api/feedback/unread", { headers })).status, 401);
    }
    const headers = await signIn();
    await standIn.revoke({ device_tokens: true });
    assert.equal((await request("GET", "/api/feedback", { headers })).status, 401);
  });

  test("a conversation: none, a message, an answer counted unread until read", async () => {
    const headers = await signIn();
    assert.deepEqual((await request("GET", "/api/feedback", { headers })).json, { thread: null });
    const sent = await request("POST", "/api/feedback", { headers, body: { message: "[Bug] it broke" } });
    assert.equal(sent.status, 200);
    assert.equal(sent.json.thread.status, "open");
    assert.equal(sent.json.thread.messages[0].author, "user");
    assert.equal(sent.json.thread.messages[0].body, "[Bug] it broke");
    assert.deepEqual((await request("GET", "/api/feedback/unread", { headers })).json, { unread: 0 });

    await standIn.reply("a".repeat(64), "Fixed in 0.2.0");
    assert.deepEqual((await request("GET", "/api/feedback/unread", { headers })).json, { unread: 1 });
    const read = await request("GET", "/api/feedback", { headers });
    assert.equal(read.json.thread.status, "replied");
    assert.deepEqual(
      read.json.thread.messages.map((m) => m.author),
      ["user", "admin"],
    );
    assert.deepEqual((await request("GET", "/api/feedback/unread", { headers })).json, { unread: 0 });
  });

  test("an empty message is refused and the sixth message in a minute gets 429", async () => {
    const headers = await signIn();
    assert.equal((await request("POST", "/api/feedback", { headers, body: { message: " " } })).status, 400);
    const statuses = [];
    for (let i = 0; i < 6; i += 1) {
      statuses.push((await request("POST", "/api/feedback", { headers, body: { message: `m${i}` } })).status);
    }
    assert.deepEqual(statuses, [200, 200, 200, 200, 200, 429]);
    await standIn.advanceClock(60_000);
    assert.equal((await request("POST", "/api/feedback", { headers, body: { message: "later" } })).status, 200);
  });
});

describe("attribution", () => {
  const details = { platform: "windows", app_version: "0.1.0", architecture: "x86_64" };

  async function register(id = UUID_A) {
    return request("POST", "/api/v1/installations", {
      headers: { "Idempotency-Key": `installation:${id}` },
      body: { installation_id: id, ...details },
    });
  }

  async function registered(id = UUID_A) {
    const answer = await register(id);
    return { Authorization: `Bearer ${answer.json.data.access_token}` };
  }

  const event = (key, headers, body = { event_type: "app.install", occurred_at: "2024-05-01T10:00:00.000Z" }) =>
    request("POST", "/api/v1/app/events", { headers: { ...headers, "Idempotency-Key": key }, body });

  test("registration echoes the id with a token, and a repeat gets the same token", async () => {
    const first = await register();
    assert.equal(first.status, 201);
    assert.equal(first.json.data.installation_id, UUID_A);
    assert.ok(first.json.data.access_token);
    const again = await register();
    assert.equal(again.status, 200);
    assert.equal(again.json.data.access_token, first.json.data.access_token);
  });

  test("registration refusals", async () => {
    const cases = [
      [{ installation_id: "nope", ...details }, `installation:nope`, 422],
      [{ installation_id: UUID_A, app_version: "0.1.0" }, `installation:${UUID_A}`, 422],
      [{ installation_id: UUID_A, platform: "windows" }, `installation:${UUID_A}`, 422],
      [{ installation_id: UUID_A, ...details }, `installation:${UUID_B}`, 400],
    ];
    for (const [body, key, status] of cases) {
      const answer = await request("POST", "/api/v1/installations", { headers: { "Idempotency-Key": key }, body });
      assert.equal(answer.status, status, JSON.stringify(body));
    }
  });

  test("events: recorded once per idempotency key, refused when malformed", async () => {
    const headers = await registered();
    assert.equal((await event(UUID_B, headers)).status, 202);
    const repeat = await event(UUID_B, headers);
    assert.equal(repeat.status, 200);
    assert.equal(repeat.json.data.duplicate, true);
    const recorded = (await standIn.state()).events[UUID_A];
    assert.equal(recorded.length, 1);

    const key = "11111111-2222-4333-8444-555555555555";
    assert.equal((await event(key, headers, { event_type: "app.other", occurred_at: "2024-05-01" })).status, 422);
    assert.equal((await event(key, headers, { event_type: "app.activated", occurred_at: "never" })).status, 422);
    assert.equal((await event("not-a-uuid", headers)).status, 400);
    assert.equal((await event(key, {})).status, 401);
  });

  test("a revoked installation gets 401 for events and claims", async () => {
    const headers = await registered();
    await standIn.revoke({ installation_id: UUID_A });
    assert.equal((await event(UUID_B, headers)).status, 401);
    assert.equal(
      (await request("POST", "/api/v1/installations/handoffs/claim", { headers, body: { token: "t" } })).status,
      401,
    );
    assert.equal((await register()).status, 409);
  });

  test("hand-off claims: unknown 404, claimed by another 409, again by the claimer 200", async () => {
    await standIn.addHandoff("tok-1");
    const mine = await registered(UUID_A);
    const theirs = await registered(UUID_B);
    const claim = (headers, token) =>
      request("POST", "/api/v1/installations/handoffs/claim", { headers, body: { token } });
    assert.equal((await claim(mine, "unknown")).status, 404);
    assert.equal((await claim(mine, "")).status, 400);
    const claimed = await claim(mine, "tok-1");
    assert.equal(claimed.status, 200);
    assert.equal(claimed.json.data.installation_id, UUID_A);
    assert.equal((await claim(theirs, "tok-1")).status, 409);
    assert.equal((await claim(mine, "tok-1")).status, 200);
  });
});

describe("request log and scripted faults", () => {
  test("the log holds method, path, query, headers and body of API requests only", async () => {
    await request("POST", "/api/feedback?x=1", { body: { message: "hi" }, headers: { Authorization: "Bearer t" } });
    const [entry, ...rest] = await standIn.log();
    assert.equal(rest.length, 0);
    assert.equal(entry.method, "POST");
    assert.equal(entry.path, "/api/feedback");
    assert.equal(entry.query, "?x=1");
    assert.equal(entry.headers.authorization, "Bearer t");
    assert.deepEqual(JSON.parse(entry.body), { message: "hi" });
    await standIn.clearLog();
    assert.deepEqual(await standIn.log(), []);
  });

  test("a status fault, limited by times and method, with a prefix path", async () => {
    await standIn.fault({ path: "/api/v1/shares/*", method: "GET", kind: "status", status: 503, times: 2 });
    const statuses = [];
    for (let i = 0; i < 3; i += 1) statuses.push((await request("GET", "/api/v1/shares/ABCD")).status);
    assert.deepEqual(statuses, [503, 503, 404]);
    assert.equal((await request("POST", "/api/v1/shares", { body: "x" })).status, 400);
  });

  test("a status fault answers the scripted body and content type", async () => {
    await standIn.fault({ path: "/api/feedback", kind: "status", status: 418, body: "plain words", contentType: "text/plain" });
    const answer = await request("GET", "/api/feedback");
    assert.equal(answer.status, 418);
    assert.equal(answer.text, "plain words");
    assert.equal(answer.contentType, "text/plain");
  });

  test("a malformed body is labelled JSON and does not parse", async () => {
    await standIn.fault({ path: "/api/auth/device", kind: "malformed" });
    const answer = await request("POST", "/api/auth/device", { body: { hardware_id: "x" } });
    assert.equal(answer.status, 200);
    assert.equal(answer.contentType, "application/json");
    assert.equal(answer.json, undefined);
  });

  test("a dropped connection fails the request", async () => {
    await standIn.fault({ path: "/api/v1/updater/latest.json", kind: "drop" });
    await assert.rejects(request("GET", "/api/v1/updater/latest.json"));
  });

  test("a truncated body ends the connection early", async () => {
    await standIn.putFile("pkg", Buffer.alloc(4096, 7));
    await standIn.fault({ path: "/downloads/pkg", kind: "truncate", bytes: 100 });
    const response = await fetch(`${standIn.origin}/downloads/pkg`);
    assert.equal(response.headers.get("content-length"), "4096");
    await assert.rejects(response.arrayBuffer());
  });

  test("a stall never answers; with bytes it sends the start of the answer", async () => {
    await standIn.fault({ path: "/api/v1/updater/latest.json", kind: "stall" });
    await assert.rejects(
      fetch(`${standIn.origin}/api/v1/updater/latest.json`, { signal: AbortSignal.timeout(300) }),
      { name: "TimeoutError" },
    );
    await standIn.putFile("pkg", Buffer.alloc(1000, 1));
    await standIn.fault({ path: "/downloads/pkg", kind: "stall", bytes: 10 });
    const response = await fetch(`${standIn.origin}/downloads/pkg`, { signal: AbortSignal.timeout(300) });
    assert.equal(response.status, 200);
    const reader = response.body.getReader();
    const { value } = await reader.read();
    assert.equal(value.length, 10);
    await assert.rejects(reader.read());
  });

  test("a delay answers normally, later", async () => {
    await standIn.fault({ path: "/api/v1/updater/latest.json", kind: "delay", ms: 300 });
    const started = Date.now();
    assert.equal((await request("GET", "/api/v1/updater/latest.json")).status, 404);
    assert.ok(Date.now() - started >= 250);
  });

  test("a drip sends the real answer a few bytes at a time; a stream goes on until the client leaves", async () => {
    await standIn.putFile("pkg", Buffer.from("abcdef"));
    await standIn.fault({ path: "/downloads/pkg", kind: "drip", bytes: 2, ms: 20 });
    const dripped = await fetch(`${standIn.origin}/downloads/pkg`);
    const pieces = [];
    for await (const piece of dripped.body) pieces.push(Buffer.from(piece).toString());
    assert.equal(pieces.join(""), "abcdef");
    assert.ok(pieces.length >= 2, `arrived in ${pieces.length} pieces`);

    await standIn.fault({ path: "/downloads/endless", kind: "stream" });
    const streamed = await fetch(`${standIn.origin}/downloads/endless`);
    let received = 0;
    for await (const piece of streamed.body) {
      received += piece.length;
      if (received > 4 * 1024 * 1024) break;
    }
    assert.ok(received > 4 * 1024 * 1024);
    await standIn.fault({ path: "/downloads/short", kind: "stream", bytes: 100 });
    assert.equal((await (await fetch(`${standIn.origin}/downloads/short`)).arrayBuffer()).byteLength, 100);
  });

  test("a held request is answered when the test lets it go", async () => {
    await standIn.fault({ path: "/api/v1/updater/latest.json", kind: "hold" });
    const pending = request("GET", "/api/v1/updater/latest.json");
    while ((await standIn.heldCount()) === 0) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(await standIn.releaseHeld(), 1);
    assert.equal((await pending).status, 404);
    assert.equal(await standIn.heldCount(), 0);
  });

  test("control refuses an unknown fault kind", async () => {
    await assert.rejects(standIn.fault({ path: "/x", kind: "explode" }), /known kind/);
  });

  test("unknown paths answer 404", async () => {
    assert.equal((await request("GET", "/api/nothing")).status, 404);
  });
});
