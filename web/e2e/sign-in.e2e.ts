// The sign-in screen in Chromium against the fake service: every way in, every family of
// failure, the failed restore with its retry, the legal links and the language selector.
import type { Page, TestInfo } from "@playwright/test";
import type { FakeOverride } from "../../tests/fake-service/server.mjs";
import { DEMO_PASSWORD, DEMO_SMS_CODE, expect, SCHOOL_IDENTIFIER, SERVICE_ORIGIN, test } from "./support/auth-fixtures";
import { installHostStub } from "./support/host-stub";

const ADMIN_PHONE = "13800138000";
const LOGIN = "/api/auth/login";

async function keepScreenshot(page: Page, testInfo: TestInfo, name: string): Promise<void> {
  const path = testInfo.outputPath(`${name}.png`);
  await page.screenshot({ path, fullPage: true });
  await testInfo.attach(name, { path, contentType: "image/png" });
}

const signedIn = (page: Page) => page.locator('[data-harness="signed-in"]');

test("a password sign-in shows the signed-in frame", async ({ page, fake, auth }, testInfo) => {
  await auth.open();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("登录 · 学校");
  await keepScreenshot(page, testInfo, "sign-in-zh");
  await auth.byUi("core.auth.account").fill("  admin ");
  await auth.byUi("core.auth.password").fill(DEMO_PASSWORD);
  await auth.byUi("core.auth.submit").click();
  await expect(signedIn(page)).toBeVisible();
  await expect(page.locator('[data-harness="account"]')).toHaveText("林校长");
  expect(fake.apiLog()).toEqual(["POST /api/auth/login", "GET /api/auth/me"]);
  expect(JSON.parse(fake.log()[0]?.body ?? "")).toEqual({ account: "admin", password: DEMO_PASSWORD });
});

const failures: Array<[string, { account: string; override?: FakeOverride }, string]> = [
  ["a wrong password", { account: "admin-typo" }, "部分信息有误，请检查后重试。"],
  ["a disabled account", { account: "disabled" }, "登录已失效，请重新登录。"],
  ["a teacher in the school edition", { account: "teacher" }, "你没有执行此操作的权限。"],
  ["the service out of reach", { account: "admin", override: { path: LOGIN, destroy: true } }, "网络连接失败，请检查网络后重试。"],
  ["a failing service", { account: "admin", override: { path: LOGIN, status: 503, raw: "<b>down</b>" } }, "服务暂时不可用，请稍后重试。"],
];

for (const [label, setup, message] of failures) {
  test(`a sign-in with ${label} stays on the sign-in screen with its message`, async ({ page, fake, auth }) => {
    await auth.open();
    if (setup.override) fake.override(setup.override);
    await auth.byUi("core.auth.account").fill(setup.account);
    await auth.byUi("core.auth.password").fill(DEMO_PASSWORD);
    await auth.byUi("core.auth.submit").click();
    await expect(page.getByRole("alert")).toHaveText(message);
    await expect(auth.byUi("core.auth.password")).toHaveValue("");
    await expect(auth.byUi("core.auth.account")).toHaveValue(setup.account);
    await expect(auth.byUi("core.auth.submit")).toBeEnabled();
    await expect(signedIn(page)).toHaveCount(0);
    // A token that the failed sign-in obtained does not outlive it.
    await expect.poll(() => fake.service.state.tokens.size).toBe(0);
  });
}

test("a slow answer keeps the form disabled and busy until it arrives", async ({ page, fake, auth }) => {
  await auth.open();
  fake.service.state.tokens.set("slow-token", { userId: "u-admin", appId: "school" });
  fake.override({
    path: LOGIN,
    delayMs: 2_000,
    data: {
      token: "slow-token",
      app_id: "school",
      user: { id: "u-admin", name: "林校长", role: "admin", school_id: "sch-qingxi", status: "active", username: "admin" },
      school: { id: "sch-qingxi", name: "青溪实验中学", school_timezone: "Asia/Shanghai" },
    },
  });
  await auth.byUi("core.auth.account").fill("admin");
  await auth.byUi("core.auth.password").fill(DEMO_PASSWORD);
  await auth.byUi("core.auth.submit").click();
  await expect(auth.byUi("core.auth.submit")).toHaveText("正在登录…");
  for (const id of ["core.auth.account", "core.auth.password", "core.auth.submit", "core.auth.smsLogin", "core.auth.forgotPassword"]) {
    await expect(auth.byUi(id)).toBeDisabled();
  }
  await expect(signedIn(page)).toBeVisible({ timeout: 10_000 });
});

test("an answer that never comes ends after 15 s with the network message", async ({ page, fake, auth }) => {
  await page.clock.install();
  await auth.open();
  fake.override({ path: LOGIN, hang: true });
  await auth.byUi("core.auth.account").fill("admin");
  await auth.byUi("core.auth.password").fill(DEMO_PASSWORD);
  await auth.byUi("core.auth.submit").click();
  await expect.poll(() => fake.apiLog()).toEqual(["POST /api/auth/login"]);
  await expect(auth.byUi("core.auth.submit")).toBeDisabled();
  await page.clock.fastForward(15_000);
  await expect(page.getByRole("alert")).toHaveText("网络连接失败，请检查网络后重试。");
  await expect(auth.byUi("core.auth.submit")).toBeEnabled();
});

test("an SMS sign-in: code request, countdown, sign-in", async ({ page, fake, auth }) => {
  await auth.open();
  await auth.byUi("core.auth.smsLogin").click();
  await expect(page.getByRole("heading", { level: 2 })).toHaveText("短信验证码登录");
  await auth.byUi("core.auth.phone").fill(ADMIN_PHONE);
  await auth.byUi("core.auth.sendCode").click();
  await expect(auth.byUi("core.auth.sendCode")).toHaveText(/^1(80|79) 秒后可重发$/);
  await expect(auth.byUi("core.auth.sendCode")).toBeDisabled();
  await auth.byUi("core.auth.smsCode").fill(`${DEMO_SMS_CODE}99`);
  await expect(auth.byUi("core.auth.smsCode")).toHaveValue(DEMO_SMS_CODE);
  await auth.byUi("core.auth.modeSubmit").click();
  await expect(signedIn(page)).toBeVisible();
  expect(fake.apiLog()).toEqual(["POST /api/auth/sms/send-code", "POST /api/auth/sms/login", "GET /api/auth/me"]);
  expect(JSON.parse(fake.log()[1]?.body ?? "")).toEqual({ phone: ADMIN_PHONE, code: DEMO_SMS_CODE });
});

for (const pasted of ["246 810", "2-4-6-8-1-0", " 24681099"]) {
  test(`a code pasted as "${pasted}" keeps its six digits`, async ({ auth }) => {
    await auth.open();
    await auth.byUi("core.auth.smsLogin").click();
    await auth.byUi("core.auth.smsCode").fill(pasted);
    await expect(auth.byUi("core.auth.smsCode")).toHaveValue(DEMO_SMS_CODE);
  });
}

test("an SMS sign-in with a wrong code shows the refusal and sends nothing to the password sign-in", async ({ page, fake, auth }) => {
  await auth.open();
  await auth.byUi("core.auth.smsLogin").click();
  await auth.byUi("core.auth.phone").fill(ADMIN_PHONE);
  await auth.byUi("core.auth.sendCode").click();
  await expect(auth.byUi("core.auth.sendCode")).toBeDisabled();
  await auth.byUi("core.auth.smsCode").fill("000000");
  await auth.byUi("core.auth.modeSubmit").click();
  await expect(page.getByRole("alert")).toHaveText("部分信息有误，请检查后重试。");
  expect(fake.apiLog()).toEqual(["POST /api/auth/sms/send-code", "POST /api/auth/sms/login"]);
});

test("a password reset by SMS code leads back to the password sign-in, which takes the new password", async ({ page, fake, auth }) => {
  await auth.open();
  await auth.byUi("core.auth.forgotPassword").click();
  await expect(page.getByRole("heading", { level: 2 })).toHaveText("重置密码");
  await auth.byUi("core.auth.phone").fill(ADMIN_PHONE);
  await auth.byUi("core.auth.sendCode").click();
  await expect(auth.byUi("core.auth.sendCode")).toBeDisabled();
  await auth.byUi("core.auth.smsCode").fill(DEMO_SMS_CODE);
  await auth.byUi("core.auth.newPassword").fill("fresh-pass-1");
  await auth.byUi("core.auth.confirmPassword").fill("fresh-pass-2");
  await auth.byUi("core.auth.modeSubmit").click();
  await expect(page.getByRole("alert")).toHaveText("两次输入的新密码不一致");
  expect(fake.apiLog()).toEqual(["POST /api/auth/password/forgot"]);

  await auth.byUi("core.auth.newPassword").fill("fresh-pass-1");
  await auth.byUi("core.auth.confirmPassword").fill("fresh-pass-1");
  await auth.byUi("core.auth.modeSubmit").click();
  await expect(page.getByRole("status")).toHaveText("密码已重置，请使用新密码登录。");
  await expect(auth.byUi("core.auth.account")).toHaveValue(ADMIN_PHONE);
  await expect(auth.byUi("core.auth.password")).toHaveValue("");
  await auth.byUi("core.auth.password").fill("fresh-pass-1");
  await auth.byUi("core.auth.submit").click();
  await expect(signedIn(page)).toBeVisible();
  expect(fake.apiLog()).toEqual([
    "POST /api/auth/password/forgot",
    "POST /api/auth/password/reset",
    "POST /api/auth/login",
    "GET /api/auth/me",
  ]);
});

test("a restore that finds the credential store locked offers a retry", async ({ page, auth }) => {
  await page.addInitScript(installHostStub, {
    identifier: SCHOOL_IDENTIFIER,
    serviceOrigin: SERVICE_ORIGIN,
    vaultGetError: "locked",
  });
  await auth.open();
  await expect(page.getByRole("alert")).toHaveText("暂时无法加载内容，请稍后重试。");
  const vaultReads = () =>
    page.evaluate(
      () => (JSON.parse(sessionStorage.getItem("__qbStubCalls") ?? "[]") as Array<[string]>).filter(([cmd]) => cmd === "plugin:vault|vault_get").length,
    );
  expect(await vaultReads()).toBe(1);
  await auth.byUi("core.auth.retryRestore").click();
  await expect.poll(vaultReads).toBe(2);
  await expect(page.getByRole("alert")).toHaveText("暂时无法加载内容，请稍后重试。");
  await expect(auth.byUi("core.auth.retryRestore")).toBeEnabled();
});

test.describe("legal links", () => {
  test("in a plain browser they open the locale's page in a new window without opener or referrer", async ({ page, context, auth }) => {
    await context.route(`${SERVICE_ORIGIN}/**`, (route) =>
      route.fulfill({ contentType: "text/html", body: "<!doctype html><title>legal</title>" }),
    );
    await auth.open({ locale: "ja" });
    await expect(auth.byUi("core.auth.privacyLink")).toHaveAttribute("href", `${SERVICE_ORIGIN}/privacy/en/`);
    await expect(auth.byUi("core.auth.termsLink")).toHaveAttribute("href", `${SERVICE_ORIGIN}/terms/en/`);
    const opened = context.waitForEvent("page");
    await auth.byUi("core.auth.privacyLink").click();
    const popup = await opened;
    await popup.waitForLoadState();
    expect(popup.url()).toBe(`${SERVICE_ORIGIN}/privacy/en/`);
    expect(await popup.evaluate(() => ({ opener: window.opener, referrer: document.referrer }))).toEqual({
      opener: null,
      referrer: "",
    });
  });

  for (const openerFails of [false, true]) {
    test(`inside the host a click goes to the link opener${openerFails ? ", whose failure is shown" : ""}`, async ({ page, context, auth }) => {
      await page.addInitScript(
        ({ identifier, fails }) => {
          const calls: unknown[] = [];
          Object.defineProperty(window, "__qbOpenerCalls", { value: calls });
          const bridge = {
            invoke(cmd: string, args?: unknown): Promise<unknown> {
              if (cmd === "plugin:app|identifier") return Promise.resolve(identifier);
              if (cmd === "plugin:vault|vault_status") return Promise.resolve({ state: "unsupported" });
              if (cmd === "plugin:opener|open_url") {
                calls.push(args);
                return fails ? Promise.reject("url not allowed on the configured scope") : Promise.resolve(null);
              }
              return Promise.reject(`command ${cmd} not found`);
            },
          };
          Object.defineProperty(window, "__QB_HOST__", { value: Object.freeze(bridge) });
        },
        { identifier: SCHOOL_IDENTIFIER, fails: openerFails },
      );
      await auth.open({ locale: "zh-TW" });
      const before = page.url();
      let popups = 0;
      context.on("page", () => {
        popups += 1;
      });
      await auth.byUi("core.auth.privacyLink").click();
      await expect
        .poll(() => page.evaluate(() => (window as unknown as { __qbOpenerCalls: unknown[] }).__qbOpenerCalls))
        .toEqual([{ url: `${SERVICE_ORIGIN}/privacy/`, with: null }]);
      if (openerFails) await expect(page.getByRole("alert")).toHaveText("暫時無法載入內容，請稍後再試。");
      else await expect(page.getByRole("alert")).toHaveCount(0);
      expect(page.url()).toBe(before);
      expect(popups).toBe(0);
    });
  }
});

test("the language selector switches the screen, right to left for Arabic", async ({ page, auth }, testInfo) => {
  await auth.open();
  await auth.byUi("core.auth.languageSelect").selectOption("ar");
  await expect(page.locator("html")).toHaveAttribute("dir", "rtl");
  await expect(auth.byUi("core.auth.submit")).toHaveText("تسجيل الدخول");
  await expect(auth.byUi("core.auth.privacyLink")).toHaveAttribute("href", `${SERVICE_ORIGIN}/privacy/en/`);
  await keepScreenshot(page, testInfo, "sign-in-ar");
  await auth.byUi("core.auth.languageSelect").selectOption("en");
  await expect(page.locator("html")).toHaveAttribute("dir", "ltr");
  await expect(auth.byUi("core.auth.submit")).toHaveText("Sign in");
  await keepScreenshot(page, testInfo, "sign-in-en");
});
