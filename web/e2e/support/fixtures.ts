// Browser-test fixtures: one fake service per worker on a loopback port, reset before every
// test, and the core harness page opened against it.
import { test as base, expect, type Page } from "@playwright/test";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startFakeService, type FakeOverride, type FakeService } from "../../../tests/fake-service/server.mjs";
import { harnessOutDir, HARNESS_SERVICE_HOST } from "../harness/vite.config";
import { schoolHarnessOutDir } from "../school-harness/vite.config";
import { installHostStub, type HostStubConfig } from "./host-stub";

export { DEMO_PASSWORD, DEMO_SMS_CODE } from "../../../tests/fake-service/demo-data.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const appDistDir = path.resolve(here, "../../apps/school/dist");
export const SERVICE_ORIGIN = `https://${HARNESS_SERVICE_HOST}`;
export const SCHOOL_IDENTIFIER = "com.tovin.quillbrook.school";

export interface Fake {
  readonly origin: string;
  readonly service: FakeService;
  override(...overrides: FakeOverride[]): void;
  log(): FakeService["state"]["log"];
  apiLog(): string[];
}

export interface Harness {
  open(options?: { host?: Partial<HostStubConfig> }): Promise<void>;
  reload(): Promise<void>;
  hostCalls(): Promise<string[]>;
}

export const test = base.extend<{ fake: Fake; harness: Harness }, { service: FakeService }>({
  service: [
    async ({}, use) => {
      const service = await startFakeService({
        appDir: appDistDir,
        mounts: { "/__harness/": harnessOutDir, "/__school-harness/": schoolHarnessOutDir },
      });
      await use(service);
      await service.close();
    },
    { scope: "worker" },
  ],
  fake: async ({ service }, use) => {
    service.reset();
    await use({
      origin: service.httpOrigin,
      service,
      override: (...overrides) => service.state.overrides.push(...overrides),
      log: () => service.state.log,
      apiLog: () => service.state.log.map((entry) => `${entry.method} ${entry.path}`),
    });
  },
  harness: async ({ page, fake }, use) => {
    const ready = async (target: Page) => {
      await target.waitForFunction(() => window.__qbHarness !== undefined);
      await target.evaluate(() => window.__qbHarness.ready);
    };
    await use({
      async open(options = {}) {
        if (options.host) {
          await page.addInitScript(installHostStub, {
            identifier: SCHOOL_IDENTIFIER,
            serviceOrigin: SERVICE_ORIGIN,
            ...options.host,
          });
        }
        await page.goto(`${fake.origin}/__harness/`);
        await ready(page);
      },
      async reload() {
        await page.reload();
        await ready(page);
      },
      async hostCalls() {
        return page.evaluate(() =>
          (JSON.parse(sessionStorage.getItem("__qbStubCalls") ?? "[]") as Array<[string]>).map(([cmd]) => cmd),
        );
      },
    });
  },
});

export { expect };
