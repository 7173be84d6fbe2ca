import { defineConfig } from "vitest/config";

// Browser tests: Playwright drives Debian's Chromium against the built bundle.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
