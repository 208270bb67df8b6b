// Builds the floor page the way the program's web build is made: one module script, one style
// sheet, the same boot files beside them, so that the same embedding step takes it.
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
  publicDir: path.join(webRoot, "apps/school/public"),
  resolve: {
    alias: {
      react: path.join(webRoot, "node_modules/react"),
      "react-dom": path.join(webRoot, "node_modules/react-dom"),
    },
  },
  plugins: [
    {
      name: "floor-role-build",
      apply: "build",
      generateBundle() {
        this.emitFile({ type: "asset", fileName: "role-build.json", source: '{ "schema": 1, "appId": "floor" }\n' });
      },
    },
  ],
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2020",
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/e-[hash:8].js",
        chunkFileNames: "assets/e-[hash:8].js",
        assetFileNames: "assets/a-[hash:8][extname]",
      },
    },
  },
});
