import { configDefaults, defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { availableParallelism } from "node:os";

// The bundle is packed into the program, so file names only need to be stable per build.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
  test: {
    include: ["tests/**/*.test.ts"],
    // The native ones run under CTest (vitest.native.config.ts).
    exclude: [...configDefaults.exclude, "tests/native/**"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 30000,
    // Browser tests spend half their time waiting on the page, so even two cores take three files
    // at once.
    maxWorkers: Math.max(3, availableParallelism() - 1),
    // A page on a busy machine can take seconds to settle; one second is too short a wait.
    expect: { poll: { timeout: 10000 } },
  },
});
