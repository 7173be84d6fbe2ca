import { newId } from "./bridge";
import type { Crosshair, CrosshairLayer, CrosshairSource } from "./crosshair";
import { normaliseCrosshair } from "./normalise";
import { member, readRecord } from "./valueRules";

export const CROSSHAIR_FORMAT = "tarvex.crosshair";
export const CROSSHAIR_FORMAT_VERSION = 1;

export const NOT_JSON = "This file isn't a crosshair (it isn't valid JSON).";
export const NOT_A_CROSSHAIR = "This file isn't a Tarvex crosshair.";
export const NO_DRAWABLE_LAYERS = "This crosshair has no layers that can be drawn.";

/** A crosshair as a file carries it: without what belongs to one library or one run. */
export type FileCrosshair = Omit<Crosshair, "id" | "favorite" | "source" | "layers"> & {
  readonly layers: readonly Omit<CrosshairLayer, "id">[];
};

export interface CrosshairFile {
  readonly format: typeof CROSSHAIR_FORMAT;
  readonly version: typeof CROSSHAIR_FORMAT_VERSION;
  readonly crosshair: FileCrosshair;
}

function withoutLayerId({ id: _id, ...layer }: CrosshairLayer): Omit<CrosshairLayer, "id"> {
  return layer;
}

/** The document of a crosshair, members in the order the record holds them. */
export function crosshairFileDocument(crosshair: Crosshair): CrosshairFile {
  const { id: _id, favorite: _favorite, source: _source, ...rest } = crosshair;
  return {
    format: CROSSHAIR_FORMAT,
    version: CROSSHAIR_FORMAT_VERSION,
    crosshair: { ...rest, layers: rest.layers.map(withoutLayerId) },
  };
}

/** The document text of a crosshair, as a crosshair file holds it. */
export function exportCrosshairText(crosshair: Crosshair): string {
  return JSON.stringify(crosshairFileDocument(crosshair), null, 2);
}

/**
 * A new crosshair read from document text; throws an Error whose message is the
 * sentence to show. A missing text reads as "null", as a missing JSON value would.
 */
export function importCrosshairText(
  text: string | undefined,
  sourceOverride: CrosshairSource,
): Crosshair {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text ?? "null");
  } catch {
    throw new Error(NOT_JSON);
  }
  return importCrosshairDocument(parsed, sourceOverride);
}

/**
 * A new crosshair read from a document already parsed (a share code's answer carries
 * one inside it); throws as `importCrosshairText` does once the text has parsed.
 */
export function importCrosshairDocument(parsed: unknown, sourceOverride: CrosshairSource): Crosshair {
  const document = readRecord(parsed);
  if (member(document, "format") !== CROSSHAIR_FORMAT) throw new Error(NOT_A_CROSSHAIR);
  const crosshair = normaliseCrosshair(member(document, "crosshair"), sourceOverride);
  if (!crosshair) throw new Error(NO_DRAWABLE_LAYERS);
  const now = Date.now();
  return { ...crosshair, id: newId(), favorite: false, created: now, modified: now };
}
