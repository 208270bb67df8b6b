// The school app's shell in Chromium against the fake service: tabs and hash routes with the
// browser's back and forward, focus after navigation, the not-found state, and the sign-in kept
// by a stubbed desktop host across page loads.
import type { Page } from "@playwright/test";
import { expect, SCHOOL_IDENTIFIER, test } from "./support/fixtures";
import { installHostStub } from "./support/host-stub";
import { APP_SERVICE_ORIGIN, expectSignedIn, openInHostSignedIn, signInThroughForm, text, ui } from "./shell-app";

const zh = (key: string) => text("zh", key);

async function expectRoute(page: Page, hash: string, activeTab: string, heading: string) {
  await expect(page).toHaveURL(new RegExp(`${hash.replace(/[?/]/g, "\\$&")}$`));
  await expect(page.getByRole("heading", { level: 1, name: heading })).toBeVisible();
  await expect(ui(page, activeTab)).toHaveAttribute("aria-current", "page");
  await expect(page.locator('.vq-bottom-nav-item[aria-current="page"]')).toHaveCount(1);
}

test("tabs and hash routes move with the browser's back and forward", async ({ page, fake }) => {
  await signInThroughForm(page, fake);
  await expectRoute(page, "/", "sch.nav.overview", zh("school.overviewTitle"));

  await ui(page, "sch.nav.teaching").click();
  await expectRoute(page, "#/teaching", "sch.nav.teaching", zh("school.teachingTitle"));
  // Focus moves to the new screen's heading, so keyboard users start at the content.
  await expect(page.getByRole("heading", { level: 1 })).toBeFocused();

  await ui(page, "sch.nav.operations").click();
  await expectRoute(page, "#/operations", "sch.nav.operations", zh("nav.school.operations"));
  await page.evaluate(() => {
    window.location.hash = "#/operations/devices";
  });
  await expectRoute(page, "#/operations/devices", "sch.nav.operations", zh("nav.school.operations"));

  await page.goBack();
  await expectRoute(page, "#/operations", "sch.nav.operations", zh("nav.school.operations"));
  await page.goBack();
  await expectRoute(page, "#/teaching", "sch.nav.teaching", zh("school.teachingTitle"));
  await page.goForward();
  await expectRoute(page, "#/operations", "sch.nav.operations", zh("nav.school.operations"));

  // The part after "?" does not pick the screen.
  await page.evaluate(() => {
    window.location.hash = "#/teaching?grade=7";
  });
  await expectRoute(page, "#/teaching?grade=7", "sch.nav.teaching", zh("school.teachingTitle"));

  // The whole walk happened in one page: no reload, so no second sign-in check.
  expect(fake.apiLog().filter((line) => line === "GET /api/auth/me")).toHaveLength(1);
});

test("an empty hash and #/ show the overview; an unknown route shows the not-found state", async ({ page, fake }) => {
  await signInThroughForm(page, fake, "admin", "#/");
  await expectRoute(page, "#/", "sch.nav.overview", zh("school.overviewTitle"));

  await page.evaluate(() => {
    window.location.hash = "#/operationsx";
  });
  await expect(page.getByText(zh("common.error.notFoundTitle"))).toBeVisible();
  await expect(page.getByText(zh("common.error.notFoundDesc"))).toBeVisible();
  await expect(page.locator('.vq-bottom-nav-item[aria-current="page"]')).toHaveCount(0);
  // The frame stays usable around the missing screen.
  await expect(ui(page, "core.shell.bell")).toBeVisible();
  await ui(page, "core.shell.notFoundHome").click();
  await expectRoute(page, "#/overview", "sch.nav.overview", zh("school.overviewTitle"));
});

test("the skip link focuses the main region and keeps the route", async ({ page, fake }) => {
  await signInThroughForm(page, fake);
  const skip = ui(page, "core.shell.skipLink");
  await skip.focus();
  await expect(skip).toHaveText(zh("common.skipToContent"));
  await page.keyboard.press("Enter");
  await expect(page.locator("main#core-shell-main")).toBeFocused();
  await expect(page).toHaveURL(/\/$/);
});

test("a sign-in inside the host is restored at the next page load, and a sign-out is not", async ({ page, fake }, testInfo) => {
  await page.addInitScript(installHostStub, { identifier: SCHOOL_IDENTIFIER, serviceOrigin: APP_SERVICE_ORIGIN });
  await signInThroughForm(page, fake, "admin", "#/messages");
  await expect(ui(page, "sch.nav.messages")).toHaveAttribute("aria-current", "page");
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("__qbStubVault") ?? "null"));
  expect(stored).toMatchObject({ user_id: "u-admin", school_id: "sch-qingxi" });

  fake.service.state.log.length = 0;
  await page.reload();
  await expectSignedIn(page);
  await expect(ui(page, "core.shell.title")).toHaveText("青溪实验中学 · 学校");
  // The restore confirmed the stored token with the service before the frame showed.
  expect(fake.log()[0]).toMatchObject({ method: "GET", path: "/api/auth/me" });
  expect(fake.log()[0]?.headers.authorization).toBe(`Bearer ${stored.token}`);
  await page.screenshot({ path: testInfo.outputPath("shell-restored.png") });

  await ui(page, "sch.nav.account").click();
  await ui(page, "sch.account.signOut").click();
  await expect(ui(page, "core.auth.account")).toBeVisible();
  expect(fake.service.state.tokens.has(stored.token)).toBe(false);
  expect(await page.evaluate(() => localStorage.getItem("__qbStubVault"))).toBeNull();

  await page.reload();
  await expect(ui(page, "core.auth.account")).toBeVisible();
  await expect(ui(page, "core.shell.nav")).toHaveCount(0);
});

test("a stored sign-in of another user than the service confirms is not restored", async ({ page, fake }) => {
  const login = await fetch(`${fake.origin}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Quillbrook-App-Id": "school" },
    body: JSON.stringify({ account: "admin", password: "quillbrook-demo" }),
  });
  const { data } = (await login.json()) as { data: { token: string } };
  await page.addInitScript(installHostStub, { identifier: SCHOOL_IDENTIFIER, serviceOrigin: APP_SERVICE_ORIGIN });
  await page.addInitScript((token) => {
    localStorage.setItem("__qbStubVault", JSON.stringify({ token, user_id: "u-admin2", school_id: "sch-other", saved_at: 1 }));
  }, data.token);
  await page.goto(`${fake.origin}/`);
  await expect(ui(page, "core.auth.account")).toBeVisible();
  await expect(page.getByRole("alert")).toBeVisible();
  await expect(ui(page, "core.shell.nav")).toHaveCount(0);
});

test("screenshots of the signed-in shell", async ({ page, fake }, testInfo) => {
  await openInHostSignedIn(page, fake);
  await expect(ui(page, "core.shell.bell")).toHaveAccessibleName("消息通知 3");
  await page.screenshot({ path: testInfo.outputPath("shell-overview-wide.png") });
  await page.setViewportSize({ width: 800, height: 700 });
  await ui(page, "sch.nav.messages").click();
  await expect(ui(page, "sch.messages.list")).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath("shell-messages-narrow.png") });
});

test("the skip link shows while it has keyboard focus and hides again after", async ({ page, fake }) => {
  // While its summary never answers the overview has nothing to focus after its heading, so the
  // next Tab wraps to the top of the page.
  fake.override({ path: "/api/dashboard/school-summary", hang: true });
  await openInHostSignedIn(page, fake);
  const skip = ui(page, "core.shell.skipLink");
  await page.keyboard.press("Tab");
  await expect(skip).toBeFocused();
  const shown = await skip.boundingBox();
  expect(shown && shown.width > 40 && shown.height >= 44 && shown.y >= 0).toBe(true);
  await page.keyboard.press("Tab");
  await expect(skip).not.toBeFocused();
  const hidden = await skip.boundingBox();
  expect(hidden && hidden.width <= 1 && hidden.height <= 1).toBe(true);
});

test("the heading that takes focus after a restore or a typed address shows no ring", async ({ page, fake }) => {
  await openInHostSignedIn(page, fake);
  const heading = page.getByRole("heading", { level: 1 });
  await expect(heading).toBeFocused();
  await expect(heading).toHaveCSS("outline-style", "none");
  await page.evaluate(() => {
    window.location.hash = "#/account";
  });
  await expect(heading).toHaveText(zh("account.title"));
  await expect(heading).toBeFocused();
  await expect(heading).toHaveCSS("outline-style", "none");
  // Keyboard focus still has its ring.
  await page.keyboard.press("Tab");
  const focused = page.locator(":focus");
  await expect(focused).toHaveCSS("outline-width", "3px");
});

for (const [width, navigation] of [
  [1080, "side bar"],
  [1023, "bottom bar"],
] as const) {
  test(`an empty screen fits the window without scrolling (${navigation})`, async ({ page, fake }) => {
    await page.setViewportSize({ width, height: 700 });
    await page.goto(fake.origin);
    await expect(ui(page, "core.auth.submit")).toBeVisible();
    const documentHeight = () => page.evaluate(() => document.documentElement.scrollHeight);
    expect(await documentHeight()).toBe(700);
    // The overview stays empty while its summary never answers: only the loading line shows.
    fake.override({ path: "/api/dashboard/school-summary", hang: true });
    await openInHostSignedIn(page, fake);
    await expect(ui(page, "sch.overview.loading")).toBeVisible();
    expect(await documentHeight()).toBe(700);
  });
}
