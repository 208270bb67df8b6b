import { defineConfig, type Plugin } from "vite";
import path from "node:path";
import { fileURLToPath } from "node:url";

const appRoot = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(appRoot, "../..");

// The one host of the school service. The native build passes the same value that it compiles
// into the content-security policy and the URL scopes, so the three can never disagree.
const serviceHost = process.env.QB_SERVICE_HOST ?? "quillbrook.tovin.com";
if (!/^[a-z0-9.-]+(:[0-9]{1,5})?$/.test(serviceHost)) {
  throw new Error(`QB_SERVICE_HOST is not a host name: ${serviceHost}`);
}

const programExtensions = /\.(tsx?|jsx?|mjs)$/;

// Lists the source files that went into the bundle, relative to the web source root, in byte
// order. Program modules are listed without their extension; style sheets, catalogs and the
// page keep theirs.
function roleBuildManifest(appId: string): Plugin {
  return {
    name: "quillbrook-role-build",
    apply: "build",
    generateBundle(_options, bundle) {
      const modules = new Set<string>(["apps/school/index.html"]);
      for (const output of Object.values(bundle)) {
        if (output.type !== "chunk") continue;
        for (const id of output.moduleIds) {
          const file = id.split("?")[0] ?? "";
          if (file.startsWith("\0") || file.includes("/node_modules/")) continue;
          const relative = path.relative(webRoot, file).split(path.sep).join("/");
          if (relative.startsWith("..")) continue;
          modules.add(relative.replace(programExtensions, ""));
        }
      }
      const sourceModules = [...modules].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
      this.emitFile({
        type: "asset",
        fileName: "role-build.json",
        source: JSON.stringify({ schema: 1, appId, sourceModules }, null, 2),
      });
    },
  };
}

export default defineConfig({
  root: appRoot,
  base: "./",
  define: {
    __QB_SERVICE_HOST__: JSON.stringify(serviceHost),
    __QB_CLIENT_VERSION__: JSON.stringify("2.1.1"),
  },
  plugins: [roleBuildManifest("school")],
  server: { host: "127.0.0.1", port: 5176, strictPort: true },
  build: {
    outDir: process.env.QB_WEB_OUT_DIR ?? path.resolve(appRoot, "dist"),
    emptyOutDir: true,
    target: "es2020",
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        // One module script and one style sheet: the native asset table and the policy's
        // script digests expect exactly these two generated files.
        codeSplitting: false,
        entryFileNames: "assets/e-[hash:8].js",
        chunkFileNames: "assets/e-[hash:8].js",
        assetFileNames: "assets/a-[hash:8][extname]",
      },
    },
  },
});
