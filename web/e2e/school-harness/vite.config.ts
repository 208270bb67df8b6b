import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { testPageConfig } from "../harness/vite.config";

const here = path.dirname(fileURLToPath(import.meta.url));

/** A test page that runs the school client in the browser, built like the core harness. */
export const schoolHarnessOutDir = path.resolve(here, "../.build/school-harness");

export default defineConfig(testPageConfig(here, schoolHarnessOutDir));
