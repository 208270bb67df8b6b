// Builds the pages that the browser tests load: the core harness and the school app.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const here = path.dirname(fileURLToPath(import.meta.url));

export default async function globalSetup(): Promise<void> {
  await build({ configFile: path.join(here, "harness/vite.config.ts") });
  await build({ configFile: path.join(here, "auth-harness/vite.config.ts") });
  await build({ configFile: path.join(here, "school-harness/vite.config.ts") });
  await build({ configFile: path.resolve(here, "../apps/school/vite.config.ts"), logLevel: "warn" });
}
