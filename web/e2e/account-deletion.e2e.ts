// The account deletion page for a signed-in school administrator: it informs and leads back,
// and asks the service nothing.
import { DEMO_PASSWORD, expect, test } from "./support/auth-fixtures";

test("the deletion page informs only, sends nothing, and leads back to the account", async ({ page, fake, auth }) => {
  await auth.open();
  await auth.byUi("core.auth.account").fill("admin");
  await auth.byUi("core.auth.password").fill(DEMO_PASSWORD);
  await auth.byUi("core.auth.submit").click();
  await expect(page.locator('[data-harness="account"]')).toBeVisible();
  const requestsBefore = fake.apiLog().length;
  // Every request the page starts from here on, in the order it starts them.
  const started: string[] = [];
  page.on("request", (request) => started.push(new URL(request.url()).pathname));

  await page.locator('[data-harness="to-deletion"]').click();
  await expect(page).toHaveURL(/#\/account\/deletion$/);
  const section = page.getByRole("region", { name: "注销账号" });
  await expect(section.getByRole("heading", { level: 1 })).toHaveText("注销账号");
  await expect(section.getByRole("heading", { level: 1 })).toHaveAttribute("tabindex", "-1");
  await expect(section).toContainText("账号注销后不可恢复，相关数据将无法找回。");
  await expect(section.getByRole("status")).toHaveCount(0);
  await expect(section.locator("form, input, textarea, select, [role=checkbox]")).toHaveCount(0);
  const back = auth.byUi("core.account.deletionBack");
  await expect(back).toHaveText("我的账号");
  await expect(back.locator("svg")).toHaveAttribute("width", "16");

  // A request the page starts now comes after any it started while opening the page; once it
  // is seen, so is every one before it, sent or still on its way.
  const fence = "/__auth/?fence";
  await Promise.all([
    page.waitForEvent("request", (request) => request.url().endsWith(fence)),
    page.evaluate((url) => void fetch(url), fence),
  ]);
  expect(started.filter((path) => path.startsWith("/api/"))).toEqual([]);
  expect(fake.apiLog()).toHaveLength(requestsBefore);
  expect(await page.evaluate(() => Object.keys(localStorage))).toEqual([]);

  await back.click();
  await expect(page).toHaveURL(/#\/account$/);
  await expect(page.locator('[data-harness="account"]')).toHaveText("林校长");
});
