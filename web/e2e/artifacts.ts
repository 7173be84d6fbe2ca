import { mkdirSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

/** The path of build/<flavour>/artifacts/<folder>/<name>.png, its folder made. */
export function artifactPath(folder: string, name: string): string {
  const dir = fileURLToPath(
    new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/${folder}/`, import.meta.url),
  );
  mkdirSync(dir, { recursive: true });
  return `${dir}${name}.png`;
}

/** Saves a PNG data URL as build/<flavour>/artifacts/<folder>/<name>.png; returns the path. */
export function savePng(folder: string, name: string, dataUrl: string): string {
  const path = artifactPath(folder, name);
  writeFileSync(path, Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ""), "base64"));
  return path;
}
