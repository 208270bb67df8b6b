// Every screen of the app checked by axe-core in Chromium, in the light and the dark theme.
import type { Page } from "@playwright/test";
import { expectAccessible } from "./support/axe";
import { expect, test, type Fake } from "./support/fixtures";
import { openInHostSignedIn, ui } from "./shell-app";

const screens: Array<[string, (page: Page, fake: Fake) => Promise<void>]> = [
  [
    "sign-in",
    async (page, fake) => {
      await page.goto(fake.origin);
      await expect(ui(page, "core.auth.submit")).toBeVisible();
    },
  ],
  [
    "sign-in with an error",
    async (page, fake) => {
      await page.goto(fake.origin);
      await ui(page, "core.auth.submit").click();
      await expect(page.getByRole("alert")).toBeVisible();
    },
  ],
  [
    "shell with the overview",
    async (page, fake) => {
      await openInHostSignedIn(page, fake);
      await expect(ui(page, "sch.overview")).toBeVisible();
    },
  ],
  [
    "messages",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/messages" });
      await expect(ui(page, "sch.messages.list")).toBeVisible();
    },
  ],
  [
    "account",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/account" });
      await expect(ui(page, "sch.account")).toBeVisible();
    },
  ],
  [
    "account deletion",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/account/deletion" });
      await expect(page.getByRole("heading", { level: 1 })).toBeVisible();
    },
  ],
];

for (const scheme of ["light", "dark"] as const) {
  for (const [name, open] of screens) {
    test(`${name} (${scheme}) has no accessibility violation`, async ({ page, fake }) => {
      await page.emulateMedia({ colorScheme: scheme, reducedMotion: "reduce" });
      await open(page, fake);
      await expect(page.locator("html")).toHaveAttribute("data-theme", scheme);
      await expectAccessible(page, { failAt: "minor" });
    });
  }
}
