import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Plugin } from "vite";

/**
 * The npm packages whose code ends up in the built bundle, with what their licences ask
 * to be passed on: the package's copyright holders and its licence text. Taken from the
 * bundle's own modules, so a dependency that is declared but never imported, or whose
 * code is all shaken out, is not listed, and the bundler's own helpers are.
 */

export interface BundledPackage {
  name: string;
  version: string;
  /** Where the package lies, relative to the folder that holds node_modules. */
  folder: string;
  /** The package's licence as its manifest declares it (an SPDX expression). */
  license: string;
  copyright: string[];
  licenseText: string;
}

/** What the plugin needs of a chunk's module: its id and how much of it was kept. */
export type RenderedModules = Record<string, { renderedLength: number }>;

const NODE_MODULES = "/node_modules/";
const LICENSE_FILE = /^(licen[cs]e|copying)(\.(md|txt))?$/i;
// Vite's licence file goes on with the licences of what Vite itself bundles, none of
// which reaches this bundle.
const OWN_DEPENDENCIES_PART = /^#+\s*Licenses of bundled dependencies/im;
const COPYRIGHT_LINE = /^\s*Copyright\s*(?:\(c\)|©)\s*(.+?)\s*$/gim;

/** A package name from the start of a module path: "react" or "@scope/name". */
function leadingPackageName(rest: string): string | null {
  const parts = rest.split("/");
  const name = parts[0]?.startsWith("@") ? parts.slice(0, 2).join("/") : parts[0];
  return name && !name.startsWith(".") ? name : null;
}

/**
 * The folder of the package a bundled module belongs to, or null for the project's own
 * modules. A virtual module the bundler made ("\0vite/preload-helper.js") belongs to the
 * package named at its start, looked up in `nodeModules`.
 */
export function packageFolder(moduleId: string, nodeModules: string): string | null {
  const id = moduleId.split("?")[0] ?? moduleId;
  if (id.startsWith("\0")) {
    const name = leadingPackageName(id.slice(1));
    if (!name) throw new Error(`the bundle holds a generated module of no package: ${JSON.stringify(id)}`);
    return path.join(nodeModules, name);
  }
  const at = id.lastIndexOf(NODE_MODULES);
  if (at < 0) return null;
  const name = leadingPackageName(id.slice(at + NODE_MODULES.length));
  if (!name) throw new Error(`no package name in ${id}`);
  return id.slice(0, at + NODE_MODULES.length) + name;
}

/** The package's copyright holders and licence text from its licence file. */
export function licenseTerms(licenseFile: string): { copyright: string[]; licenseText: string } {
  const text = licenseFile.split(OWN_DEPENDENCIES_PART)[0]!.trim();
  const copyright = [...new Set([...text.matchAll(COPYRIGHT_LINE)].map((match) => match[1]!))];
  return { copyright, licenseText: text };
}

function readPackage(folder: string, nodeModules: string): BundledPackage {
  const manifest = JSON.parse(readFileSync(path.join(folder, "package.json"), "utf8")) as {
    name: string;
    version: string;
    license?: string | { type: string };
  };
  const license = typeof manifest.license === "object" ? manifest.license.type : manifest.license;
  const file = readdirSync(folder).find((name) => LICENSE_FILE.test(name));
  if (!license || !file) throw new Error(`${manifest.name} is bundled but states no licence (${folder})`);
  const terms = licenseTerms(readFileSync(path.join(folder, file), "utf8"));
  if (terms.copyright.length === 0) throw new Error(`${manifest.name}'s licence file names no copyright holder`);
  const relative = path.relative(path.dirname(nodeModules), folder);
  return { name: manifest.name, version: manifest.version, folder: relative, license, ...terms };
}

/** Every package with code in the chunks, by name. */
export function bundledPackages(chunks: RenderedModules[], nodeModules: string): BundledPackage[] {
  const folders = new Set<string>();
  for (const modules of chunks) {
    for (const [id, module] of Object.entries(modules)) {
      const folder = module.renderedLength > 0 ? packageFolder(id, nodeModules) : null;
      if (folder) folders.add(folder);
    }
  }
  return [...folders]
    .map((folder) => readPackage(folder, nodeModules))
    .sort((a, b) => a.name.localeCompare(b.name) || a.folder.localeCompare(b.folder));
}

/** Writes the bundle's packages to `outFile` as JSON whenever the bundle is built. */
export function bundledPackagesFile(outFile: string, nodeModules: string): Plugin {
  return {
    name: "tarvex-bundled-packages",
    apply: "build",
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).flatMap((item) => (item.type === "chunk" ? [item.modules] : []));
      writeFileSync(outFile, `${JSON.stringify(bundledPackages(chunks, nodeModules), null, 2)}\n`);
    },
  };
}
