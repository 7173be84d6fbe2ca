import { mkdirSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

/** Saves a PNG data URL as build/<flavour>/artifacts/<folder>/<name>.png; returns the path. */
export function savePng(folder: string, name: string, dataUrl: string): string {
  const dir = fileURLToPath(
    new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/${folder}/`, import.meta.url),
  );
  mkdirSync(dir, { recursive: true });
  const path = `${dir}${name}.png`;
  writeFileSync(path, Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ""), "base64"));
  return path;
}
