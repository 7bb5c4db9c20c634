import { defineConfig } from "vitest/config";

// Tests against the program's own native parts (built by CMake); CTest runs them with the paths
// of those parts, and outside CTest they are not collected.
export default defineConfig({
  test: {
    include: ["tests/native/**/*.test.ts"],
    environment: "node",
    testTimeout: 180000,
    hookTimeout: 60000,
    expect: { poll: { timeout: 10000 } },
  },
});
