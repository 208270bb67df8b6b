// Helpers of the operations browser tests: opening a sub-page signed in, reading the bodies the
// panels sent from the fake service's log, and the keyboard checks every dialog must pass.
import type { Locator, Page } from "@playwright/test";
import { expect, type Fake } from "./support/fixtures";
import { signInThroughForm, text, ui } from "./shell-app";

export { text, ui };

/** Signs in and opens an operations route; waits until the panel's first answer arrived. */
export async function openOperations(page: Page, fake: Fake, hash: string, ready: string): Promise<void> {
  await signInThroughForm(page, fake, "admin", hash);
  await expect(ui(page, ready).first()).toBeVisible();
}

/** The requests of one method and path (query included) seen so far. */
export function requests(fake: Fake, method: string, path: string) {
  return fake.log().filter((entry) => entry.method === method && entry.path === path);
}

/** The JSON bodies of those requests, oldest first. */
export function bodies(fake: Fake, method: string, path: string): unknown[] {
  return requests(fake, method, path).map((entry) => JSON.parse(entry.body) as unknown);
}

/** API requests that change something (anything but a GET or the sign-in's own requests). */
export function writes(fake: Fake): string[] {
  return fake.apiLog().filter((line) => !line.startsWith("GET ") && !line.includes(" /api/auth/"));
}

export const catalog = (key: string) => text("zh", key);

/**
 * The dialog keeps focus inside on Tab and Shift+Tab, closes on Escape and gives focus back to
 * the element that opened it.
 */
export async function expectDialogKeyboard(page: Page, dialog: Locator, opener: Locator): Promise<void> {
  await expect(dialog).toBeVisible();
  const inside = () => dialog.evaluate((node) => node.contains(document.activeElement));
  await expect.poll(inside).toBe(true);
  for (let step = 0; step < 12; step += 1) {
    await page.keyboard.press("Tab");
    expect(await inside()).toBe(true);
  }
  for (let step = 0; step < 12; step += 1) {
    await page.keyboard.press("Shift+Tab");
    expect(await inside()).toBe(true);
  }
  await page.keyboard.press("Escape");
  await expect(dialog).toBeHidden();
  await expect(opener).toBeFocused();
}

/** A user, invitation or class record of the fake's demo school, as the tests change it. */
type DemoRecord = Record<string, unknown> & { id: string };

interface DemoSchool {
  users: DemoRecord[];
  classes: DemoRecord[];
  invitations: DemoRecord[];
  audit: DemoRecord[];
}

/** The fake's demo school records, to change before or between requests. */
export function demoSchool(fake: Fake): DemoSchool {
  return (fake.service.state as unknown as { data: { school: DemoSchool } }).data.school;
}

export function demoRecord(records: DemoRecord[], id: string): DemoRecord {
  const found = records.find((record) => record.id === id);
  if (found === undefined) throw new Error(`no demo record ${id}`);
  return found;
}

/**
 * The browser's next request of `method` to `path` fails as a dropped connection would, so the
 * service never sees it; the returned function gives the body it would have carried.
 */
export async function dropNextRequest(page: Page, method: string, path: string): Promise<() => string | undefined> {
  let body: string | undefined;
  let dropped = false;
  await page.route(`**${path}`, async (route) => {
    if (dropped || route.request().method() !== method) return route.fallback();
    dropped = true;
    body = route.request().postData() ?? "";
    return route.abort("connectionreset");
  });
  return () => body;
}

const SIGN_IN_CHECK = "/api/auth/me";

/**
 * Has the window come back while the service cannot be reached and waits for the shell's
 * decision: true when the sign-in stayed (the shell keeps it while one-time codes are on show),
 * false when it ended. A sign-in that stayed is seen by the next check going out when the window
 * comes back again; one that ended, by the sign-in form.
 */
export async function signInKeptOffline(page: Page): Promise<boolean> {
  let checks = 0;
  const count = (request: { url(): string; method(): string }) => {
    if (request.method() === "GET" && new URL(request.url()).pathname === SIGN_IN_CHECK) checks += 1;
  };
  page.on("request", count);
  try {
    await dropNextRequest(page, "GET", SIGN_IN_CHECK);
    const failed = page.waitForEvent("requestfailed", (request) => new URL(request.url()).pathname === SIGN_IN_CHECK);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await failed;
    const signInForm = page.locator('[data-ui-id="core.auth.submit"]');
    await expect
      .poll(async () => {
        if ((await signInForm.count()) > 0) return "ended";
        await page.evaluate(() => window.dispatchEvent(new Event("focus")));
        return checks > 1 ? "kept" : "undecided";
      })
      .not.toBe("undecided");
    return checks > 1 && (await signInForm.count()) === 0;
  } finally {
    page.off("request", count);
  }
}
