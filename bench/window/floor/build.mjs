// Builds the floor page as the program's web build is made: one module script and one style
// sheet, with React 18 from the web workspace.
//
//   node build.mjs <output folder>
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(here, "../../../web");
const require = createRequire(path.join(webRoot, "package.json"));
const { build } = await import(pathToFileURL(require.resolve("vite")).href);

const outDir = process.argv[2];
if (!outDir) throw new Error("usage: node build.mjs <output folder>");

await build({
  root: here,
  base: "./",
  configFile: false,
  logLevel: "error",
  publicDir: false,
  resolve: {
    alias: {
      react: path.join(webRoot, "node_modules/react"),
      "react-dom": path.join(webRoot, "node_modules/react-dom"),
    },
  },
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2020",
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
});
