import { platformText } from "../../app/platformTexts";
import { buildBuiltinPresets } from "../../app/presets";
import { newId } from "../../model/bridge";
import { ANIM_PARAMS, type Crosshair } from "../../model/crosshair";
import { exportCrosshairText } from "../../model/crosshairFile";
import { normaliseCrosshair } from "../../model/normalise";

/*
 * The AI create dialog's text work: the prompt the user hands to a chat AI of their own,
 * and reading a crosshair out of the reply they paste back. Nothing here talks to a network.
 */

export const AI_IDEAS: readonly string[] = [
  "A thin cyan cross with a small dot, black outline, that opens up when I shoot",
  "A pink ring with four short ticks and a tiny white dot in the middle",
  "A minimal white T-shape that hides while I aim",
  "A neon green chevron pointing at the center, glowing, rainbow colors",
];

export const AI_DESCRIPTION_LIMIT = 600;
/**
 * The longest reply the dialog takes, in UTF-16 code units. A crosshair of 24 animated
 * layers is a few KB; anything far longer is not an answer to the prompt and would only
 * cost the page time to hold, parse and draw.
 */
export const AI_REPLY_LIMIT = 100_000;

export const aiReplyMessages = {
  noJson: "No JSON found. Paste the AI's whole answer, including the { … } part.",
  cutOff: "The answer looks cut off. Ask the AI to send the complete JSON again.",
  broken: "That JSON is broken (the AI cut it off or added comments). Ask it to send the complete JSON again.",
  noLayers: "No drawable layers in that answer. Ask the AI to follow the format exactly.",
  tooLong: "That answer is too long. Replies can be at most 100,000 characters.",
} as const;

const EXAMPLE_PRESET = "Recoil | Cross";

const FORMAT = [
  "FORMAT",
  "{",
  '  "format": "tarvex.crosshair",',
  '  "version": 1,',
  '  "crosshair": {',
  '    "name": "Short name, e.g. Cyan | Cross-Dot",',
  '    "category": "Custom",',
  '    "layers": [ ... ]      // 1 to 6 layers; the FIRST layer is drawn ON TOP',
  "  }",
  "}",
].join("\n");

const EACH_LAYER = [
  "EACH LAYER",
  '- "kind": one of "cross", "dot", "circle", "arrows", "chevrons", "brackets", "dots", "polygon"',
  '- "visible": true',
  '- "rays": number of rays, arrows, chevrons, brackets or dots, 1-16; for "circle" the number of arc segments, 1 = full ring',
  '- "length", "thickness", "rotation": length in px 0-120, thickness in px 0.5-32, rotation in degrees',
  '- "gap": px from the center to where the shape starts; for "circle", "dots" and "polygon" the radius',
  '- "sides", "segmentGap": polygon sides 3-12; segmentGap for circles only, degrees left open between segments',
  '- "direction", "round": "in" or "out" for arrows and chevrons; round true for round dots and round ends',
  '- "tStyle", "filled": tStyle true = cross without its top ray; filled true = filled polygon',
  '- "fill": { "color": "#rrggbb", "opacity": 0-1, "blur": 0-12 } (blur is glow)',
  '- "outline": { "enabled": true or false, "color": "#rrggbb", "opacity": 0-1, "thickness": 0.5-8, "blur": 0-12 }',
  '- "x", "y", "scale", "opacity": px offset from the center, normally 0; scale 1 = normal; opacity 0-1 for the whole layer',
  '- "rainbow": seconds per trip around the color wheel, 0 = off',
  '- "rayOverrides": optional, { "<ray index>": { "extra": px, "color": "#rrggbb", "hidden": true } }',
  "    Ray 0 points right at rotation 0, then clockwise (1 = down, 2 = left, 3 = up for 4 rays).",
  '- "anim": optional, plays in game: { "trigger": "fire" | "aim" | "autoplay", "activation": "hold" | "press",',
  '    "onRelease": "reverse" | "reset" | "finish", "loop": true or false, "duration": ms,',
  `    "tracks": [ { "param": ${ANIM_PARAMS.map((param) => `"${param}"`).join(" | ")},`,
  '    "keys": [ { "t": ms, "v": value } ] } ] }',
].join("\n");

const RULES = [
  "RULES",
  "- Sizes are real screen pixels. A typical crosshair reaches 10-30 px from the center; never more than 250.",
  "- Use whole or half pixels. A black outline (thickness 1) keeps it visible on any background.",
  '- A center dot is a "dot" layer (thickness 2-4) listed BEFORE the other layers.',
].join("\n");

let exampleText: string | undefined;

/** The worked example: the file text of the built-in "Recoil | Cross", else of the first built-in. */
function example(): string {
  if (exampleText === undefined) {
    const presets = buildBuiltinPresets();
    const preset = presets.find((crosshair) => crosshair.name === EXAMPLE_PRESET) ?? presets[0];
    exampleText = preset ? exportCrosshairText(preset) : "";
  }
  return exampleText;
}

/** The whole prompt for a description, opening with `intro`, the line that says what Tarvex is. */
export function buildAiPrompt(description: string, intro: string = platformText("aiPromptIntro")): string {
  const wanted = description.trim() || "(describe it here)";
  return [
    `${intro}\nReply with ONLY one JSON code block in the format below. No explanation.`,
    FORMAT,
    EACH_LAYER,
    RULES,
    `EXAMPLE (a cross with a dot whose gap opens when firing)\n\`\`\`json\n${example()}\n\`\`\``,
    `DESIGN THIS CROSSHAIR\n${wanted}`,
  ].join("\n\n");
}

export type AiReading = { readonly crosshair: Crosshair } | { readonly error: string };

const FENCE = "```";
const TRAILING_COMMA = /,(?=\s*[}\]])/g;

/**
 * The content of the first fenced block, up to the next fence, or undefined when there
 * is none. Searched by hand: a pattern with white space before a lazy body backtracks
 * quadratically over a long run of white space after an unclosed fence.
 */
function fencedBlock(reply: string): string | undefined {
  const open = reply.indexOf(FENCE);
  if (open < 0) return undefined;
  let start = open + FENCE.length;
  if (reply.slice(start, start + 4).toLowerCase() === "json") start += 4;
  const close = reply.indexOf(FENCE, start);
  return close < 0 ? undefined : reply.slice(start, close);
}

/** A crosshair read out of a chat AI's reply, or the message that says what is wrong with it. */
export function parseAiReply(reply: string): AiReading {
  if (reply.length > AI_REPLY_LIMIT) return { error: aiReplyMessages.tooLong };
  const text = (fencedBlock(reply) ?? reply).trim();
  const first = text.indexOf("{");
  if (first < 0) return { error: aiReplyMessages.noJson };
  const last = text.lastIndexOf("}");
  if (last < first) return { error: aiReplyMessages.cutOff };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.slice(first, last + 1).replace(TRAILING_COMMA, ""));
  } catch {
    return { error: aiReplyMessages.broken };
  }
  const value =
    typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) && "crosshair" in parsed
      ? (parsed as { crosshair: unknown }).crosshair
      : parsed;
  const crosshair = normaliseCrosshair(value, "ai");
  if (!crosshair) return { error: aiReplyMessages.noLayers };
  const now = Date.now();
  return { crosshair: { ...crosshair, id: newId(), favorite: false, author: "You + AI", created: now, modified: now } };
}
