// Helpers for the browser tests of the school app's shell: signing in through the sign-in
// screen, or starting with a sign-in that a stubbed desktop host keeps in its vault.
import type { Page } from "@playwright/test";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { DEMO_PASSWORD, expect, SCHOOL_IDENTIFIER, type Fake } from "./support/fixtures";
import { installHostStub, type HostStubConfig } from "./support/host-stub";

/** The service origin the school app is built for (its vite config reads the same setting). */
export const APP_SERVICE_ORIGIN = `https://${process.env.QB_SERVICE_HOST ?? "quillbrook.tovin.com"}`;

export const ui = (page: Page, id: string) => page.locator(`[data-ui-id="${id}"]`);

const catalogsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../packages/core/src/i18n/catalogs");
const catalogs = new Map<string, Record<string, string>>();

/** A catalog text as it stands (for keys without arguments). */
export function text(locale: string, key: string): string {
  let catalog = catalogs.get(locale);
  if (catalog === undefined) {
    catalog = JSON.parse(readFileSync(path.join(catalogsDir, `${locale}.json`), "utf8")) as Record<string, string>;
    catalogs.set(locale, catalog);
  }
  const found = catalog[key];
  if (found === undefined) throw new Error(`no text ${key} in ${locale}`);
  return found;
}

/** Waits until the signed-in frame shows. */
export async function expectSignedIn(page: Page): Promise<void> {
  await expect(ui(page, "core.shell.nav")).toBeVisible();
}

/** Opens the app in a plain browser and signs in through the sign-in screen. */
export async function signInThroughForm(page: Page, fake: Fake, account = "admin", hash = ""): Promise<void> {
  await page.goto(`${fake.origin}/${hash}`);
  await ui(page, "core.auth.account").fill(account);
  await ui(page, "core.auth.password").fill(DEMO_PASSWORD);
  await ui(page, "core.auth.submit").click();
  await expectSignedIn(page);
}

/** A token that the fake service accepts for the school edition, as a sign-in would get it. */
export async function issueToken(fake: Fake, account = "admin"): Promise<{ token: string; userId: string; schoolId: string }> {
  const response = await fetch(`${fake.origin}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Quillbrook-App-Id": "school" },
    body: JSON.stringify({ account, password: DEMO_PASSWORD }),
  });
  const answer = (await response.json()) as { data: { token: string; user: { id: string; school_id: string } } };
  return { token: answer.data.token, userId: answer.data.user.id, schoolId: answer.data.user.school_id };
}

function seedVaultOnce(record: { token: string; user_id: string; school_id: string; saved_at: number }): void {
  if (sessionStorage.getItem("__qbVaultSeeded") !== null) return;
  sessionStorage.setItem("__qbVaultSeeded", "1");
  localStorage.setItem("__qbStubVault", JSON.stringify(record));
}

/**
 * Opens the app inside a stubbed desktop host whose vault already holds a sign-in (seeded once,
 * so a later reload sees whatever the app left there).
 */
export async function openInHostSignedIn(
  page: Page,
  fake: Fake,
  options: { account?: string; hash?: string; host?: Partial<HostStubConfig> } = {},
): Promise<void> {
  const { token, userId, schoolId } = await issueToken(fake, options.account);
  await page.addInitScript(installHostStub, {
    identifier: SCHOOL_IDENTIFIER,
    serviceOrigin: APP_SERVICE_ORIGIN,
    ...options.host,
  });
  await page.addInitScript(seedVaultOnce, { token, user_id: userId, school_id: schoolId, saved_at: Date.now() });
  await page.goto(`${fake.origin}/${options.hash ?? ""}`);
  await expectSignedIn(page);
}
