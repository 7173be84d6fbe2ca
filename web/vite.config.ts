import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The bundle is embedded in the program; one predictable set of files keeps the table small.
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    environment: "node",
    // Property tests do real work; a loaded CI machine must not turn them into time-outs.
    testTimeout: 30_000,
  },
});
