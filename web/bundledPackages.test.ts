import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { bundledPackages, licenseTerms, packageFolder } from "./bundledPackages.ts";

const MIT = (holder: string) => `MIT License

Copyright (c) ${holder}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software. THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR NOTHING.
`;

describe("packageFolder", () => {
  const nodeModules = "/src/web/node_modules";
  it.each([
    ["/src/web/app/main.tsx", null],
    ["/src/web/node_modules/react/index.js", "/src/web/node_modules/react"],
    ["/src/web/node_modules/@radix-ui/react-dialog/dist/index.mjs", "/src/web/node_modules/@radix-ui/react-dialog"],
    ["/src/web/node_modules/a/node_modules/@s/b/x.js?commonjs-es-import", "/src/web/node_modules/a/node_modules/@s/b"],
    ["\0vite/preload-helper.js", "/src/web/node_modules/vite"],
    ["\0@scope/tool/runtime.js", "/src/web/node_modules/@scope/tool"],
  ])("%j belongs to %j", (id, folder) => {
    expect(packageFolder(id, nodeModules)).toBe(folder);
  });

  it("refuses a generated module it cannot give a package", () => {
    expect(() => packageFolder("\0./inline.js", nodeModules)).toThrow(/no package/);
  });
});

describe("licenseTerms", () => {
  it("takes each holder once and no sentence that merely says copyright", () => {
    const terms = licenseTerms(`${MIT("2021 A")}\n---\n\nCopyright © 2013-present B\nCopyright (c) 2021 A\n`);
    expect(terms.copyright).toEqual(["2021 A", "2013-present B"]);
    expect(terms.licenseText.startsWith("MIT License")).toBe(true);
  });

  it("stops before the licences of what the package itself bundles", () => {
    const terms = licenseTerms(`# Core license\n${MIT("2019 V")}\n# Licenses of bundled dependencies\n${MIT("X")}`);
    expect(terms.copyright).toEqual(["2019 V"]);
    expect(terms.licenseText).not.toContain("bundled dependencies");
  });
});

describe("bundledPackages", () => {
  let nodeModules: string;
  const addPackage = (name: string, manifest: object, licence?: string) => {
    const folder = path.join(nodeModules, name);
    mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(folder, "package.json"), JSON.stringify({ name, version: "1.0.0", ...manifest }));
    if (licence !== undefined) writeFileSync(path.join(folder, "LICENSE.md"), licence);
  };
  beforeEach(() => {
    nodeModules = path.join(mkdtempSync(path.join(tmpdir(), "bundled-")), "node_modules");
  });
  afterEach(() => rmSync(path.dirname(nodeModules), { recursive: true, force: true }));

  it("lists each package with kept code once, by name, and not one shaken out whole", () => {
    addPackage("zeta", { license: "MIT" }, MIT("Z"));
    addPackage("@s/alpha", { license: { type: "ISC" } }, MIT("A"));
    addPackage("unused", { license: "MIT" }, MIT("U"));
    const chunks = [
      { [`${nodeModules}/zeta/a.js`]: { renderedLength: 10 }, "/src/own.ts": { renderedLength: 5 } },
      { [`${nodeModules}/zeta/b.js`]: { renderedLength: 3 }, [`${nodeModules}/@s/alpha/i.js`]: { renderedLength: 1 } },
      { [`${nodeModules}/unused/i.js`]: { renderedLength: 0 } },
    ];
    expect(bundledPackages(chunks, nodeModules).map(({ name, folder, license, copyright }) => [name, folder, license, copyright])).toEqual([
      ["@s/alpha", "node_modules/@s/alpha", "ISC", ["A"]],
      ["zeta", "node_modules/zeta", "MIT", ["Z"]],
    ]);
  });

  it.each([
    ["no licence file", { license: "MIT" }, undefined, /states no licence/],
    ["no declared licence", {}, MIT("N"), /states no licence/],
    ["no copyright holder", { license: "MIT" }, "Permission is hereby granted.", /names no copyright holder/],
  ])("fails the build for a bundled package with %s", (_case, manifest, licence, error) => {
    addPackage("odd", manifest, licence);
    expect(() => bundledPackages([{ [`${nodeModules}/odd/i.js`]: { renderedLength: 1 } }], nodeModules)).toThrow(error);
  });
});
