import { describe, expect, it } from "vitest";
import { AI_REPLY_LIMIT, aiReplyMessages, buildAiPrompt, parseAiReply, type AiReading } from "./aiPrompt";

const layer = (kind: string) => `{ "kind": "${kind}", "visible": true, "length": 6, "gap": 4 }`;
const doc = (layers: string, format = "tarvex.crosshair") =>
  `{ "format": "${format}", "version": 1, "crosshair": { "name": "Cyan | Cross-Dot", "category": "Neon", "layers": [${layers}] } }`;

function read(reply: string): { name?: string; category?: string; kinds?: string[]; error?: string } {
  const reading: AiReading = parseAiReply(reply);
  if ("error" in reading) return { error: reading.error };
  const { crosshair } = reading;
  return { name: crosshair.name, category: crosshair.category, kinds: crosshair.layers.map((l) => l.kind) };
}

describe("reading a crosshair out of an AI's reply", () => {
  const ok = (kinds: string[], name = "Cyan | Cross-Dot", category = "Neon") => ({ name, category, kinds });
  it.each<[string, string, ReturnType<typeof read>]>([
    ["a fenced block with prose around", `Sure! Here it is:\n\n\`\`\`json\n${doc(`${layer("dot")}, ${layer("cross")}`)}\n\`\`\`\nEnjoy.`, ok(["dot", "cross"])],
    ["only JSON, no fence", doc(layer("cross")), ok(["cross"])],
    ["an upper-case JSON tag", "```JSON\n" + doc(layer("circle")) + "\n```", ok(["circle"])],
    ["a bare fence", "```\n" + doc(layer("dots")) + "```", ok(["dots"])],
    [
      "two fenced blocks, the first wins",
      "```json\n" + doc(layer("dot")) + "\n```\nor\n```json\n" + doc(layer("cross")) + "\n```",
      ok(["dot"]),
    ],
    ["a fence never closed: first { to last }", "```json\n" + doc(layer("polygon")) + "\nhope that helps", ok(["polygon"])],
    ["trailing commas", `{ "crosshair": { "name": "T", "layers": [ { "kind": "cross", }, ], }, }`, ok(["cross"], "T", "Custom")],
    ["a bare crosshair object", `{ "name": "Bare", "layers": [${layer("dot")}] }`, ok(["dot"], "Bare", "Custom")],
    ["a wrong format tag", doc(layer("cross"), "something.else"), ok(["cross"])],
    ["unknown kinds become crosses", doc(`${layer("laser")}, ${layer("wobble")}`), ok(["cross", "cross"])],
    ["no name or category", `{ "layers": [${layer("dot")}] }`, ok(["dot"], "Crosshair", "Custom")],
    ["ten layers, though the prompt asks for six", doc(Array(10).fill(layer("dot")).join(",")), ok(Array(10).fill("dot"))],
    ["no { at all", "I can't design crosshairs, sorry.", { error: aiReplyMessages.noJson }],
    ["only {", "{", { error: aiReplyMessages.cutOff }],
    ["a } before the only {", "} and then { nothing", { error: aiReplyMessages.cutOff }],
    ["cut off mid-way", '```json\n{ "crosshair": { "layers": [ { "kind": "dot" } ]', { error: aiReplyMessages.broken }],
    ["// comments", `{ // my crosshair\n "layers": [${layer("dot")}] }`, { error: aiReplyMessages.broken }],
    ["empty layers", doc(""), { error: aiReplyMessages.noLayers }],
    ["missing layers", `{ "crosshair": { "name": "X" } }`, { error: aiReplyMessages.noLayers }],
    ["a list, not an object", `[ ${layer("dot")} ]`, { error: aiReplyMessages.noLayers }],
    ["a fence with no closing one after a long run of white space", "```json" + " ".repeat(AI_REPLY_LIMIT - 500) + doc(layer("dot")), ok(["dot"])],
    ["a reply at the limit", doc(layer("cross")).padEnd(AI_REPLY_LIMIT, " "), ok(["cross"])],
    ["a reply one character over the limit", doc(layer("cross")).padEnd(AI_REPLY_LIMIT + 1, " "), { error: aiReplyMessages.tooLong }],
  ])("%s", (_, reply, expected) => {
    expect(read(reply)).toEqual(expected);
  });

  it("makes a new crosshair of the user's and the AI's", () => {
    const first = parseAiReply(doc(layer("cross")));
    const second = parseAiReply(doc(layer("cross")));
    if (!("crosshair" in first) || !("crosshair" in second)) throw new Error("not read");
    expect(first.crosshair).toMatchObject({ author: "You + AI", source: "ai", favorite: false });
    expect(first.crosshair.created).toBe(first.crosshair.modified);
    expect(first.crosshair.id).not.toBe(second.crosshair.id);
  });
});

describe("the prompt", () => {
  it("has its parts in order, the example fenced and the description last", () => {
    const prompt = buildAiPrompt("  a pink ring  ");
    const heads = ["FORMAT", "EACH LAYER", "RULES", "EXAMPLE (a cross with a dot whose gap opens when firing)", "DESIGN THIS CROSSHAIR"];
    const places = heads.map((head) => prompt.indexOf(`\n\n${head}\n`));
    expect(places.every((place, index) => place > 0 && (index === 0 || place > places[index - 1]!))).toBe(true);
    expect(prompt.startsWith("You are designing a crosshair for Tarvex, a Windows crosshair overlay app.\nReply with ONLY")).toBe(true);
    expect(prompt.endsWith("DESIGN THIS CROSSHAIR\na pink ring")).toBe(true);
    expect(prompt).toContain('"layers": [ ... ]      // 1 to 6 layers; the FIRST layer is drawn ON TOP');
    expect(prompt).toContain('- A center dot is a "dot" layer (thickness 2-4) listed BEFORE the other layers.');
    expect(prompt).toContain('```json\n{\n  "format": "tarvex.crosshair"');
    expect(prompt).toContain('"name": "Recoil | Cross"');
    expect(prompt.split("\nEACH LAYER\n")[1]!.split("\n\n")[0]!.split("\n").filter((line) => line.startsWith("- "))).toHaveLength(14);
  });

  it("asks for a description when there is none", () => {
    expect(buildAiPrompt("   ").endsWith("DESIGN THIS CROSSHAIR\n(describe it here)")).toBe(true);
  });

  it("is read back: the example in the prompt is itself a valid reply", () => {
    const reading = parseAiReply(buildAiPrompt("x").split("DESIGN THIS")[0]!.split("EXAMPLE")[1]!);
    expect("crosshair" in reading && reading.crosshair.name).toBe("Recoil | Cross");
  });
});
