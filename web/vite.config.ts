import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { bundledPackagesFile } from "./bundledPackages.ts";

export default defineConfig({
  plugins: [
    react(),
    // Beside the bundle, not in it: the package's copyright file is made from this list.
    bundledPackagesFile(
      fileURLToPath(new URL("./bundled-packages.json", import.meta.url)),
      fileURLToPath(new URL("./node_modules", import.meta.url)),
    ),
  ],
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The bundle is embedded in the program; one predictable set of files keeps the table small.
    assetsInlineLimit: 0,
    sourcemap: false,
    rolldownOptions: {
      input: {
        index: fileURLToPath(new URL("./index.html", import.meta.url)),
        // The service clients at a fixed address, for scripts that drive the page from outside.
        services: fileURLToPath(new URL("./services/index.ts", import.meta.url)),
      },
      preserveEntrySignatures: "exports-only",
      output: {
        entryFileNames: (chunk) => (chunk.name === "services" ? "assets/services.js" : "assets/[name]-[hash].js"),
      },
    },
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    environment: "node",
    // Every core runs test files: vitest's default leaves one idle, half the machine on two cores.
    maxWorkers: availableParallelism(),
    // Property tests do real work; a loaded CI machine must not turn them into time-outs.
    testTimeout: 30_000,
  },
});
