import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { HARNESS_SERVICE_HOST } from "../harness/vite.config";

const here = path.dirname(fileURLToPath(import.meta.url));

/** A test page that runs the school client in the browser, built like the core harness. */
export const schoolHarnessOutDir = path.resolve(here, "../.build/school-harness");

export default defineConfig({
  root: here,
  base: "./",
  logLevel: "warn",
  define: {
    __QB_SERVICE_HOST__: JSON.stringify(HARNESS_SERVICE_HOST),
    __QB_CLIENT_VERSION__: JSON.stringify("2.1.1"),
  },
  build: { outDir: schoolHarnessOutDir, emptyOutDir: true, target: "es2020", sourcemap: true },
});
