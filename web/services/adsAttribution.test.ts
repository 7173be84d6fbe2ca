import { describe, expect, it, vi } from "vitest";
import { applyFileOperation } from "../app/fakeDesktop";
import {
  ATTRIBUTION_FILE,
  createAdsAttribution,
  createAttributionFileStore,
  hasTarvexKeys,
  type AdsAttributionOptions,
  type AppDataFiles,
} from "./adsAttribution";
import { answer, FakeHttp, noConnection, type SentRequest } from "./serviceFakes";

const REGISTER = "/api/v1/installations";
const EVENTS = "/api/v1/app/events";
const CLAIM = "/api/v1/installations/handoffs/claim";

/** The application-data folder in memory; operations named in `failing` fail. */
class MemoryFiles implements AppDataFiles {
  readonly files = new Map<string, string>();
  readonly calls: string[] = [];
  readonly failing = new Set<string>();
  private run(op: string, args: Record<string, unknown>): unknown {
    this.calls.push(`${op} ${String(args.path ?? `${String(args.from)} -> ${String(args.to)}`)}`);
    if (this.failing.has(op)) throw new Error(`${op} failed`);
    return applyFileOperation(this.files, op, args);
  }
  exists = async (path: string) => this.run("exists", { path }) as boolean;
  readText = async (path: string) => this.run("read_text_file", { path }) as string;
  writeText = async (path: string, contents: string) => void this.run("write_text_file", { path, contents });
  rename = async (from: string, to: string) => void this.run("rename", { from, to });
  state = () => JSON.parse(this.files.get(ATTRIBUTION_FILE) ?? "null") as Record<string, unknown> | null;
}

function service(request: SentRequest) {
  const body = request.body as Record<string, unknown>;
  if (request.path === REGISTER) {
    return answer(201, { data: { installation_id: body.installation_id, access_token: "token" } });
  }
  return answer(200, { data: {} });
}

interface Setup {
  files?: MemoryFiles;
  http?: FakeHttp;
  handoffToken?: string | null;
  commands?: Record<string, (args?: Record<string, unknown>) => unknown>;
  options?: Partial<AdsAttributionOptions>;
}

function setup({ files = new MemoryFiles(), http = new FakeHttp(service), handoffToken = null, commands = {}, options = {} }: Setup = {}) {
  const invoked: [string, Record<string, unknown> | undefined][] = [];
  const handlers: Record<string, (args?: Record<string, unknown>) => unknown> = {
    take_install_handoff: () => handoffToken,
    clear_install_handoff: () => null,
    runtime_info: () => ({ platform: "linux", architecture: "x86_64" }),
    ...commands,
  };
  const warn = vi.fn();
  const ads = createAdsAttribution({
    isMainWindow: true,
    files,
    invoke: async (command, args) => {
      invoked.push([command, args]);
      const handler = handlers[command];
      if (!handler) throw `unknown command ${command}`;
      return handler(args);
    },
    appVersion: async () => "1.2.3",
    attributionOrigin: async () => "https://attribution.example",
    fetch: http.fetch,
    preexistingStorage: false,
    locale: "en-US",
    timeZone: "Europe/Berlin",
    warn,
    ...options,
  });
  const commandNames = () => invoked.map(([command]) => command);
  return { ads, files, http, invoked, commandNames, warn };
}

const registration = (http: FakeHttp) => http.to(REGISTER)[0]?.body as Record<string, unknown> | undefined;

describe("ensureAdsInitialized", () => {
  it.each<[string, { stateFile: boolean; storage: boolean }, { firstRun: boolean; preexisting: boolean }]>([
    ["no state file and no stored keys", { stateFile: false, storage: false }, { firstRun: true, preexisting: false }],
    ["no state file but stored keys", { stateFile: false, storage: true }, { firstRun: false, preexisting: true }],
    ["a state file", { stateFile: true, storage: true }, { firstRun: false, preexisting: false }],
  ])("with %s asks for the hand-off accordingly", async (_, given, expected) => {
    const files = new MemoryFiles();
    if (given.stateFile) files.files.set(ATTRIBUTION_FILE, "{}");
    const { ads, http, invoked } = setup({ files, options: { preexistingStorage: given.storage } });
    await expect(ads.ensureAdsInitialized()).resolves.toBe(true);
    expect(invoked).toContainEqual(["take_install_handoff", { firstRun: expected.firstRun }]);
    expect(registration(http)).toEqual({
      installation_id: expect.any(String),
      platform: "linux",
      app_version: "1.2.3",
      architecture: "x86_64",
      locale: "en-US",
      timezone: "Europe/Berlin",
      metadata: { preexisting: expected.preexisting },
    });
  });

  it("counts a failed existence test as an existing state file", async () => {
    const files = new MemoryFiles();
    files.failing.add("exists");
    const { ads, invoked } = setup({ files });
    await ads.ensureAdsInitialized();
    expect(invoked[0]).toEqual(["take_install_handoff", { firstRun: false }]);
  });

  it("runs once per page load and shares the answer", async () => {
    const { ads, http } = setup();
    const first = ads.ensureAdsInitialized();
    expect(ads.ensureAdsInitialized()).toBe(first);
    await first;
    expect(http.to(REGISTER)).toHaveLength(1);
  });

  it("claims the hand-off token, then clears it", async () => {
    const { ads, http, commandNames } = setup({ handoffToken: "tok-1" });
    await expect(ads.ensureAdsInitialized()).resolves.toBe(true);
    expect(http.to(CLAIM)[0]!.body).toEqual({ token: "tok-1" });
    expect(commandNames()).toEqual(["take_install_handoff", "runtime_info", "clear_install_handoff"]);
  });

  it("drops a token the service refuses for good and registers without it", async () => {
    const http = new FakeHttp(service);
    http.script(CLAIM, answer(404, { message: "unknown hand-off token" }));
    const { ads, commandNames } = setup({ http, handoffToken: "tok-1" });
    await expect(ads.ensureAdsInitialized()).resolves.toBe(true);
    expect(commandNames()).toContain("clear_install_handoff");
    expect(http.takePaths()).toEqual([REGISTER, CLAIM, EVENTS]);
  });

  it.each<[string, () => ReturnType<typeof answer> | Error]>([
    ["401", () => answer(401, {})],
    ["408", () => answer(408, {})],
    ["425", () => answer(425, {})],
    ["429", () => answer(429, {})],
    ["503", () => answer(503, {})],
    ["an unreadable answer", () => answer(200, undefined, { text: "{" })],
    ["no connection", () => noConnection()],
  ])("keeps the token for the next start when the claim fails with %s", async (_, reply) => {
    const http = new FakeHttp(service);
    http.script(CLAIM, reply());
    const { ads, commandNames } = setup({ http, handoffToken: "tok-1" });
    await expect(ads.ensureAdsInitialized()).resolves.toBe(false);
    expect(commandNames()).not.toContain("clear_install_handoff");
  });

  it("resolves false when the refused token's second attempt fails too", async () => {
    const http = new FakeHttp(service);
    http.script(CLAIM, answer(409, {}));
    http.script(EVENTS, answer(500, {}));
    const { ads, commandNames } = setup({ http, handoffToken: "tok-1" });
    await expect(ads.ensureAdsInitialized()).resolves.toBe(false);
    expect(commandNames()).toContain("clear_install_handoff");
  });

  it.each<[string, Partial<AdsAttributionOptions>, Setup["commands"], Record<string, unknown>]>([
    ["runtime_info failing", {}, { runtime_info: () => Promise.reject("no") }, { platform: "unknown", app_version: "1.2.3" }],
    ["the version failing", { appVersion: () => Promise.reject(new Error("no")) }, {}, { platform: "unknown", app_version: "0.0.0" }],
    ["a long language tag", { locale: "de-DE-u-co-phonebk-ka-shifted" }, {}, { locale: "de-DE-u-co-phonebk-k" }],
  ])("describes the device with %s", async (_, options, commands, expected) => {
    const { ads, http, commandNames } = setup({ options, commands });
    await ads.ensureAdsInitialized();
    expect(registration(http)).toMatchObject(expected);
    if (expected.platform === "unknown") expect(registration(http)).not.toHaveProperty("architecture");
    if (expected.app_version === "0.0.0") expect(commandNames()).not.toContain("runtime_info");
  });

  it("does nothing outside the main window", async () => {
    const { ads, http, files, invoked } = setup({ options: { isMainWindow: false } });
    await expect(ads.ensureAdsInitialized()).resolves.toBe(false);
    await ads.trackFirstGame();
    expect(invoked).toEqual([]);
    expect(http.sent).toEqual([]);
    expect(files.calls).toEqual([]);
  });
});

describe("trackFirstGame", () => {
  it("sends one event per installation however often a game comes to the front", async () => {
    const { ads, http } = setup();
    await Promise.all([ads.trackFirstGame(), ads.trackFirstGame()]);
    await ads.trackFirstGame();
    const activations = http.to(EVENTS).filter((event) => (event.body as { event_type: string }).event_type === "app.activated");
    expect(activations).toHaveLength(1);
  });

  it("records nothing while the installation is not ready", async () => {
    const http = new FakeHttp(service);
    http.script(REGISTER, answer(503, {}));
    const { ads, files } = setup({ http });
    await ads.trackFirstGame();
    expect(http.takePaths()).toEqual([REGISTER]);
    expect(files.state()).toMatchObject({ pending_events: [] });
  });

  it("warns of an event the service rejected", async () => {
    const http = new FakeHttp(service);
    const { ads, warn } = setup({ http });
    await ads.ensureAdsInitialized();
    http.script(EVENTS, answer(422, { message: "unsupported" }));
    await ads.trackFirstGame();
    expect(warn).toHaveBeenCalledWith(
      "[ads] event rejected by the server",
      expect.objectContaining({ eventType: "app.activated", status: 422, message: "unsupported" }),
    );
  });
});

describe("across starts", () => {
  it("sends an event that failed to go out exactly once, at the next start", async () => {
    const files = new MemoryFiles();
    const runs = [new FakeHttp(service), new FakeHttp(service), new FakeHttp(service)];
    runs[0]!.script(EVENTS, noConnection());
    const results = [];
    for (const http of runs) results.push(await setup({ files, http }).ads.ensureAdsInitialized());

    expect(results).toEqual([false, true, true]);
    expect(runs.map((http) => http.sent.map((request) => request.path))).toEqual([[REGISTER, EVENTS], [EVENTS], []]);
    const [lost, resent] = [runs[0]!.to(EVENTS)[0]!, runs[1]!.to(EVENTS)[0]!];
    expect(resent.headers["Idempotency-Key"]).toBe(lost.headers["Idempotency-Key"]);
    expect(resent.body).toEqual(lost.body);
    expect(files.state()).toMatchObject({ pending_events: [], completed_once: ["lifecycle.install"] });
  });
});

describe("the state file", () => {
  it("is written whole through a temporary file, with two-space indentation", async () => {
    const files = new MemoryFiles();
    const store = createAttributionFileStore(files);
    const state = { installation_id: "x", pending_events: [], completed_once: [], credential_revoked: false, rejected_events: [] };
    await store.save(state);
    expect(files.calls).toEqual([`write_text_file ${ATTRIBUTION_FILE}.tmp`, `rename ${ATTRIBUTION_FILE}.tmp -> ${ATTRIBUTION_FILE}`]);
    expect(files.files.get(ATTRIBUTION_FILE)).toBe(JSON.stringify(state, null, 2));
    await expect(store.load()).resolves.toEqual(state);

    files.failing.add("rename");
    await expect(store.save(state)).rejects.toThrow("rename failed");
  });

  it.each<[string, (files: MemoryFiles) => void]>([
    ["missing", () => {}],
    ["damaged", (files) => files.files.set(ATTRIBUTION_FILE, '{"installation_id": ')],
    ["unreadable", (files) => {
      files.files.set(ATTRIBUTION_FILE, "{}");
      files.failing.add("read_text_file");
    }],
  ])("loads as nothing when %s", async (_, prepare) => {
    const files = new MemoryFiles();
    prepare(files);
    await expect(createAttributionFileStore(files).load()).resolves.toBeUndefined();
  });
});

describe("hasTarvexKeys", () => {
  const storageOf = (keys: string[]) => ({ length: keys.length, key: (index: number) => keys[index] ?? null });
  it.each<[string, Parameters<typeof hasTarvexKeys>[0], boolean]>([
    ["an empty storage", storageOf([]), false],
    ["other keys only", storageOf(["other.key", "tarvexish"]), false],
    ["a settings key", storageOf(["other", "tarvex.settings.v1"]), true],
    ["no storage", undefined, true],
    [
      "a storage that fails",
      {
        length: 1,
        key: () => {
          throw new Error("denied");
        },
      },
      true,
    ],
  ])("%s gives %s", (_, storage, expected) => {
    expect(hasTarvexKeys(storage)).toBe(expected);
  });
});
