// Every screen of the app checked by axe-core in Chromium, in the light and the dark theme, once it
// shows its records (the overview, the teaching list and its class sheet from the demo school).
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
      await expect(ui(page, "sch.overview.alerts")).toBeVisible();
    },
  ],
  [
    "teaching",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/teaching" });
      await expect(ui(page, "sch.teaching.classList")).toBeVisible();
    },
  ],
  [
    "teaching with a class sheet",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/teaching" });
      await page.locator('[data-class-id="c7-1"] button').click();
      await expect(ui(page, "sch.teaching.classSheet")).toBeVisible();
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
  ...(
    [
      ["#/operations", "sch.operations.agentList"],
      ["#/operations/devices", "sch.operations.deviceList"],
      ["#/operations/org", "sch.org.classList"],
      ["#/operations/teachers", "sch.teachers.list"],
      ["#/operations/students", "sch.students.list"],
      ["#/operations/governance", "sch.governance.auditList"],
    ] as const
  ).map(([hash, ready]): [string, (page: Page, fake: Fake) => Promise<void>] => [
    `operations ${hash}`,
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash });
      await expect(ui(page, ready)).toBeVisible();
    },
  ]),
  [
    "operations: the class dialog",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/operations/org" });
      await ui(page, "sch.org.class.c7-1").click();
      await expect(ui(page, "sch.org.classRoster")).toBeVisible();
    },
  ],
  [
    "operations: the pairing code",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/operations" });
      await ui(page, "sch.operations.pair").click();
      await expect(ui(page, "sch.operations.pairCard")).toBeVisible();
    },
  ],
  [
    "operations: the add-device form and the removal confirmation",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/operations/devices" });
      await ui(page, "sch.operations.toggleAddDevice").click();
      await expect(ui(page, "sch.operations.deviceForm")).toBeVisible();
      await ui(page, "sch.operations.removeDevice.dev-printer-1").click();
      await expect(ui(page, "sch.operations.confirmRemoveDevice")).toBeVisible();
    },
  ],
  [
    "operations: the review sheet",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/operations/teachers" });
      await ui(page, "sch.teachers.reject.t-sun").click();
      await expect(ui(page, "sch.teachers.reviewSheet")).toBeVisible();
    },
  ],
  [
    "operations: activation codes on show and the reset confirmation",
    async (page, fake) => {
      await openInHostSignedIn(page, fake, { hash: "#/operations/students" });
      await ui(page, "sch.students.renew.s-009").click();
      await expect(ui(page, "sch.students.credentials")).toBeVisible();
      await ui(page, "sch.students.reset.s-001").click();
      await expect(ui(page, "sch.students.confirmReset")).toBeVisible();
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
