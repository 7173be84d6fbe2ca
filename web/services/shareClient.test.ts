import { describe, expect, it } from "vitest";
import { newLayer, type Crosshair } from "../model/crosshair";
import { crosshairFileDocument, NO_DRAWABLE_LAYERS } from "../model/crosshairFile";
import { normaliseCrosshair } from "../model/normalise";
import { AnswerTooLargeError } from "./http";
import { answer, FakeHttp, noConnection, type Reply } from "./serviceFakes";
import { createShareClient, normaliseShareCode, shareMessages } from "./shareClient";

const ORIGIN = "https://share.example";

const crosshair: Crosshair = normaliseCrosshair(
  { id: "mine", name: "Dot and ring", source: "local", layers: [newLayer("dot"), newLayer("circle")] },
  "local",
)!;

function setup(reply: Reply | (() => Reply), inDesktop = true, serviceOrigin = async () => ORIGIN) {
  const http = new FakeHttp(() => (typeof reply === "function" ? reply() : reply));
  const client = createShareClient({ fetch: http.fetch, serviceOrigin, inDesktop });
  return { http, client };
}

describe("normaliseShareCode", () => {
  it.each([
    [" ab12-cd34 ", "AB12CD34"],
    ["x y\tz", "XYZ"],
    ["ÄBC_123!", "BC123"],
    ["", ""],
  ])("%j gives %j", (typed, code) => {
    expect(normaliseShareCode(typed)).toBe(code);
  });
});

describe("createShareCode", () => {
  it("uploads the crosshair file document and answers the code and its expiry", async () => {
    const { http, client } = setup(answer(201, { code: "K7Q2M9XA", expires_at: "2024-05-07T00:00:00.000Z" }));
    await expect(client.createShareCode(crosshair)).resolves.toEqual({
      code: "K7Q2M9XA",
      expiresAt: "2024-05-07T00:00:00.000Z",
    });
    const [upload] = http.sent;
    expect(upload).toMatchObject({
      url: `${ORIGIN}/api/v1/shares`,
      method: "POST",
      headers: { "Content-Type": "application/json", Accept: "application/json" },
    });
    expect(upload!.body).toEqual({ crosshair: crosshairFileDocument(crosshair) });
  });

  it.each<[string, () => Reply, string]>([
    ["413", () => answer(413, {}), shareMessages.tooLarge],
    ["500", () => answer(500, {}), "Sharing failed (HTTP 500). Try again later or export to a file."],
    ["no connection", noConnection, "Couldn't reach share.example. Check your connection and try again."],
    ["200 that is not JSON", () => answer(200, undefined, { text: "<html>" }), "share.example sent an unexpected answer."],
    ["a code in lower case", () => answer(200, { code: "k7q2m9xa" }), "share.example sent an unexpected answer."],
    ["a code too short", () => answer(200, { code: "K7Q" }), "share.example sent an unexpected answer."],
    ["no object", () => answer(200, ["K7Q2M9XA"]), "share.example sent an unexpected answer."],
  ])("fails on %s with the message to show", async (_, reply, message) => {
    await expect(setup(reply).client.createShareCode(crosshair)).rejects.toThrow(new Error(message));
  });

  it("gives an empty expiry when the service names none", async () => {
    const { client } = setup(answer(200, { code: "ABCD", expires_at: 5 }));
    await expect(client.createShareCode(crosshair)).resolves.toEqual({ code: "ABCD", expiresAt: "" });
  });

  it("works only in the desktop app", async () => {
    const { http, client } = setup(answer(200, { code: "ABCD" }), false);
    await expect(client.createShareCode(crosshair)).rejects.toThrow("Share codes work in the desktop app.");
    expect(http.sent).toEqual([]);
  });
});

describe("a desktop app whose host cannot name the service", () => {
  const UNREACHABLE = "Couldn't reach the Tarvex service. Check your connection and try again.";
  it.each([
    ["no origin", () => Promise.reject(new Error("the host named no service origins"))],
    ["an origin that is no address", async () => "not an origin"],
  ])("with %s says the service could not be reached, sending nothing", async (_, serviceOrigin) => {
    const { http, client } = setup(answer(200, { code: "ABCD" }), true, serviceOrigin);
    await expect(client.createShareCode(crosshair)).rejects.toThrow(new Error(UNREACHABLE));
    await expect(client.loadShareCode("ABCD")).rejects.toThrow(new Error(UNREACHABLE));
    expect(http.sent).toEqual([]);
  });
});

describe("loadShareCode", () => {
  const shared = { crosshair: crosshairFileDocument(crosshair) };

  it("loads the code typed in any form as a new crosshair from a code", async () => {
    const { http, client } = setup(answer(200, shared));
    const loaded = await client.loadShareCode("  k7q2-m9xa ");
    expect(http.sent[0]).toMatchObject({ url: `${ORIGIN}/api/v1/shares/K7Q2M9XA`, method: "GET" });
    expect(loaded).toMatchObject({ name: "Dot and ring", source: "code", favorite: false });
    expect(loaded.id).not.toBe("mine");
    expect(loaded.layers.map((layer) => layer.kind)).toEqual(["dot", "circle"]);
  });

  it.each(["ab1", "ABCDEFGHJKLMN", "----"])("refuses %j before any request", async (typed) => {
    const { http, client } = setup(answer(200, shared));
    await expect(client.loadShareCode(typed)).rejects.toThrow("That doesn't look like a share code.");
    expect(http.sent).toEqual([]);
  });

  it.each<[string, () => Reply, string]>([
    ["404", () => answer(404, {}), "No crosshair with this code. Codes work for 24 hours."],
    ["410", () => answer(410, {}), "Loading the code failed (HTTP 410)."],
    ["no connection", noConnection, "Couldn't reach share.example. Check your connection and try again."],
    [
      "a crosshair without a drawable layer",
      () => answer(200, { crosshair: { ...shared.crosshair, crosshair: { ...shared.crosshair.crosshair, layers: [] } } }),
      NO_DRAWABLE_LAYERS,
    ],
  ])("fails on %s with the message to show", async (_, reply, message) => {
    await expect(setup(reply).client.loadShareCode("ABCD1234")).rejects.toThrow(new Error(message));
  });

  it("reads a document with deep nesting inside it as the file import does", async () => {
    // What no crosshair member holds, nested far deeper than any walk by recursion gets.
    const depth = 200_000;
    const layer = `{"kind":"dot","thickness":3,"junk":${"[".repeat(depth)}${"]".repeat(depth)}}`;
    const text = `{"crosshair":{"format":"tarvex.crosshair","crosshair":{"name":"Deep","layers":[${layer}]}}}`;
    const loaded = await setup(answer(200, undefined, { text })).client.loadShareCode("ABCD1234");
    expect(loaded).toMatchObject({ name: "Deep", source: "code" });
    expect(loaded.layers.map((entry) => entry.kind)).toEqual(["dot"]);
  });

  it.each([
    ["a body that is not JSON", "oops"],
    ["an empty object", "{}"],
    ["a null crosshair", '{"crosshair":null}'],
    ["a crosshair member that is a list", '{"crosshair":[[[[1]]]]}'],
    ["a document of another format", '{"crosshair":{"format":"other","crosshair":{"layers":[{"kind":"dot"}]}}}'],
    ["a list nested deep", `${"[".repeat(100_000)}${"]".repeat(100_000)}`],
    ["a crosshair member nested deep", `{"crosshair":${"[".repeat(100_000)}${"]".repeat(100_000)}}`],
    ["records in records", `${'{"crosshair":'.repeat(50_000)}1${"}".repeat(50_000)}`],
  ])("says the service sent an unexpected answer for %s, never the file reader's words", async (_, text) => {
    await expect(setup(answer(200, undefined, { text })).client.loadShareCode("ABCD1234")).rejects.toThrow(
      new Error("share.example sent an unexpected answer."),
    );
  });

  it("says the answer was too large when the service sent more than the host reads", async () => {
    const tooLarge = () => new AnswerTooLargeError("the answer is too large");
    await expect(setup(tooLarge).client.loadShareCode("ABCD1234")).rejects.toThrow(
      new Error("share.example sent an answer too large to read."),
    );
    await expect(setup(tooLarge).client.createShareCode(crosshair)).rejects.toThrow(
      new Error("share.example sent an answer too large to read."),
    );
  });

  it("checks the code before the desktop", async () => {
    const { client } = setup(answer(200, shared), false);
    await expect(client.loadShareCode("ab")).rejects.toThrow("That doesn't look like a share code.");
    await expect(client.loadShareCode("ABCD")).rejects.toThrow("Share codes work in the desktop app.");
  });
});
