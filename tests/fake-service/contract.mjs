// Loads the web client's service contract, so that the fake service speaks exactly the names
// that the client uses. The contract is TypeScript; it is transpiled in memory at start.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
export const webRoot = path.join(repoRoot, "web");
const contractFile = path.join(webRoot, "packages/core/src/contract/index.ts");

const requireFromWeb = createRequire(path.join(webRoot, "package.json"));
const ts = requireFromWeb("typescript");

const source = readFileSync(contractFile, "utf8");
const { outputText } = ts.transpileModule(source, {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  fileName: contractFile,
});
if (/^\s*import\s/m.test(outputText)) {
  throw new Error("the service contract must not import other modules");
}

/** The contract module's exports: API_PREFIX, ENVELOPE, HEADERS, PATHS, IDENTITY, … */
export const contract = await import(`data:text/javascript;base64,${Buffer.from(outputText).toString("base64")}`);
