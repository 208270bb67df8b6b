// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { translate } from "../i18n";
import { createFakeFetch, ok, refusal, settle, type Route } from "../http/fake-fetch.test-support";
import { AuthScreen, type AuthScreenProps } from "./AuthScreen";
import type { FetchFunction } from "../http/types";
import type { ErrorRecord } from "../errors";
import { createSessionWithSms } from "./sms-login-adapter";

const PHONE = "13800138000";
const IDENTITY = {
  app_id: "school",
  user: { id: "u1", name: "林校长", role: "admin", school_id: "s1", status: "active" },
  school: { id: "s1", name: "青溪实验中学" },
};

/**
 * Hands the answers over in this test realm's byte arrays: jsdom's globals make the platform's
 * own body chunks fail the request layer's byte-array check.
 */
function sameRealm(fetchFunction: FetchFunction): FetchFunction {
  return async (input, init) => {
    const answer = await fetchFunction(input, init);
    const bytes = answer.body ? new Uint8Array(await answer.arrayBuffer()) : null;
    const body =
      bytes === null
        ? null
        : new ReadableStream<Uint8Array>({
            start(controller) {
              if (bytes.byteLength > 0) controller.enqueue(bytes);
              controller.close();
            },
          });
    const copy = new Response(body, { status: answer.status, headers: answer.headers });
    Object.defineProperty(copy, "url", { value: answer.url });
    return copy;
  };
}

function setup(props: Partial<AuthScreenProps> = {}, routes: Record<string, Route> = {}) {
  const service = createFakeFetch({
    "POST /api/auth/login": ok({ token: "tok", ...IDENTITY }),
    "POST /api/auth/sms/login": ok({ token: "tok", ...IDENTITY }),
    "GET /api/auth/me": ok(IDENTITY),
    "POST /api/auth/sms/send-code": ok({ sent: true }),
    "POST /api/auth/password/forgot": ok({ sent: true }),
    "POST /api/auth/password/reset": ok({ reset: true }),
    ...routes,
  });
  const session = createSessionWithSms("school", { fetch: sameRealm(service.fetch), vault: null });
  const onLocaleChange = vi.fn();
  const view = render(
    <AuthScreen session={session} appId="school" locale="zh" onLocaleChange={onLocaleChange} {...props} />,
  );
  const rerender = (next: Partial<AuthScreenProps>) =>
    view.rerender(
      <AuthScreen session={session} appId="school" locale="zh" onLocaleChange={onLocaleChange} {...props} {...next} />,
    );
  return { service, session, rerender };
}

function ui<T extends HTMLElement = HTMLElement>(id: string): T {
  const element = document.querySelector<T>(`[data-ui-id="${id}"]`);
  if (!element) throw new Error(`no element ${id}`);
  return element;
}
const input = (id: string) => ui<HTMLInputElement>(id);
const type = (id: string, value: string) => fireEvent.change(input(id), { target: { value } });
const press = (id: string) => fireEvent.click(ui(id));
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;

/** Lets pending requests and renders finish (with real timers). */
async function flush(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round += 1) {
      await settle();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  });
}

async function submit(id = "core.auth.submit"): Promise<void> {
  fireEvent.submit(ui(id).closest("form") as HTMLFormElement);
  await flush();
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("password sign-in form", () => {
  test.each<[string, string, string]>([
    ["an account of spaces only", "   ", "pw"],
    ["an empty password", "admin", ""],
    ["an account longer than 254 only with its surrounding spaces", `${" ".repeat(125)}admin${" ".repeat(125)}`, "pw"],
  ])("%s is refused with the input message and nothing is sent", async (_label, account, password) => {
    const { service } = setup();
    type("core.auth.account", account);
    type("core.auth.password", password);
    await submit();
    expect(alertText()).toBe("请输入有效的账号和密码");
    expect(service.requests).toHaveLength(0);
  });

  test("signs in with the trimmed account and empties the password afterwards", async () => {
    const { service, session } = setup();
    type("core.auth.account", "  admin ");
    type("core.auth.password", "secret");
    await submit();
    expect(JSON.parse(String(service.requests[0]?.body))).toEqual({ account: "admin", password: "secret" });
    expect(session.getSnapshot().phase).toBe("authenticated");
    expect(input("core.auth.password").value).toBe("");
    expect(input("core.auth.account").value).toBe("  admin ");
  });

  test("a wrong password shows the service's error through the catalog", async () => {
    setup({}, { "POST /api/auth/login": refusal(401, "INVALID_CREDENTIALS") });
    type("core.auth.account", "admin");
    type("core.auth.password", "wrong");
    await submit();
    expect(alertText()).toBe("部分信息有误，请检查后重试。");
    expect(input("core.auth.password").value).toBe("");
  });

  test("the show-password button switches the field and its label", () => {
    setup();
    expect(input("core.auth.password").type).toBe("password");
    expect(ui("core.auth.passwordVisibility").textContent).toBe("显示密码");
    press("core.auth.passwordVisibility");
    expect(input("core.auth.password").type).toBe("text");
    expect(ui("core.auth.passwordVisibility").textContent).toBe("隐藏密码");
  });

  test("fields carry their names, completion hints and limits", () => {
    setup();
    const attributes = (id: string, names: string[]) =>
      Object.fromEntries(names.map((name) => [name, input(id).getAttribute(name)]));
    expect(attributes("core.auth.account", ["name", "autocomplete", "autocapitalize", "spellcheck", "maxlength"])).toEqual({
      name: "account",
      autocomplete: "username",
      autocapitalize: "none",
      spellcheck: "false",
      maxlength: "254",
    });
    expect(attributes("core.auth.password", ["name", "autocomplete", "maxlength"])).toEqual({
      name: "password",
      autocomplete: "current-password",
      maxlength: "128",
    });
    press("core.auth.smsLogin");
    expect(attributes("core.auth.phone", ["type", "autocomplete", "pattern", "minlength", "maxlength"])).toEqual({
      type: "tel",
      autocomplete: "tel-national",
      pattern: "1[3-9][0-9]{9}",
      minlength: "11",
      maxlength: "11",
    });
    expect(input("core.auth.smsCode").getAttribute("autocomplete")).toBe("one-time-code");
    expect((ui("core.auth.modeSubmit").closest("form") as HTMLFormElement).noValidate).toBe(true);
  });
});

describe("SMS and reset forms", () => {
  test.each<[string, string, string, string]>([
    ["second digit 2", "12800138000", "246810", "暂时仅支持中国大陆手机号"],
    ["ten digits", "1380013800", "246810", "暂时仅支持中国大陆手机号"],
    ["a short code", PHONE, "12345", "请输入 6 位数字验证码"],
  ])("an SMS sign-in with %s is refused before any request", async (_label, phone, code, message) => {
    const { service } = setup();
    press("core.auth.smsLogin");
    type("core.auth.phone", phone);
    type("core.auth.smsCode", code);
    await submit("core.auth.modeSubmit");
    expect(alertText()).toBe(message);
    expect(service.requests).toHaveLength(0);
  });

  test("a code request for a refused number shows the hint and starts no countdown", async () => {
    const { service } = setup();
    press("core.auth.smsLogin");
    type("core.auth.phone", "12800138000");
    press("core.auth.sendCode");
    await flush();
    expect(alertText()).toBe("暂时仅支持中国大陆手机号");
    expect(ui("core.auth.sendCode").textContent).toBe("获取验证码");
    expect(service.requests).toHaveLength(0);
  });

  test("the code field keeps digits only and at most six", () => {
    setup();
    press("core.auth.smsLogin");
    type("core.auth.smsCode", "12ab34-5678");
    expect(input("core.auth.smsCode").value).toBe("123456");
  });

  test("an SMS sign-in goes to the SMS endpoint and signs in", async () => {
    const { service, session } = setup();
    press("core.auth.smsLogin");
    type("core.auth.phone", PHONE);
    type("core.auth.smsCode", "246810");
    await submit("core.auth.modeSubmit");
    expect(service.paths()).toEqual(["POST /api/auth/sms/login", "GET /api/auth/me"]);
    expect(session.getSnapshot().phase).toBe("authenticated");
  });

  test.each<[string, string, string, string, string]>([
    ["differ", "secret1", "secret2", "zh", "两次输入的新密码不一致"],
    ["differ, in English", "secret1", "secret2", "en", "The two new passwords do not match"],
    ["are 5 characters", "12345", "12345", "zh", "密码须为 6 至 128 位"],
  ])("a reset whose new passwords %s sends nothing", async (_label, first, second, locale, message) => {
    const { service } = setup({ locale });
    press("core.auth.forgotPassword");
    type("core.auth.phone", PHONE);
    type("core.auth.smsCode", "246810");
    type("core.auth.newPassword", first);
    type("core.auth.confirmPassword", second);
    await submit("core.auth.modeSubmit");
    expect(alertText()).toBe(message);
    expect(service.requests).toHaveLength(0);
    expect(input("core.auth.newPassword").value).toBe("");
    expect(input("core.auth.confirmPassword").value).toBe("");
  });

  test("a successful reset returns to the password form with the number and a notice", async () => {
    const { service } = setup();
    press("core.auth.forgotPassword");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("重置密码");
    type("core.auth.phone", ` ${PHONE}`);
    press("core.auth.sendCode");
    await flush();
    type("core.auth.smsCode", "246810");
    type("core.auth.newPassword", "n3w-secret");
    type("core.auth.confirmPassword", "n3w-secret");
    await submit("core.auth.modeSubmit");
    expect(service.paths()).toEqual(["POST /api/auth/password/forgot", "POST /api/auth/password/reset"]);
    expect(input("core.auth.account").value).toBe(PHONE);
    expect(input("core.auth.password").value).toBe("");
    expect(screen.getByRole("status").textContent).toBe("密码已重置，请使用新密码登录。");
    expect(alertText()).toBeNull();
  });

  test("a failed reset keeps the reset form with its number and code", async () => {
    setup({}, { "POST /api/auth/password/reset": refusal(400, "SMS_CODE_INVALID") });
    press("core.auth.forgotPassword");
    type("core.auth.phone", PHONE);
    type("core.auth.smsCode", "246810");
    type("core.auth.newPassword", "n3w-secret");
    type("core.auth.confirmPassword", "n3w-secret");
    await submit("core.auth.modeSubmit");
    expect(alertText()).toBe("部分信息有误，请检查后重试。");
    expect(input("core.auth.phone").value).toBe(PHONE);
    expect(input("core.auth.smsCode").value).toBe("246810");
    expect(input("core.auth.newPassword").value).toBe("");
  });

  test("switching the mode clears error, notice, passwords and code, and keeps account and number", async () => {
    setup({}, { "POST /api/auth/login": refusal(401, "INVALID_CREDENTIALS") });
    type("core.auth.account", "admin");
    press("core.auth.passwordVisibility");
    press("core.auth.smsLogin");
    type("core.auth.phone", PHONE);
    type("core.auth.smsCode", "12345");
    await submit("core.auth.modeSubmit");
    expect(alertText()).not.toBeNull();
    press("core.auth.backToLogin");
    expect(alertText()).toBeNull();
    expect(input("core.auth.account").value).toBe("admin");
    expect(input("core.auth.password").type).toBe("password");
    press("core.auth.smsLogin");
    expect(input("core.auth.phone").value).toBe(PHONE);
    expect(input("core.auth.smsCode").value).toBe("");
  });
});

describe("resend countdown", () => {
  test("counts down from 180, survives mode switches and allows a new code at 0", async () => {
    vi.useFakeTimers();
    const { service } = setup();
    press("core.auth.smsLogin");
    type("core.auth.phone", PHONE);
    press("core.auth.sendCode");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(ui("core.auth.sendCode").textContent).toBe("180 秒后可重发");
    expect(ui<HTMLButtonElement>("core.auth.sendCode").disabled).toBe(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000);
    });
    expect(ui("core.auth.sendCode").textContent).toBe("179 秒后可重发");

    press("core.auth.backToLogin");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10_000);
    });
    press("core.auth.forgotPassword");
    expect(ui("core.auth.sendCode").textContent).toBe("169 秒后可重发");
    press("core.auth.sendCode");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(169_000);
    });
    expect(ui("core.auth.sendCode").textContent).toBe("获取验证码");
    expect(ui<HTMLButtonElement>("core.auth.sendCode").disabled).toBe(false);
    expect(service.paths()).toEqual(["POST /api/auth/sms/send-code"]);
  });

  test("shows the sending label while the request runs and disables the form", async () => {
    let answer: (value?: unknown) => void = () => undefined;
    const gate = new Promise((resolve) => {
      answer = resolve;
    });
    setup({}, { "POST /api/auth/sms/send-code": { ...ok({ sent: true }), gate } });
    press("core.auth.smsLogin");
    type("core.auth.phone", PHONE);
    press("core.auth.sendCode");
    await flush();
    expect(ui("core.auth.sendCode").textContent).toBe("发送中…");
    for (const id of ["core.auth.phone", "core.auth.smsCode", "core.auth.modeSubmit", "core.auth.backToLogin"]) {
      expect(ui<HTMLInputElement>(id).disabled).toBe(true);
    }
    answer();
    await flush();
    expect(ui("core.auth.sendCode").textContent).toBe("180 秒后可重发");
    expect(input("core.auth.phone").disabled).toBe(false);
  });
});

describe("errors of the session", () => {
  const restoreError: ErrorRecord = { kind: "configuration", code: "VAULT_LOCKED", message: "凭据库已锁定" };

  test("a failed restore is shown with a retry button when it can be retried", () => {
    const onRetryRestore = vi.fn();
    setup({ error: restoreError, onRetryRestore });
    expect(alertText()).toBe("暂时无法加载内容，请稍后重试。");
    press("core.auth.retryRestore");
    expect(onRetryRestore).toHaveBeenCalledTimes(1);
  });

  test("without a retry callback there is no retry button", () => {
    setup({ error: restoreError });
    expect(document.querySelector('[data-ui-id="core.auth.retryRestore"]')).toBeNull();
  });

  test("a cancelled error is never shown", () => {
    setup({ error: { kind: "cancelled", code: "SESSION_SUPERSEDED", message: "x" }, onRetryRestore: vi.fn() });
    expect(alertText()).toBeNull();
  });

  test("the screen's own error replaces the session's, and the retry goes with it", async () => {
    setup({ error: restoreError, onRetryRestore: vi.fn() });
    press("core.auth.smsLogin");
    type("core.auth.phone", "123");
    press("core.auth.sendCode");
    await flush();
    expect(alertText()).toBe("暂时仅支持中国大陆手机号");
    expect(document.querySelector('[data-ui-id="core.auth.retryRestore"]')).toBeNull();
  });

  test("a superseded sign-in shows nothing", async () => {
    const { session } = setup({}, { "POST /api/auth/login": { hang: true } });
    type("core.auth.account", "admin");
    type("core.auth.password", "pw");
    fireEvent.submit(ui("core.auth.submit").closest("form") as HTMLFormElement);
    await flush();
    const second = session.logout();
    await flush();
    await second;
    expect(alertText()).toBeNull();
    expect(ui<HTMLButtonElement>("core.auth.submit").disabled).toBe(false);
  });

  test("while busy everything is disabled and the button says it is signing in", () => {
    setup({ busy: true, error: restoreError, onRetryRestore: vi.fn() });
    for (const id of ["core.auth.account", "core.auth.password", "core.auth.passwordVisibility", "core.auth.forgotPassword", "core.auth.submit", "core.auth.smsLogin", "core.auth.retryRestore"]) {
      expect(ui<HTMLButtonElement>(id).disabled).toBe(true);
    }
    expect(ui("core.auth.submit").textContent).toBe("正在登录…");
  });
});

describe("layout and legal links", () => {
  test("heading, subtitle, hint and language selector", () => {
    setup();
    const heading = screen.getByRole("heading", { level: 1 });
    expect(heading.textContent).toBe("登录 · 学校");
    expect(heading.tabIndex).toBe(-1);
    expect(screen.getByText("全校教学情况，一目了然")).toBeTruthy();
    expect(screen.getByText("首次使用或无法登录？请联系学校管理员。")).toBeTruthy();
    expect(ui<HTMLSelectElement>("core.auth.languageSelect").value).toBe("zh");
  });

  test.each<[string, string, string]>([
    ["zh-TW", "https://school.test/privacy/", "https://school.test/terms/"],
    ["ja", "https://school.test/privacy/en/", "https://school.test/terms/en/"],
  ])("in %s the links point at the right pages and open without opener or referrer", (locale, privacy, terms) => {
    setup({ locale });
    for (const [id, url] of [["core.auth.privacyLink", privacy], ["core.auth.termsLink", terms]] as const) {
      const link = ui<HTMLAnchorElement>(id);
      expect(link.href).toBe(url);
      expect(link.target).toBe("_blank");
      expect(link.rel.split(" ").sort()).toEqual(["noopener", "noreferrer"]);
    }
  });

  test("inside the host a click opens the system browser, and a failure shows until the next click", async () => {
    const answers: Array<() => Promise<unknown>> = [() => Promise.reject("refused"), () => Promise.resolve(null)];
    const invoke = vi.fn((_cmd: string, _args?: unknown) => (answers.shift() as () => Promise<unknown>)());
    vi.stubGlobal("__QB_HOST__", { invoke });
    try {
      setup({ locale: "ja" });
      const click = new MouseEvent("click", { bubbles: true, cancelable: true });
      ui("core.auth.privacyLink").dispatchEvent(click);
      await flush();
      expect(click.defaultPrevented).toBe(true);
      expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: "https://school.test/privacy/en/", with: null });
      expect(alertText()).toBe(translate("ja", "common.error.generic"));
      press("core.auth.termsLink");
      expect(alertText()).toBeNull();
      await flush();
      expect(alertText()).toBeNull();
      expect(invoke).toHaveBeenLastCalledWith("plugin:opener|open_url", { url: "https://school.test/terms/en/", with: null });
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test("outside the host a click is left to the browser", () => {
    setup();
    let takenOver: boolean | undefined;
    // Runs after the page's own handlers; it also keeps jsdom from trying to navigate.
    window.addEventListener(
      "click",
      (event) => {
        takenOver = event.defaultPrevented;
        event.preventDefault();
      },
      { once: true },
    );
    press("core.auth.termsLink");
    expect(takenOver).toBe(false);
    expect(alertText()).toBeNull();
  });
});
