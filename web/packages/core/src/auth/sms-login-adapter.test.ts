import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  createFakeFetch,
  failure,
  ok,
  PAGE_ORIGIN,
  refusal,
  settle,
  type Route,
} from "../http/fake-fetch.test-support";
import type { FetchFunction, RequestDescription } from "../http/types";
import {
  createSessionWithSms,
  newUuidV4,
  ONE_TIME_PASSWORD_PREFIX,
  smsLoginRewrite,
} from "./sms-login-adapter";
import type { VaultOperations } from "./vault";

const PHONE = "13800138000";
const USER = { id: "u1", name: "林校长", role: "admin", school_id: "s1", status: "active" };
const SCHOOL = { id: "s1", name: "青溪实验中学" };
const IDENTITY = { app_id: "school", user: USER, school: SCHOOL };

// Random bytes are fixed so that the one-time password of a sign-in is known to the test.
const FIXED_UUID = "00010203-0405-4607-8809-0a0b0c0d0e0f";
const FIXED_ONE_TIME_PASSWORD = ONE_TIME_PASSWORD_PREFIX + FIXED_UUID;

function fixRandomBytes(): void {
  vi.spyOn(globalThis.crypto, "getRandomValues").mockImplementation((array: ArrayBufferView) => {
    const bytes = array as Uint8Array;
    for (let index = 0; index < bytes.length; index += 1) bytes[index] = index;
    return array;
  });
}

function setup(routes: Record<string, Route> = {}, vault: VaultOperations | null = null) {
  const service = createFakeFetch({
    "POST /api/auth/login": ok({ token: "tok-pw", ...IDENTITY }),
    "POST /api/auth/sms/login": ok({ token: "tok-sms", ...IDENTITY }),
    "GET /api/auth/me": ok(IDENTITY),
    "POST /api/auth/logout": ok(null),
    "POST /api/auth/sms/send-code": ok({ sent: true }),
    "POST /api/auth/password/forgot": ok({ sent: true }),
    "POST /api/auth/password/reset": ok({ reset: true }),
    ...routes,
  });
  const session = createSessionWithSms("school", { fetch: service.fetch, vault });
  return { service, session };
}

const bodyOf = (request: { body: unknown }) => JSON.parse(String(request.body)) as unknown;

/** A vault whose clearing before sign-in waits until the test lets it go. */
function heldVault() {
  let release: (value?: unknown) => void = () => undefined;
  let refuse: (reason: unknown) => void = () => undefined;
  const held = new Promise((resolve, reject) => {
    release = resolve;
    refuse = reject;
  });
  const vault: VaultOperations = {
    get: () => Promise.resolve(null),
    put: () => Promise.resolve({ ok: true }),
    delete: () => held,
  };
  return { vault, release: () => release(), refuse: (reason: unknown) => refuse(reason) };
}

beforeEach(() => vi.stubGlobal("location", { origin: PAGE_ORIGIN }));
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("one-time passwords", () => {
  test.each<[string, number]>([
    ["all zero bytes", 0x00],
    ["all one bits", 0xff],
    ["mixed bytes", 0x5a],
  ])("are version-4 UUIDs in canonical lower case for %s", (_label, fill) => {
    vi.spyOn(globalThis.crypto, "getRandomValues").mockImplementation((array: ArrayBufferView) => {
      (array as Uint8Array).fill(fill);
      return array;
    });
    expect(newUuidV4()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe("input checks before any request", () => {
  test.each<[string, unknown, string | null]>([
    ["leading space and eleven valid digits", ` ${PHONE}`, PHONE],
    ["trailing tab", `${PHONE}\t`, PHONE],
    ["second digit 2", "12800138000", null],
    ["ten digits", "1380013800", null],
    ["twelve digits", "138001380001", null],
    ["full-width digits", "１３８００１３８０００", null],
    ["spaces inside", "138 0013 8000", null],
    ["not text", 13800138000, null],
  ])("the mobile number with %s", async (_label, phone, sent) => {
    const { service, session } = setup();
    const result = session.sendSmsCode(phone as string);
    if (sent === null) {
      expect(await failure(result)).toMatchObject({ kind: "validation", code: "INVALID_PHONE" });
      expect(service.requests).toHaveLength(0);
    } else {
      await result;
      expect(bodyOf(service.last())).toEqual({ channel: "sms", target: sent, purpose: "login" });
    }
  });

  test.each<[string, unknown]>([
    ["five digits", "12345"],
    ["seven digits", "1234567"],
    ["a letter", "12a456"],
    ["full-width digits", "１２３４５６"],
    ["nothing", ""],
    ["a number", 246810],
  ])("an SMS code of %s is refused for sign-in and reset", async (_label, code) => {
    const { service, session } = setup();
    expect(await failure(session.loginSms({ phone: PHONE, code: code as string }))).toMatchObject({
      kind: "validation",
      code: "INVALID_SMS_CODE",
    });
    expect(
      await failure(session.resetPassword({ phone: PHONE, code: code as string, newPassword: "secret1" })),
    ).toMatchObject({ kind: "validation", code: "INVALID_SMS_CODE" });
    expect(service.requests).toHaveLength(0);
    expect(session.getSnapshot().generation).toBe(0);
  });

  test.each<[string, unknown, boolean]>([
    ["5 characters", "p".repeat(5), false],
    ["6 characters", "p".repeat(6), true],
    ["128 characters", "p".repeat(128), true],
    ["129 characters", "p".repeat(129), false],
    ["not text", 123456, false],
  ])("a new password of %s", async (_label, newPassword, accepted) => {
    const { service, session } = setup();
    const result = session.resetPassword({ phone: PHONE, code: "246810", newPassword: newPassword as string });
    if (accepted) {
      await result;
      expect(bodyOf(service.last())).toEqual({ account: PHONE, code: "246810", newPassword });
    } else {
      expect(await failure(result)).toMatchObject({ kind: "validation", message: "密码须为 6 至 128 位" });
      expect(service.requests).toHaveLength(0);
    }
  });
});

describe("anonymous code and reset requests", () => {
  test("go without a token to their endpoints with their bodies", async () => {
    const { service, session } = setup();
    await session.sendSmsCode(PHONE);
    await session.forgotPassword(` ${PHONE} `);
    await session.resetPassword({ phone: PHONE, code: "246810", newPassword: "n3w-pass" });
    expect(service.paths()).toEqual([
      "POST /api/auth/sms/send-code",
      "POST /api/auth/password/forgot",
      "POST /api/auth/password/reset",
    ]);
    expect(service.requests.map(bodyOf)).toEqual([
      { channel: "sms", target: PHONE, purpose: "login" },
      { account: PHONE, channel: "sms" },
      { account: PHONE, code: "246810", newPassword: "n3w-pass" },
    ]);
    for (const request of service.requests) {
      expect(request.headers.get("Authorization")).toBeNull();
      expect(request.headers.get("X-Quillbrook-App-Id")).toBe("school");
    }
  });

  test.each<[string, string, unknown]>([
    ["code answer without its flag", "POST /api/auth/sms/send-code", {}],
    ["code answer whose flag is the text true", "POST /api/auth/sms/send-code", { sent: "true" }],
    ["code answer that is a list", "POST /api/auth/sms/send-code", [true]],
    ["reset-code answer whose flag is false", "POST /api/auth/password/forgot", { sent: false }],
    ["reset answer without reset true", "POST /api/auth/password/reset", { reset: 1 }],
    ["reset answer that is null", "POST /api/auth/password/reset", null],
  ])("a %s is an invalid response", async (_label, route, payload) => {
    const { session } = setup({ [route]: ok(payload) });
    const calls: Record<string, () => Promise<void>> = {
      "POST /api/auth/sms/send-code": () => session.sendSmsCode(PHONE),
      "POST /api/auth/password/forgot": () => session.forgotPassword(PHONE),
      "POST /api/auth/password/reset": () =>
        session.resetPassword({ phone: PHONE, code: "246810", newPassword: "secret1" }),
    };
    expect(await failure((calls[route] as () => Promise<void>)())).toMatchObject({ code: "INVALID_RESPONSE" });
  });

  test("a refusal of the service comes back as its error", async () => {
    const { session } = setup({ "POST /api/auth/sms/send-code": refusal(429, "SMS_TOO_FREQUENT") });
    expect(await failure(session.sendSmsCode(PHONE))).toMatchObject({ kind: "rate-limit", code: "SMS_TOO_FREQUENT" });
  });

  test("are refused while signed in, and nothing is sent", async () => {
    const { service, session } = setup();
    await session.login({ account: "admin", password: "pw" });
    const before = service.requests.length;
    for (const call of [
      () => session.sendSmsCode(PHONE),
      () => session.forgotPassword(PHONE),
      () => session.resetPassword({ phone: PHONE, code: "246810", newPassword: "secret1" }),
    ]) {
      expect(await failure(call())).toMatchObject({ code: "ANONYMOUS_ONLY" });
    }
    expect(service.requests).toHaveLength(before);
  });

  test("a change of the session's snapshot abandons a request in flight", async () => {
    const { session } = setup({ "POST /api/auth/sms/send-code": { hang: true } });
    const pending = session.sendSmsCode(PHONE);
    await settle();
    const signIn = session.login({ account: "admin", password: "pw" });
    expect(await failure(pending)).toMatchObject({ kind: "cancelled", code: "SESSION_SUPERSEDED" });
    await signIn;
    expect(session.getSnapshot().phase).toBe("authenticated");
  });

  test("the caller's abort ends a request as superseded", async () => {
    const { session } = setup({ "POST /api/auth/password/forgot": { hang: true } });
    const controller = new AbortController();
    const pending = session.forgotPassword(PHONE, controller.signal);
    await settle();
    controller.abort();
    expect(await failure(pending)).toMatchObject({ code: "SESSION_SUPERSEDED" });
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", generation: 0, error: null });
  });
});

describe("SMS sign-in", () => {
  test("runs the password sign-in, sent instead to the SMS sign-in endpoint", async () => {
    fixRandomBytes();
    const { service, session } = setup();
    await session.loginSms({ phone: ` ${PHONE} `, code: "246810" });
    expect(service.paths()).toEqual(["POST /api/auth/sms/login", "GET /api/auth/me"]);
    expect(bodyOf(service.requests[0] as { body: unknown })).toEqual({ phone: PHONE, code: "246810" });
    expect(service.requests[1]?.headers.get("Authorization")).toBe("Bearer tok-sms");
    expect(session.getSnapshot()).toMatchObject({ phase: "authenticated", user: { id: "u1" } });
    // The one-time password worked once and is gone.
    await session.logout();
    await session.login({ account: PHONE, password: FIXED_ONE_TIME_PASSWORD });
    expect(service.paths().at(-2)).toBe("POST /api/auth/login");
  });

  test.each<[string, Route]>([
    ["refuses the code", refusal(400, "SMS_CODE_INVALID")],
    ["cannot be reached", { fail: true }],
  ])("when the service %s, no one-time password is left behind", async (_label, answer) => {
    fixRandomBytes();
    const { service, session } = setup({ "POST /api/auth/sms/login": answer });
    await failure(session.loginSms({ phone: PHONE, code: "246810" }));
    expect(session.getSnapshot().phase).toBe("anonymous");
    await session.login({ account: PHONE, password: FIXED_ONE_TIME_PASSWORD });
    expect(service.paths().slice(-2)).toEqual(["POST /api/auth/login", "GET /api/auth/me"]);
    expect(bodyOf(service.requests.at(-2) as { body: unknown })).toEqual({
      account: PHONE,
      password: FIXED_ONE_TIME_PASSWORD,
    });
  });

  test("a sign-in that fails before its request removes its one-time password too", async () => {
    fixRandomBytes();
    const store = heldVault();
    const { service, session } = setup({}, store.vault);
    const pending = session.loginSms({ phone: PHONE, code: "246810" });
    await settle();
    store.refuse({ code: "denied" });
    expect(await failure(pending)).toMatchObject({ code: "VAULT_CLEAR_REQUIRED" });
    expect(service.requests).toHaveLength(0);
    const request: RequestDescription = { method: "POST", body: { account: PHONE, password: FIXED_ONE_TIME_PASSWORD } };
    expect(smsLoginRewrite("/api/auth/login", request, session.fetchFunction).path).toBe("/api/auth/login");
  });
});

describe("the SMS rewrite", () => {
  const otherFetch: FetchFunction = () => Promise.reject(new Error("unused"));
  const login = (body: unknown, method = "POST"): RequestDescription => ({ method, body });

  test.each<[string, string, RequestDescription, "own" | "other"]>([
    ["another path", "/api/auth/me", login({ account: PHONE, password: FIXED_ONE_TIME_PASSWORD }), "own"],
    ["another method", "/api/auth/login", login({ account: PHONE, password: FIXED_ONE_TIME_PASSWORD }, "PUT"), "own"],
    ["no method", "/api/auth/login", { body: { account: PHONE, password: FIXED_ONE_TIME_PASSWORD } }, "own"],
    ["a password that is not text", "/api/auth/login", login({ account: PHONE, password: 7 }), "own"],
    ["an unknown one-time password", "/api/auth/login", login({ account: PHONE, password: `${ONE_TIME_PASSWORD_PREFIX}x` }), "own"],
    ["another account", "/api/auth/login", login({ account: "13900139000", password: FIXED_ONE_TIME_PASSWORD }), "own"],
    ["another session's fetch function", "/api/auth/login", login({ account: PHONE, password: FIXED_ONE_TIME_PASSWORD }), "other"],
  ])("passes %s unchanged and keeps the entry", async (_label, path, description, which) => {
    fixRandomBytes();
    const store = heldVault();
    const { service, session } = setup({}, store.vault);
    const pending = session.loginSms({ phone: PHONE, code: "246810" });
    await settle();
    const fetchFunction = which === "own" ? session.fetchFunction : otherFetch;
    expect(smsLoginRewrite(path, description, fetchFunction)).toEqual({ path, description });
    store.release();
    await pending;
    expect(service.paths()[0]).toBe("POST /api/auth/sms/login");
  });

  test("rewrites a matching sign-in once, keeping the rest of the request", async () => {
    fixRandomBytes();
    const store = heldVault();
    const { service, session } = setup({}, store.vault);
    const pending = session.loginSms({ phone: PHONE, code: "246810" });
    await settle();
    const signal = new AbortController().signal;
    const description: RequestDescription = {
      method: "post",
      body: { account: PHONE, password: FIXED_ONE_TIME_PASSWORD },
      signal,
    };
    expect(smsLoginRewrite("/api/auth/login", description, session.fetchFunction)).toEqual({
      path: "/api/auth/sms/login",
      description: { method: "post", body: { phone: PHONE, code: "246810" }, signal },
    });
    expect(smsLoginRewrite("/api/auth/login", description, session.fetchFunction).path).toBe("/api/auth/login");
    store.release();
    await pending;
    // The entry was used up above, so the sign-in itself went out as a plain password sign-in.
    expect(service.paths()[0]).toBe("POST /api/auth/login");
  });
});
