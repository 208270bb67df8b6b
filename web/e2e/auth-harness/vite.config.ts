import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const here = path.dirname(fileURLToPath(import.meta.url));

/** The sign-in and account deletion screens on a test page that stands in for the shell. */
export const authHarnessOutDir = path.resolve(here, "../.build/auth-harness");

export default defineConfig({
  root: here,
  base: "./",
  logLevel: "warn",
  define: {
    __QB_SERVICE_HOST__: JSON.stringify("school.test"),
    __QB_CLIENT_VERSION__: JSON.stringify("2.1.1"),
  },
  build: { outDir: authHarnessOutDir, emptyOutDir: true, target: "es2020", sourcemap: true },
});
