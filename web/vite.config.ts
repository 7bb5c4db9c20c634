import { configDefaults, defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { availableParallelism } from "node:os";

// Browser test files at once (each drives a Chromium of its own): QUARNEL_BROWSER_WORKERS, else
// half the cores, at least two. One file's Chromium keeps more than a core busy while its page
// works, so more files only make each test slower; but one file alone leaves a fifth of two cores
// idle while it waits on its page, which a second file fills (measured: 584 s against 735 s).
const browserWorkers = Number(process.env.QUARNEL_BROWSER_WORKERS) || Math.max(2, Math.floor(availableParallelism() / 2));

// The bundle is packed into the program, so file names only need to be stable per build.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
  test: {
    environment: "node",
    projects: [
      {
        extends: true,
        test: {
          name: "logic",
          include: ["tests/*.test.ts"],
          // The native ones run under CTest (vitest.native.config.ts).
          exclude: [...configDefaults.exclude, "tests/native/**", "tests/browser/**"],
          // A bound for a hang, as in the browser project: a loaded machine runs these many times slower.
          testTimeout: 120_000,
          // Projects with different worker counts run as groups, one after the other.
          sequence: { groupOrder: 0 },
        },
      },
      {
        extends: true,
        test: {
          name: "browser",
          include: ["tests/browser/*.test.ts"],
          maxWorkers: browserWorkers,
          sequence: { groupOrder: 1 },
          // Bounds for a hang, not the time a test is expected to take: every wait inside a test
          // waits on a state of the page, and a loaded machine may take long to reach it.
          testTimeout: 180_000,
          hookTimeout: 120_000,
          expect: { poll: { timeout: 60_000 } },
        },
      },
    ],
  },
});
