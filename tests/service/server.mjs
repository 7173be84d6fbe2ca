#!/usr/bin/env node
// Local stand-in for the maker's web service, for tests. It answers every operation the
// program asks of the service origin and of the attribution origin (one port serves both),
// keeps a log of the requests it received, and can be told per path to answer with a
// scripted status, a malformed body, a dropped connection, a stall or a truncated body.
// It also serves the update manifest and the update packages the tests give it.
//
//   node tests/service/server.mjs [--port N] [--exit-with-stdin]
//
// Prints the port it listens on (127.0.0.1) as the first line of standard output.
// Tests steer it through the control paths under /__standin/ (see `control` below).

import http from "node:http";
import { randomBytes, randomUUID } from "node:crypto";

const API_BODY_LIMIT = 1024 * 1024;
const CONTROL_BODY_LIMIT = 512 * 1024 * 1024;
const SHARE_LIFETIME_MS = 24 * 60 * 60 * 1000;
const FEEDBACK_WINDOW_MS = 60 * 1000;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const SHARE_CODE = /^[A-Z0-9]{4,12}$/;
const EVENT_TYPES = new Set(["app.install", "app.activated"]);

function freshState() {
  return {
    log: [],
    faults: [],
    clockOffsetMs: 0,
    settings: { shareLimitBytes: 32 * 1024, feedbackPerMinute: 5 },
    release: null, // the update manifest, any JSON value
    files: new Map(), // name -> Buffer, served at /downloads/<name>
    shares: new Map(), // code -> { crosshair, expiresAt }
    deviceTokens: new Map(), // token -> hardware id
    threads: new Map(), // hardware id -> { status, messages, readUpTo, sent: [times] }
    installations: new Map(), // installation id -> { token, revoked, details }
    installationTokens: new Map(), // token -> installation id
    events: new Map(), // installation id -> Map(idempotency key -> recorded event)
    handoffs: new Map(), // token -> installation id that claimed it, or null
  };
}

let state = freshState();
// Answers of held requests, waiting for the test to let them go.
let held = [];
const now = () => Date.now() + state.clockOffsetMs;

// ---------- answers ----------

class Answer {
  constructor(status, body, contentType = "application/json") {
    this.status = status;
    this.body = body === undefined ? Buffer.alloc(0) : toBuffer(body, contentType);
    this.contentType = contentType;
  }
}

function toBuffer(body, contentType) {
  if (Buffer.isBuffer(body)) return body;
  if (typeof body === "string") return Buffer.from(body);
  return Buffer.from(contentType === "application/json" ? JSON.stringify(body) : String(body));
}

const json = (status, value) => new Answer(status, value);
const failure = (status, message) => json(status, { message });

class BadRequest extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function jsonBody(request) {
  if (request.body.length === 0) throw new BadRequest(400, "a JSON body is required");
  try {
    return JSON.parse(request.body.toString("utf8"));
  } catch {
    throw new BadRequest(400, "the body is not JSON");
  }
}

function jsonObjectBody(request) {
  const body = jsonBody(request);
  if (!isObject(body)) throw new BadRequest(400, "the body must be a JSON object");
  return body;
}

const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);
const isText = (value) => typeof value === "string" && value.trim() !== "";

function bearer(request) {
  const header = request.headers["authorization"] ?? "";
  const match = /^Bearer (.+)$/.exec(header);
  return match ? match[1] : null;
}

const token = () => randomBytes(24).toString("base64url");

// ---------- service origin ----------

function updateManifest() {
  if (state.release === null) return failure(404, "no release is published");
  return json(200, state.release);
}

function download(request, name) {
  const file = state.files.get(decodeURIComponent(name));
  if (!file) return failure(404, "no such file");
  return new Answer(200, file, "application/octet-stream");
}

function newShareCode() {
  const alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (;;) {
    const bytes = randomBytes(8);
    const code = Array.from(bytes, (byte) => alphabet[byte % alphabet.length]).join("");
    if (!state.shares.has(code)) return code;
  }
}

function createShare(request) {
  if (request.body.length > state.settings.shareLimitBytes) {
    return failure(413, "the crosshair is too large");
  }
  const body = jsonObjectBody(request);
  if (!isObject(body.crosshair)) return failure(400, "crosshair is required");
  const code = newShareCode();
  const expiresAt = now() + SHARE_LIFETIME_MS;
  state.shares.set(code, { crosshair: body.crosshair, expiresAt });
  return json(201, { code, expires_at: new Date(expiresAt).toISOString() });
}

function loadShare(request, code) {
  const share = SHARE_CODE.test(code) ? state.shares.get(code) : undefined;
  if (!share || share.expiresAt <= now()) return failure(404, "unknown or expired code");
  return json(200, { crosshair: share.crosshair });
}

function deviceSignIn(request) {
  const body = jsonObjectBody(request);
  if (!isText(body.hardware_id)) return failure(400, "hardware_id is required");
  const issued = token();
  state.deviceTokens.set(issued, body.hardware_id);
  return json(200, { token: issued });
}

function deviceOf(request) {
  const presented = bearer(request);
  return presented === null ? undefined : state.deviceTokens.get(presented);
}

function threadOf(device) {
  let thread = state.threads.get(device);
  if (!thread) {
    thread = { status: "open", messages: [], readUpTo: 0, sent: [] };
    state.threads.set(device, thread);
  }
  return thread;
}

const publicThread = (thread) => ({ status: thread.status, messages: thread.messages });

function readFeedback(request) {
  const device = deviceOf(request);
  if (device === undefined) return failure(401, "invalid token");
  const thread = state.threads.get(device);
  if (!thread || thread.messages.length === 0) return json(200, { thread: null });
  thread.readUpTo = thread.messages.length;
  return json(200, { thread: publicThread(thread) });
}

function sendFeedback(request) {
  const device = deviceOf(request);
  if (device === undefined) return failure(401, "invalid token");
  const body = jsonObjectBody(request);
  if (!isText(body.message)) return failure(400, "message is required");
  const thread = threadOf(device);
  const at = now();
  thread.sent = thread.sent.filter((time) => at - time < FEEDBACK_WINDOW_MS);
  if (thread.sent.length >= state.settings.feedbackPerMinute) {
    return failure(429, "too many messages");
  }
  thread.sent.push(at);
  thread.messages.push({
    id: randomUUID(),
    author: "user",
    body: body.message,
    created_at: new Date(at).toISOString(),
  });
  thread.status = "open";
  thread.readUpTo = thread.messages.length;
  return json(200, { thread: publicThread(thread) });
}

function unreadFeedback(request) {
  const device = deviceOf(request);
  if (device === undefined) return failure(401, "invalid token");
  const thread = state.threads.get(device);
  const unread = thread
    ? thread.messages.slice(thread.readUpTo).filter((message) => message.author === "admin").length
    : 0;
  return json(200, { unread });
}

// ---------- attribution origin ----------

function registerInstallation(request) {
  const body = jsonObjectBody(request);
  const id = body.installation_id;
  if (typeof id !== "string" || !UUID.test(id)) return failure(422, "installation_id is invalid");
  if (!isText(body.platform)) return failure(422, "platform is required");
  if (!isText(body.app_version)) return failure(422, "app_version is required");
  if (request.headers["idempotency-key"] !== `installation:${id}`) {
    return failure(400, "Idempotency-Key must name the installation");
  }
  const known = state.installations.get(id);
  if (known?.revoked) return failure(409, "the installation was revoked");
  if (known) return json(200, { data: { installation_id: id, access_token: known.token } });
  const issued = token();
  state.installations.set(id, { token: issued, revoked: false, details: body });
  state.installationTokens.set(issued, id);
  return json(201, { data: { installation_id: id, access_token: issued } });
}

function installationOf(request) {
  const presented = bearer(request);
  const id = presented === null ? undefined : state.installationTokens.get(presented);
  const installation = id === undefined ? undefined : state.installations.get(id);
  return installation && !installation.revoked ? id : undefined;
}

function recordEvent(request) {
  const installation = installationOf(request);
  if (installation === undefined) return failure(401, "the credential is invalid or revoked");
  const key = request.headers["idempotency-key"];
  if (typeof key !== "string" || !UUID.test(key)) return failure(400, "Idempotency-Key is required");
  const recorded = state.events.get(installation) ?? new Map();
  state.events.set(installation, recorded);
  const earlier = recorded.get(key);
  if (earlier) return json(200, { data: { event_id: key, recorded: true, duplicate: true } });
  const body = jsonObjectBody(request);
  if (!EVENT_TYPES.has(body.event_type)) return failure(422, "unsupported event_type");
  if (typeof body.occurred_at !== "string" || Number.isNaN(Date.parse(body.occurred_at))) {
    return failure(422, "occurred_at must be an ISO-8601 date");
  }
  recorded.set(key, { event_id: key, ...body });
  return json(202, { data: { event_id: key, recorded: true } });
}

function claimHandoff(request) {
  const installation = installationOf(request);
  if (installation === undefined) return failure(401, "the credential is invalid or revoked");
  const body = jsonObjectBody(request);
  if (!isText(body.token)) return failure(400, "token is required");
  if (!state.handoffs.has(body.token)) return failure(404, "unknown hand-off token");
  const claimedBy = state.handoffs.get(body.token);
  if (claimedBy !== null && claimedBy !== installation) {
    return failure(409, "the hand-off token was claimed by another installation");
  }
  state.handoffs.set(body.token, installation);
  return json(200, {
    data: { token_claimed: true, installation_id: installation, claimed_at: new Date(now()).toISOString() },
  });
}

// ---------- routing ----------

// [method, pattern, handler]; a pattern's groups become the handler's extra arguments.
const routes = [
  ["GET", /^\/api\/v1\/updater\/latest\.json$/, updateManifest],
  ["GET", /^\/downloads\/([^/]+)$/, download],
  ["POST", /^\/api\/v1\/shares$/, createShare],
  ["GET", /^\/api\/v1\/shares\/([^/]*)$/, loadShare],
  ["POST", /^\/api\/auth\/device$/, deviceSignIn],
  ["GET", /^\/api\/feedback$/, readFeedback],
  ["POST", /^\/api\/feedback$/, sendFeedback],
  ["GET", /^\/api\/feedback\/unread$/, unreadFeedback],
  ["POST", /^\/api\/v1\/installations$/, registerInstallation],
  ["POST", /^\/api\/v1\/app\/events$/, recordEvent],
  ["POST", /^\/api\/v1\/installations\/handoffs\/claim$/, claimHandoff],
];

function answer(request) {
  const matching = routes.filter(([, pattern]) => pattern.test(request.path));
  if (matching.length === 0) return failure(404, "not found");
  const route = matching.find(([method]) => method === request.method);
  if (!route) return failure(405, "method not allowed");
  const [, pattern, handler] = route;
  try {
    return handler(request, ...pattern.exec(request.path).slice(1));
  } catch (error) {
    if (error instanceof BadRequest) return failure(error.status, error.message);
    throw error;
  }
}

// ---------- scripted faults ----------

// A fault: { path, method?, kind, status?, body?, contentType?, bytes?, ms?, times? }.
// `path` matches exactly, or as a prefix when it ends in "*". The latest fault added for a
// request wins. `times` limits how many requests it applies to (default: all).
//   status     answer `status` with `body` (default a JSON message) as `contentType`
//   malformed  answer `status` (default 200) labelled JSON with a body that does not parse
//   drop       close the connection without an answer
//   stall      answer nothing and keep the connection open; with `bytes`, first send the
//              headers and that many bytes of the real answer
//   truncate   send the headers of the real answer and `bytes` of its body (default half),
//              then close the connection
//   delay      send the real answer after `ms` milliseconds
//   hold       keep the request until POST /__standin/held/release, then answer it
//   drip       send the headers of the real answer, then its body `bytes` (default 1) at a
//              time every `ms` milliseconds (default 200) until it is sent or the client leaves
//   stream     answer 200 with a body that goes on as fast as the client reads, until the
//              client leaves or `bytes` (default 1 GiB) were sent
const FAULT_KINDS = new Set(["status", "malformed", "drop", "stall", "truncate", "delay", "hold", "drip", "stream"]);
const STREAM_DEFAULT_BYTES = 1024 * 1024 * 1024;

function faultFor(request) {
  for (let i = state.faults.length - 1; i >= 0; i -= 1) {
    const fault = state.faults[i];
    if (fault.method && fault.method !== request.method) continue;
    const matches = fault.path.endsWith("*")
      ? request.path.startsWith(fault.path.slice(0, -1))
      : request.path === fault.path;
    if (!matches) continue;
    if (fault.times !== undefined) {
      fault.times -= 1;
      if (fault.times <= 0) state.faults.splice(i, 1);
    }
    return fault;
  }
  return null;
}

function sendHead(response, result, contentLength) {
  response.writeHead(result.status, {
    "Content-Type": result.contentType,
    "Content-Length": contentLength,
  });
}

function respond(response, result) {
  sendHead(response, result, result.body.length);
  response.end(result.body);
}

function respondWithFault(request, response, fault) {
  switch (fault.kind) {
    case "status": {
      const body = fault.body ?? { message: `scripted status ${fault.status}` };
      return respond(response, new Answer(fault.status, body, fault.contentType ?? "application/json"));
    }
    case "malformed":
      return respond(response, new Answer(fault.status ?? 200, '{"unfinished": [1, 2', "application/json"));
    case "drop":
      return request.socket.destroy();
    case "stall": {
      if (fault.bytes === undefined) return; // the socket stays open until the client leaves
      const real = answer(request);
      sendHead(response, real, real.body.length);
      response.write(real.body.subarray(0, Math.min(fault.bytes, real.body.length)));
      return;
    }
    case "hold":
      held.push(() => respond(response, answer(request)));
      return;
    case "delay":
      setTimeout(() => respond(response, answer(request)), fault.ms ?? 0);
      return;
    case "drip": {
      const real = answer(request);
      sendHead(response, real, real.body.length);
      const step = Math.max(1, fault.bytes ?? 1);
      let sent = 0;
      const timer = setInterval(() => {
        if (response.destroyed || sent >= real.body.length) {
          clearInterval(timer);
          if (!response.destroyed) response.end();
          return;
        }
        response.write(real.body.subarray(sent, sent + step));
        sent += step;
      }, fault.ms ?? 200);
      response.on("close", () => clearInterval(timer));
      return;
    }
    case "stream": {
      response.writeHead(200, { "Content-Type": "application/octet-stream" });
      const chunk = Buffer.alloc(64 * 1024, 0x5a);
      let left = fault.bytes ?? STREAM_DEFAULT_BYTES;
      const pump = () => {
        while (left > 0 && !response.destroyed) {
          const piece = left < chunk.length ? chunk.subarray(0, left) : chunk;
          left -= piece.length;
          if (!response.write(piece)) return response.once("drain", pump);
        }
        if (!response.destroyed) response.end();
      };
      pump();
      return;
    }
    case "truncate": {
      const real = answer(request);
      const bytes = Math.min(fault.bytes ?? Math.floor(real.body.length / 2), real.body.length - 1);
      sendHead(response, real, real.body.length);
      response.write(real.body.subarray(0, Math.max(bytes, 0)), () => request.socket.destroy());
      return;
    }
  }
}

// ---------- control ----------

function releaseHeld() {
  const released = held;
  held = [];
  for (const send of released) send();
  return released.length;
}

function control(request) {
  const path = request.path.slice("/__standin".length);
  const route = `${request.method} ${path}`;
  if (route === "GET /log") return json(200, { requests: state.log });
  if (route === "DELETE /log") {
    state.log = [];
    return json(200, {});
  }
  if (route === "POST /faults") {
    const fault = jsonObjectBody(request);
    if (typeof fault.path !== "string" || !FAULT_KINDS.has(fault.kind)) {
      return failure(400, "a fault needs a path and a known kind");
    }
    if (fault.kind === "status" && !Number.isInteger(fault.status)) {
      return failure(400, "a status fault needs a status");
    }
    state.faults.push(fault);
    return json(200, {});
  }
  if (route === "DELETE /faults") {
    state.faults = [];
    return json(200, {});
  }
  if (route === "GET /held") return json(200, { count: held.length });
  if (route === "POST /held/release") return json(200, { released: releaseHeld() });
  if (route === "PUT /release") {
    state.release = jsonBody(request);
    return json(200, {});
  }
  if (route === "DELETE /release") {
    state.release = null;
    return json(200, {});
  }
  const file = /^PUT \/files\/([^/]+)$/.exec(route);
  if (file) {
    state.files.set(decodeURIComponent(file[1]), request.body);
    return json(200, { url: `/downloads/${file[1]}` });
  }
  if (route === "PUT /settings") {
    Object.assign(state.settings, jsonObjectBody(request));
    return json(200, state.settings);
  }
  if (route === "POST /clock") {
    const body = jsonObjectBody(request);
    state.clockOffsetMs += Number(body.advance_ms ?? 0);
    return json(200, { now: new Date(now()).toISOString() });
  }
  if (route === "POST /handoffs") {
    const body = jsonObjectBody(request);
    if (!isText(body.token)) return failure(400, "token is required");
    state.handoffs.set(body.token, null);
    return json(200, {});
  }
  if (route === "POST /feedback/reply") {
    const body = jsonObjectBody(request);
    if (!isText(body.hardware_id) || !isText(body.body)) {
      return failure(400, "hardware_id and body are required");
    }
    const thread = threadOf(body.hardware_id);
    thread.messages.push({
      id: randomUUID(),
      author: "admin",
      body: body.body,
      created_at: new Date(now()).toISOString(),
    });
    thread.status = body.status ?? "replied";
    return json(200, { thread: publicThread(thread) });
  }
  if (route === "POST /revoke") {
    const body = jsonObjectBody(request);
    if (body.installation_id !== undefined) {
      const installation = state.installations.get(body.installation_id);
      if (!installation) return failure(404, "unknown installation");
      installation.revoked = true;
    }
    if (body.device_tokens) state.deviceTokens.clear();
    return json(200, {});
  }
  if (route === "GET /state") {
    return json(200, {
      installations: Object.fromEntries(
        Array.from(state.installations, ([id, value]) => [id, { revoked: value.revoked, details: value.details }]),
      ),
      events: Object.fromEntries(Array.from(state.events, ([id, events]) => [id, Array.from(events.values())])),
      handoffs: Object.fromEntries(state.handoffs),
      shares: Array.from(state.shares.keys()),
      threads: Object.fromEntries(Array.from(state.threads, ([id, thread]) => [id, publicThread(thread)])),
    });
  }
  if (route === "POST /reset") {
    releaseHeld();
    state = freshState();
    return json(200, {});
  }
  return failure(404, "unknown control path");
}

// ---------- server ----------

function readBody(request, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on("data", (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new BadRequest(413, "the body is too large"));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

async function handle(incoming, response) {
  const url = new URL(incoming.url, "http://localhost");
  const isControl = url.pathname.startsWith("/__standin/");
  let body;
  try {
    body = await readBody(incoming, isControl ? CONTROL_BODY_LIMIT : Math.max(API_BODY_LIMIT, state.settings.shareLimitBytes + 1));
  } catch (error) {
    if (!response.headersSent && !incoming.socket.destroyed) respond(response, failure(error.status ?? 400, error.message));
    return;
  }
  const request = {
    method: incoming.method,
    path: url.pathname,
    query: url.search,
    headers: incoming.headers,
    body,
    socket: incoming.socket,
  };
  if (isControl) return respond(response, control(request));

  state.log.push({
    seq: state.log.length + 1,
    at: new Date().toISOString(),
    method: request.method,
    path: request.path,
    query: request.query,
    headers: request.headers,
    body: body.toString("utf8"),
  });
  const fault = faultFor(request);
  if (fault) return respondWithFault(request, response, fault);
  respond(response, answer(request));
}

function main() {
  const portFlag = process.argv.indexOf("--port");
  const port = portFlag >= 0 ? Number(process.argv[portFlag + 1]) : 0;
  const server = http.createServer((request, response) => {
    handle(request, response).catch((error) => {
      if (!response.headersSent) respond(response, failure(500, String(error?.message ?? error)));
    });
  });
  server.listen(port, "127.0.0.1", () => {
    process.stdout.write(`${server.address().port}\n`);
  });
  // Stalled connections would keep a graceful close waiting for ever.
  const stop = () => process.exit(0);
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
  // A test process that starts us with a pipe on standard input and dies without
  // stopping us closes that pipe: leave with it.
  if (process.argv.includes("--exit-with-stdin")) {
    process.stdin.on("end", stop);
    process.stdin.on("error", stop);
    process.stdin.resume();
  }
}

main();
