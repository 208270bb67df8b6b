// Fixtures of the sign-in and account deletion tests: the shared fake service with the sign-in
// test page mounted beside the core harness, and helpers to open that page.
import type { Page } from "@playwright/test";
import { startFakeService, type FakeService } from "../../../tests/fake-service/server.mjs";
import { authHarnessOutDir } from "../auth-harness/vite.config";
import { harnessOutDir } from "../harness/vite.config";
import { appDistDir, expect, test as base } from "./fixtures";

export { DEMO_PASSWORD, DEMO_SMS_CODE, SCHOOL_IDENTIFIER, SERVICE_ORIGIN } from "./fixtures";
export { expect };

export interface AuthPage {
  /** Opens the sign-in test page, optionally in a locale and at a route. */
  open(options?: { locale?: string; hash?: string }): Promise<void>;
  byUi(id: string): ReturnType<Page["locator"]>;
}

export const test = base.extend<{ auth: AuthPage }, { service: FakeService }>({
  service: [
    async ({}, use) => {
      const service = await startFakeService({
        appDir: appDistDir,
        mounts: { "/__harness/": harnessOutDir, "/__auth/": authHarnessOutDir },
      });
      await use(service);
      await service.close();
    },
    { scope: "worker" },
  ],
  auth: async ({ page, fake }, use) => {
    await use({
      async open(options = {}) {
        const query = options.locale ? `?locale=${encodeURIComponent(options.locale)}` : "";
        await page.goto(`${fake.origin}/__auth/${query}${options.hash ?? ""}`);
        await page.waitForFunction(() => window.__qbAuthHarness !== undefined);
      },
      byUi: (id) => page.locator(`[data-ui-id="${id}"]`),
    });
  },
});
