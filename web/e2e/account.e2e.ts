// The account screen in Chromium against the fake service: the greeting by the service's clock
// in the school's time zone, the theme chips and the language, the menu and the sign-out.
import { expect, test } from "./support/fixtures";
import { openInHostSignedIn, signInThroughForm, text, ui } from "./shell-app";

/** The offset that puts the service's clock at half past `hour` in Shanghai (UTC+8) today. */
function clockAtShanghaiHour(hour: number): number {
  const now = new Date();
  return Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), hour - 8, 30) - now.getTime();
}

test.describe("the greeting follows the service's clock in the school's time zone", () => {
  for (const [hour, greeting] of [
    [8, "早上好，林校长"],
    [14, "下午好，林校长"],
    [21, "晚上好，林校长"],
    [3, "晚上好，林校长"],
  ] as const) {
    test(`${hour}:30 in Shanghai`, async ({ page, fake }) => {
      fake.service.state.clockOffsetMs = clockAtShanghaiHour(hour);
      await openInHostSignedIn(page, fake, { hash: "#/account" });
      await expect(ui(page, "sch.account.greeting")).toHaveText(greeting);
    });
  }
});

test("the profile names the school, the account and the school's time zone", async ({ page, fake }) => {
  await openInHostSignedIn(page, fake, { account: "admin2", hash: "#/account" });
  await expect(page.getByRole("heading", { level: 1, name: text("zh", "account.title") })).toBeVisible();
  await expect(page.getByText("远山小学 · admin2")).toBeVisible();
  await expect(ui(page, "sch.account.timeZone")).toHaveText("学校时区：Asia/Tokyo");
});

test("a school without a time zone shows the default zone", async ({ page, fake }) => {
  fake.override({
    path: "/api/auth/me",
    method: "GET",
    data: {
      app_id: "school",
      user: { id: "u-admin", name: "林校长", role: "admin", school_id: "sch-qingxi", status: "active", username: "admin" },
      school: { id: "sch-qingxi", name: "青溪实验中学" },
    },
  });
  await openInHostSignedIn(page, fake, { hash: "#/account" });
  await expect(ui(page, "sch.account.timeZone")).toHaveText("学校时区：Asia/Shanghai");
});

test("the theme chips apply at once; the chip of the current theme changes nothing", async ({ page, fake }) => {
  await openInHostSignedIn(page, fake, { hash: "#/account" });
  const html = page.locator("html");
  const group = page.getByRole("group", { name: text("zh", "common.theme.label") });
  await expect(group.getByRole("button")).toHaveText([
    text("zh", "common.theme.light"),
    text("zh", "common.theme.dark"),
    text("zh", "common.theme.system"),
  ]);
  await expect(ui(page, "sch.account.theme.system")).toHaveAttribute("aria-pressed", "true");
  await ui(page, "sch.account.theme.dark").click();
  await expect(html).toHaveAttribute("data-theme", "dark");
  await expect(ui(page, "sch.account.theme.dark")).toHaveAttribute("aria-pressed", "true");
  await expect(ui(page, "sch.account.theme.system")).toHaveAttribute("aria-pressed", "false");
  await ui(page, "sch.account.theme.dark").click();
  await expect(html).toHaveAttribute("data-theme", "dark");
  await expect(ui(page, "core.shell.themeToggle")).toHaveAccessibleName(`${text("zh", "common.theme.label")}: ${text("zh", "common.theme.dark")}`);
});

test("the account's language selector switches the whole window", async ({ page, fake }) => {
  await openInHostSignedIn(page, fake, { hash: "#/account" });
  await ui(page, "sch.account.language").selectOption("ur");
  await expect(page.locator("html")).toHaveAttribute("dir", "rtl");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText(text("ur", "account.title"));
  await expect(ui(page, "core.shell.languageSelect")).toHaveValue("ur");
});

test("the menu leads to the messages, the school's organisation and the deletion page", async ({ page, fake }) => {
  await openInHostSignedIn(page, fake, { hash: "#/account" });
  const menu = ui(page, "sch.account.menuList");
  await expect(ui(page, "sch.account.notifications")).toContainText("3 条未读消息");
  await expect(ui(page, "sch.account.school")).toContainText("青溪实验中学");

  await ui(page, "sch.account.notifications").click();
  await expect(page).toHaveURL(/#\/messages$/);
  await page.goBack();
  await expect(menu).toBeVisible();

  await ui(page, "sch.account.school").click();
  await expect(page).toHaveURL(/#\/operations\/org$/);
  await expect(ui(page, "sch.nav.operations")).toHaveAttribute("aria-current", "page");
  await page.goBack();

  const before = fake.log().length;
  await ui(page, "sch.account.deletion").click();
  await expect(page).toHaveURL(/#\/account\/deletion$/);
  await expect(page.getByRole("heading", { level: 1, name: text("zh", "account.deletionTitle") })).toBeFocused();
  await expect(page.getByText(text("zh", "account.deletionWarning"))).toBeVisible();
  await expect(page.locator("main form, main input[type=checkbox]")).toHaveCount(0);
  await expect(ui(page, "sch.nav.account")).toHaveAttribute("aria-current", "page");
  await ui(page, "core.account.deletionBack").click();
  await expect(page).toHaveURL(/#\/account$/);
  await expect(menu).toBeVisible();
  expect(fake.log().length).toBe(before);
});

test("with nothing unread the notifications item still shows the unread line", async ({ page, fake }) => {
  fake.override({ path: "/api/notifications", method: "GET", data: { items: [], unread: 0 } });
  await openInHostSignedIn(page, fake, { hash: "#/account" });
  await expect(ui(page, "sch.account.notifications")).toContainText("没有未读消息");
});

test("sign-out revokes the token and returns to the sign-in screen", async ({ page, fake }, testInfo) => {
  await signInThroughForm(page, fake, "admin", "#/account");
  await page.screenshot({ path: testInfo.outputPath("account.png"), fullPage: true });
  const [token] = [...fake.service.state.tokens.keys()];
  await ui(page, "sch.account.signOut").click();
  await expect(ui(page, "core.auth.account")).toBeVisible();
  expect(fake.service.state.tokens.has(token ?? "")).toBe(false);
  expect(fake.apiLog().at(-1)).toBe("POST /api/auth/logout");
  // The next sign-in starts where it was asked to, with a fresh inbox of its own.
  await ui(page, "core.auth.account").fill("admin2");
  await ui(page, "core.auth.password").fill("quillbrook-demo");
  await ui(page, "core.auth.submit").click();
  await expect(ui(page, "core.shell.title")).toHaveText("远山小学 · 学校");
  await expect(ui(page, "core.shell.bell")).toHaveAccessibleName("消息通知 1");
});

test("in a right-to-left language each label-and-value line keeps its label whole before its value", async ({ page, fake }) => {
  await openInHostSignedIn(page, fake, { hash: "#/account" });
  await ui(page, "sch.account.language").selectOption("ar");
  await expect(page.locator("html")).toHaveAttribute("dir", "rtl");
  const line = ui(page, "sch.account.timeZone");
  await expect(line).toHaveText("School time zone: Asia/Shanghai");
  // Where each character is drawn: the label reads left to right with its colon at its end, and
  // the value stands after the label in reading order, that is to its left.
  const placed = await line.evaluate((element) => {
    const xOf = (node: Node, offset: number) => {
      const range = document.createRange();
      range.setStart(node, offset);
      range.setEnd(node, offset + 1);
      return range.getBoundingClientRect().x;
    };
    const label = element.querySelector('[data-ui-id="sch.account.timeZoneLabel"]')!.firstChild!;
    const value = element.querySelector('[data-ui-id="sch.account.timeZoneValue"]')!.firstChild!;
    const colon = (label.textContent ?? "").indexOf(":");
    return { firstLetter: xOf(label, 0), colon: xOf(label, colon), valueEnd: xOf(value, (value.textContent ?? "").length - 1) };
  });
  expect(placed.colon).toBeGreaterThan(placed.firstLetter);
  expect(placed.valueEnd).toBeLessThan(placed.firstLetter);
  const identity = ui(page, "sch.account.identity");
  await expect(identity).toHaveText("青溪实验中学 · admin");
});
