// Error alerts in Chromium: every failure of the sign-in screen is announced as an alert and
// drawn in the error colours of the light and the dark theme.
import type { Page } from "@playwright/test";
import type { FakeOverride } from "../../tests/fake-service/server.mjs";
import { DEMO_PASSWORD, expect, test } from "./support/fixtures";
import { ui } from "./shell-app";

const ERROR_COLOURS = {
  light: { color: "rgb(185, 28, 28)", background: "rgb(254, 242, 242)" },
  dark: { color: "rgb(248, 113, 113)", background: "rgb(69, 10, 10)" },
} as const;

const failures: Array<[string, { account: string; password: string; override?: FakeOverride }]> = [
  ["empty fields", { account: "", password: "" }],
  ["a wrong password", { account: "admin-typo", password: DEMO_PASSWORD }],
  ["the service down", { account: "admin", password: DEMO_PASSWORD, override: { path: "/api/auth/login", destroy: true } }],
];

async function expectErrorColours(page: Page, scheme: keyof typeof ERROR_COLOURS): Promise<void> {
  const alert = page.getByRole("alert");
  await expect(alert).toHaveCount(1);
  await expect(alert).toHaveCSS("color", ERROR_COLOURS[scheme].color);
  await expect(alert).toHaveCSS("background-color", ERROR_COLOURS[scheme].background);
  await expect(alert).toHaveCSS("border-top-color", ERROR_COLOURS[scheme].color);
}

for (const scheme of ["light", "dark"] as const) {
  for (const [label, setup] of failures) {
    test(`the sign-in alert for ${label} is an error in the ${scheme} theme`, async ({ page, fake }) => {
      await page.emulateMedia({ colorScheme: scheme, reducedMotion: "reduce" });
      await page.goto(fake.origin);
      await expect(page.locator("html")).toHaveAttribute("data-theme", scheme);
      if (setup.override) fake.override(setup.override);
      await ui(page, "core.auth.account").fill(setup.account);
      await ui(page, "core.auth.password").fill(setup.password);
      await ui(page, "core.auth.submit").click();
      await expectErrorColours(page, scheme);
    });
  }
}
