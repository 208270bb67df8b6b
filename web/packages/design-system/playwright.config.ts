import { defineConfig } from "@playwright/test";

// The style sheets in Debian's Chromium: layout, themes and direction need a real engine.
// The browser is never downloaded; its sandbox cannot start as root.
const runningAsRoot = typeof process.getuid === "function" && process.getuid() === 0;

export default defineConfig({
  testDir: "src",
  testMatch: "**/*.browser.ts",
  outputDir: "../../test-results/design-system",
  timeout: 30_000,
  fullyParallel: true,
  reporter: process.env.CI ? "line" : "list",
  use: {
    headless: true,
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: runningAsRoot ? ["--no-sandbox"] : [],
    },
  },
});
