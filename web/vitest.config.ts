import { defineConfig } from "vitest/config";

export default defineConfig({
  define: {
    __QB_SERVICE_HOST__: JSON.stringify("school.test"),
    __QB_CLIENT_VERSION__: JSON.stringify("2.1.1"),
  },
  test: {
    include: ["packages/*/src/**/*.test.{ts,tsx}", "apps/*/src/**/*.test.{ts,tsx}", "tools/**/*.test.ts"],
    environment: "node",
  },
});
