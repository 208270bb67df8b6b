// The workspace's lint rules: TypeScript's recommended checks, the rules of hooks, and the
// one-way imports between the layers. Run with `npm run lint`.
import js from "@eslint/js";
import { defineConfig, globalIgnores } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";
import layers from "./tools/eslint/layer-imports.mjs";

export default defineConfig(
  // The benchmarks build their pages in .bench-* folders here while they run.
  globalIgnores(["**/dist/", "**/node_modules/", "test-results/", "playwright-report/", "e2e/.build/", ".bench-*/"]),
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // Parameters are often there for a signature (callbacks, fixtures, props); unused local
      // names are what the rule is for.
      "@typescript-eslint/no-unused-vars": ["error", { args: "none", caughtErrors: "none", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["packages/**/*.{ts,tsx}", "apps/**/*.{ts,tsx}", "e2e/**/*.tsx"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    plugins: { quillbrook: layers },
    rules: { "quillbrook/layer-imports": "error" },
  },
  {
    files: ["**/*.mjs", "*.config.ts", "**/vite.config.ts", "tools/**", "e2e/**"],
    languageOptions: { globals: globals.node },
  },
  {
    // Playwright's fixtures take their dependencies as an object pattern, empty when there are none.
    files: ["e2e/**"],
    rules: { "no-empty-pattern": "off" },
  },
  {
    // Scripts that must run in engines too old for the app; an empty catch is how they give up.
    files: ["apps/*/public/**/*.js"],
    languageOptions: { sourceType: "script", globals: globals.browser },
    rules: { "no-empty": ["error", { allowEmptyCatch: true }] },
  },
);
