import { describe, expect, it, vi } from "vitest";
import { FakeDesktop, FakeStorage, flush, installDesktop, usePageTestHooks } from "../app/fakeDesktop";
import { answer, FakeHttp, type Route, type SentRequest } from "./serviceFakes";

/*
 * The service clients as the page wires them: HTTP through the host's HTTP group, the
 * origins the host names, the state file through its file group, only in the main window.
 */

usePageTestHooks();

function service(request: SentRequest) {
  const body = request.body as Record<string, unknown>;
  if (request.path === "/api/v1/installations") {
    return answer(201, { data: { installation_id: body.installation_id, access_token: "token" } });
  }
  if (request.path === "/api/auth/device") return answer(200, { token: "device" });
  if (request.path === "/api/feedback/unread") return answer(200, { unread: 1 });
  return answer(200, { data: {} });
}

/** A desktop whose HTTP group sends to `route`, and the requests it received. */
function desktopWithService(route: Route = service) {
  const desktop = new FakeDesktop();
  const http = new FakeHttp(route);
  const bodies = new Map<number, string>();
  let lastId = 0;
  const pending = new Map<number, Record<string, unknown>>();
  desktop.answers.set("host.http.origins", {
    service: "https://service.example/",
    attribution: "https://attribution.example",
  });
  desktop.answers.set("host.http.fetch", (args: Record<string, unknown>) => {
    pending.set((lastId += 1), args);
    return lastId;
  });
  desktop.answers.set("host.http.fetch_send", async ({ rid }: { rid: number }) => {
    const args = pending.get(rid)!;
    const headers = Object.fromEntries(args.headers as [string, string][]);
    const reply = await http.fetch(String(args.url), {
      method: String(args.method),
      headers,
      body: (args.body as string | null) ?? undefined,
    });
    bodies.set(rid, await reply.text());
    return { status: reply.status, url: args.url, headers: [["Content-Type", reply.headers.get("content-type")]] };
  });
  desktop.answers.set("host.http.fetch_read_body", ({ rid }: { rid: number }) => bodies.get(rid));
  desktop.answers.set("take_install_handoff", null);
  desktop.answers.set("clear_install_handoff", null);
  desktop.answers.set("runtime_info", { platform: "linux", architecture: "x86_64" });
  return { desktop, http };
}

async function load(desktop: FakeDesktop | null, { search = "", storage = new FakeStorage() } = {}) {
  installDesktop(desktop, storage, search);
  return import("./index");
}

const commands = (desktop: FakeDesktop) =>
  desktop.take().filter((sent) => !sent.name.startsWith("host.http.fetch_")).map((sent) => sent.name);

describe("the page's service clients", () => {
  it("register the installation through the host, into the state file", async () => {
    const { desktop, http } = desktopWithService();
    const services = await load(desktop);
    await expect(services.ensureAdsInitialized()).resolves.toBe(true);

    expect(commands(desktop)).toEqual([
      "take_install_handoff",
      "runtime_info",
      "host.http.origins",
      "host.http.fetch",
      "host.http.fetch",
    ]);
    expect(http.sent.map((request) => request.url)).toEqual([
      "https://attribution.example/api/v1/installations",
      "https://attribution.example/api/v1/app/events",
    ]);
    expect(http.sent[0]!.headers["X-Client-Library"]).toBe("@vornhelm/ads-native-client/0.2.0");
    expect(JSON.parse(desktop.files.get("ads-attribution.json")!)).toMatchObject({
      access_token: "token",
      completed_once: ["lifecycle.install"],
    });
    expect(desktop.files.has("ads-attribution.json.tmp")).toBe(false);
  });

  it("count stored keys from before this run as an earlier installation", async () => {
    const storage = new FakeStorage();
    storage.items.set("tarvex.settings.v1", "{}");
    const { desktop, http } = desktopWithService();
    const services = await load(desktop, { storage });
    expect(services.preexistingStorage).toBe(true);
    await services.ensureAdsInitialized();
    expect(desktop.take("take_install_handoff")[0]!.payload).toEqual({ firstRun: false });
    expect(http.sent[0]!.body).toMatchObject({ metadata: { preexisting: true } });
  });

  it("send to the service origin without its trailing slash, naming the device by the system it runs on", async () => {
    const { desktop, http } = desktopWithService();
    const services = await load(desktop);
    await expect(services.hasUnreadFeedback()).resolves.toBe(true);
    expect(http.sent.map((request) => request.url)).toEqual([
      "https://service.example/api/auth/device",
      "https://service.example/api/feedback/unread",
    ]);
    expect(http.sent[0]!.body).toMatchObject({ device_name: "Tarvex on Linux" });
  });

  it.each(["?overlay=1", "?arcade=1"])("do nothing in the window %s", async (search) => {
    const { desktop } = desktopWithService();
    const services = await load(desktop, { search });
    expect(services.preexistingStorage).toBe(false);
    await expect(services.ensureAdsInitialized()).resolves.toBe(false);
    await services.trackFirstGame();
    expect(desktop.take()).toEqual([]);
    expect(desktop.fileCalls).toEqual([]);
  });

  it("speak the host's HTTP group: one request, its answer read whole, failures as errors", async () => {
    const { desktop } = desktopWithService();
    installDesktop(desktop, new FakeStorage());
    const { hostFetch } = await import("./http");
    const reply = await hostFetch("https://service.example/api/feedback/unread");
    expect(desktop.take().map((sent) => [sent.name, sent.payload])).toEqual([
      ["host.http.fetch", { url: "https://service.example/api/feedback/unread", method: "GET", headers: [], body: null }],
      ["host.http.fetch_send", { rid: 1 }],
      ["host.http.fetch_read_body", { rid: 1 }],
    ]);
    expect([reply.status, reply.ok, reply.headers.get("CONTENT-TYPE")]).toEqual([200, true, "application/json"]);
    await expect(reply.json()).resolves.toEqual({ unread: 1 });

    desktop.answers.set("host.http.fetch_send", () => {
      throw "the request failed: Couldn't connect to server";
    });
    await expect(hostFetch("https://service.example/api/x", { method: "POST", body: "{}" })).rejects.toEqual(
      new Error("the request failed: Couldn't connect to server"),
    );
  });
});

describe("the page's requests through the host", () => {
  it("give up at the deadline on an answer that keeps dripping, cancel it in the host and say the service was not reached", async () => {
    vi.useFakeTimers();
    try {
      const { desktop } = desktopWithService();
      // The head never arrives whole: the host would keep reading for as long as the service drips.
      desktop.answers.set("host.http.fetch_send", () => new Promise(() => undefined));
      installDesktop(desktop, new FakeStorage());
      const { loadShareCode, loadFeedbackThread } = await import("./index");
      const { PAGE_HTTP_DEADLINE_MS } = await import("./http");
      const loading = loadShareCode("AB12CD");
      const reading = loadFeedbackThread();
      const shareFailed = expect(loading).rejects.toThrow(
        "Couldn't reach service.example. Check your connection and try again.",
      );
      const feedbackFailed = expect(reading).rejects.toThrow();
      await vi.advanceTimersByTimeAsync(PAGE_HTTP_DEADLINE_MS - 1);
      expect(desktop.sent.filter((sent) => sent.name === "host.http.fetch_cancel")).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      await shareFailed;
      // The feedback request waits for the device sign-in first, which has its own deadline.
      await vi.advanceTimersByTimeAsync(PAGE_HTTP_DEADLINE_MS);
      await feedbackFailed;
      const cancelled = desktop.sent.filter((sent) => sent.name === "host.http.fetch_cancel").map((sent) => sent.payload);
      const started = desktop.sent.filter((sent) => sent.name === "host.http.fetch_send").map((sent) => sent.payload);
      expect(started).toHaveLength(3);
      expect(cancelled).toEqual(started);
    } finally {
      vi.useRealTimers();
    }
  });

  it("tell an answer too large for the host from a service that cannot be reached", async () => {
    const { desktop } = desktopWithService();
    desktop.answers.set("host.http.fetch_send", () => {
      throw "the answer is too large";
    });
    installDesktop(desktop, new FakeStorage());
    const { loadShareCode } = await import("./index");
    await expect(loadShareCode("AB12CD")).rejects.toThrow(new Error("service.example sent an answer too large to read."));
  });
});

describe("the main window's start", () => {
  it("registers, reports the first game on the in-game event, and polls for replies", async () => {
    const { desktop, http } = desktopWithService();
    installDesktop(desktop, new FakeStorage());
    const start = await import("../app/mainWindowStart");
    const unread: boolean[] = [];
    const stopEvents = start.listenMainEvents();
    const stopPoll = start.startMainWindowServices((answerGiven) => unread.push(answerGiven));
    await vi.waitFor(() => expect(unread).toEqual([true]));
    await flush();

    desktop.deliver("tarvex://in-game", "game.exe");
    await vi.waitFor(() =>
      expect(http.to("/api/v1/app/events").map((request) => (request.body as { event_type: string }).event_type)).toEqual([
        "app.install",
        "app.activated",
      ]),
    );
    stopEvents();
    stopPoll();
    expect(desktop.listenerCount("tarvex://in-game")).toBe(0);
  });

  it("outside the desktop app only asks for replies, and hears there are none", async () => {
    installDesktop(null, new FakeStorage());
    const start = await import("../app/mainWindowStart");
    const unread: boolean[] = [];
    const stop = start.startMainWindowServices((answerGiven) => unread.push(answerGiven));
    await vi.waitFor(() => expect(unread).toEqual([false]));
    stop();
  });
});
