import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const here = path.dirname(fileURLToPath(import.meta.url));

/** The browser tests' harness page, built with the same build settings as the school app. */
export const HARNESS_SERVICE_HOST = "school.test";
export const harnessOutDir = path.resolve(here, "../.build/harness");

export default defineConfig({
  root: here,
  base: "./",
  logLevel: "warn",
  define: {
    __QB_SERVICE_HOST__: JSON.stringify(HARNESS_SERVICE_HOST),
    __QB_CLIENT_VERSION__: JSON.stringify("2.1.1"),
  },
  build: { outDir: harnessOutDir, emptyOutDir: true, target: "es2020", sourcemap: true },
});
