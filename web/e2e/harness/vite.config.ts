import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig, type UserConfig } from "vite";

const here = path.dirname(fileURLToPath(import.meta.url));

/** The browser tests' harness page, built with the same build settings as the school app. */
export const HARNESS_SERVICE_HOST = "school.test";
export const harnessOutDir = path.resolve(here, "../.build/harness");

/** How every test page is built: for the harness's service host, like the school app. */
export function testPageConfig(root: string, outDir: string): UserConfig {
  return {
    root,
    base: "./",
    logLevel: "warn",
    define: {
      __QB_SERVICE_HOST__: JSON.stringify(HARNESS_SERVICE_HOST),
      __QB_CLIENT_VERSION__: JSON.stringify("2.1.1"),
    },
    build: { outDir, emptyOutDir: true, target: "es2020", sourcemap: true },
  };
}

export default defineConfig(testPageConfig(here, harnessOutDir));
