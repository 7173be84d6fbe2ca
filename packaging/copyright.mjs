// Writes the package's copyright file in Debian's machine-readable format: the terms of
// Tarvex's own files, then those of everything compiled into the program: the npm
// packages with code in the page bundle (the list the bundle's build writes) and the
// JSON library's headers.
//   node copyright.mjs <bundled-packages.json> <JSON library header folder> <output>
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

const [bundledList, jsonHeaders, output] = process.argv.slice(2);
if (!output) throw new Error("usage: copyright.mjs <bundled-packages.json> <header folder> <output>");

// The canonical text of the licence SPDX calls MIT and Debian calls Expat.
const EXPAT = `Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.`;

// SPDX identifiers whose Debian short name differs.
const DEBIAN_NAMES = { MIT: "Expat", "BSD-2-Clause": "BSD-2-clause", "BSD-3-Clause": "BSD-3-clause" };

/** An SPDX licence expression in the format's words: "(MIT OR Apache-2.0)" as "Expat or Apache-2.0". */
function debianLicense(spdx) {
  return spdx
    .replace(/[()]/g, "")
    .split(/\s+/)
    .map((word) => (word === "OR" ? "or" : word === "AND" ? "and" : (DEBIAN_NAMES[word] ?? word)))
    .join(" ");
}

/** A field's value: the first line after the name, each further line indented, an empty one as ".". */
function field(name, text) {
  const [first, ...rest] = text.split("\n").map((line) => line.trimEnd());
  return [`${name}: ${first}`, ...rest.map((line) => (line === "" ? " ." : ` ${line}`))].join("\n");
}

function paragraph(fields) {
  return fields.map(([name, text]) => field(name, text)).join("\n");
}

// Packages that share a licence text (most of one maker's packages do) share a paragraph.
function bundledParagraphs(packages) {
  const groups = new Map();
  for (const item of packages) {
    const key = `${item.license}\n${item.licenseText}`;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(item);
  }
  return [...groups.values()].map((group) => {
    const [{ license, licenseText }] = group;
    const holders = [...new Set(group.flatMap((item) => item.copyright))];
    return paragraph([
      ["Files", group.map((item) => `web/${item.folder}/*`).join("\n")],
      ["Copyright", holders.join("\n")],
      ["License", `${debianLicense(license)}\n${licenseText}`],
      ["Comment", ["In the page bundle:", ...group.map((item) => `${item.name} ${item.version}`)].join("\n")],
    ]);
  });
}

function headersBelow(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && entry.name.endsWith(".hpp"))
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name))
    .sort();
}

// The JSON library states its terms in each header's SPDX tags.
function jsonLibraryParagraph(folder) {
  const holders = new Set();
  const licenses = new Set();
  for (const header of headersBelow(folder)) {
    const text = readFileSync(header, "utf8");
    for (const [, holder] of text.matchAll(/SPDX-FileCopyrightText:\s*(.+?)\s*$/gm)) holders.add(holder);
    for (const [, license] of text.matchAll(/SPDX-License-Identifier:\s*(.+?)\s*$/gm)) licenses.add(license);
  }
  if (holders.size === 0 || [...licenses].join() !== "MIT") {
    throw new Error(`the JSON library's headers in ${folder} state terms this file does not know: ${[...licenses]}`);
  }
  const version = readFileSync(path.join(folder, "json.hpp"), "utf8").match(/version (\d+\.\d+\.\d+)/)?.[1];
  return paragraph([
    ["Files", "nlohmann/*"],
    ["Copyright", [...holders].join("\n")],
    ["License", `Expat\n${EXPAT}`],
    ["Comment", `JSON for Modern C++ ${version ?? ""}, compiled into the program from ${folder}.`],
  ]);
}

const header = paragraph([
  ["Format", "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"],
  ["Upstream-Name", "Tarvex"],
]);
// The repository gives no licence for Tarvex's own files; none is made up here.
const own = paragraph([
  ["Files", "*"],
  ["Copyright", "Tarvex"],
  ["License", "not-stated\nThe repository Tarvex is built from states no licence for its own files."],
]);
const packages = JSON.parse(readFileSync(bundledList, "utf8"));
writeFileSync(output, `${[header, own, ...bundledParagraphs(packages), jsonLibraryParagraph(jsonHeaders)].join("\n\n")}\n`);
