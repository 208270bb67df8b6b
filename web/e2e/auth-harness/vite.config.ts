import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { testPageConfig } from "../harness/vite.config";

const here = path.dirname(fileURLToPath(import.meta.url));

/** The sign-in and account deletion screens on a test page that stands in for the shell. */
export const authHarnessOutDir = path.resolve(here, "../.build/auth-harness");

export default defineConfig(testPageConfig(here, authHarnessOutDir));
