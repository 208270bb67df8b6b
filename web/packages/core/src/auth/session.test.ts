import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createFakeFetch, failure, ok, PAGE_ORIGIN, refusal, settle, type ScriptedAnswer } from "../http/fake-fetch.test-support";
import { createSession, type Session } from "./session";
import type { SessionSnapshot } from "./session-core";
import type { VaultOperations, VaultPutRecord } from "./vault";

const USER = { id: "u1", name: "王老师", role: "admin", school_id: "s1", status: "active", username: "wang" };
const SCHOOL = { id: "s1", name: "青溪中学", school_timezone: "Asia/Shanghai" };
const identity = (overrides: { user?: object; school?: object; app_id?: unknown } = {}) => ({
  app_id: "school",
  ...overrides,
  user: { ...USER, ...overrides.user },
  school: { ...SCHOOL, ...overrides.school },
});

type VaultStep = { op: "get" | "put" | "delete"; record?: VaultPutRecord };

/** A vault whose answers the test scripts; every call is logged when it starts and ends. */
function scriptedVault() {
  const log: string[] = [];
  const calls: VaultStep[] = [];
  const answers: Record<"get" | "put" | "delete", Array<() => Promise<unknown>>> = { get: [], put: [], delete: [] };
  const run = (op: "get" | "put" | "delete", record?: VaultPutRecord) => {
    calls.push(record ? { op, record } : { op });
    log.push(`${op}:start`);
    const next = answers[op].shift();
    const result = next ? next() : Promise.resolve(op === "get" ? null : { ok: true });
    return result.finally(() => log.push(`${op}:end`));
  };
  const vault: VaultOperations = {
    get: () => run("get"),
    put: (record) => run("put", record),
    delete: () => run("delete"),
  };
  return {
    vault,
    calls,
    log,
    ops: () => calls.map((call) => call.op),
    answer(op: "get" | "put" | "delete", answer: () => Promise<unknown>) {
      answers[op].push(answer);
    },
  };
}

function setup(routes: Record<string, ScriptedAnswer | ((r: never) => ScriptedAnswer)> = {}, vault?: VaultOperations | null) {
  const service = createFakeFetch({
    "POST /api/auth/login": ok({ token: "tok-1", ...identity() }),
    "GET /api/auth/me": ok(identity()),
    "POST /api/auth/logout": ok(null),
    ...routes,
  } as never);
  const session = createSession("school", { fetch: service.fetch, vault: vault === undefined ? null : vault });
  const snapshots: SessionSnapshot[] = [];
  session.subscribe(() => snapshots.push(session.getSnapshot()));
  return { service, session, snapshots };
}

function gate() {
  let open: (value?: unknown) => void = () => undefined;
  let shut: (reason: unknown) => void = () => undefined;
  const promise = new Promise((resolve, reject) => {
    open = resolve;
    shut = reject;
  });
  return { promise, open, shut };
}

const bearerOf = (service: ReturnType<typeof createFakeFetch>, path: string) =>
  service.requests.filter((r) => new URL(r.url).pathname === path).map((r) => r.headers.get("Authorization"));

beforeEach(() => vi.stubGlobal("location", { origin: PAGE_ORIGIN }));
afterEach(() => vi.unstubAllGlobals());

describe("creation", () => {
  test.each(["admin", "School", "", 7])("refuses the app id %s with INVALID_APP", (appId) => {
    expect(() => createSession(appId)).toThrow(expect.objectContaining({ code: "INVALID_APP", message: "应用身份无效" }));
  });
  test("starts anonymous in generation 0", () => {
    expect(createSession("school", { vault: null }).getSnapshot()).toEqual({
      phase: "anonymous",
      generation: 0,
      user: null,
      school: null,
      error: null,
    });
  });
});

describe("password sign-in", () => {
  test.each<[string, unknown, boolean]>([
    ["account of spaces only", { account: "   ", password: "pw" }, false],
    ["empty password", { account: "a", password: "" }, false],
    ["password of 129 characters", { account: "a", password: "p".repeat(129) }, false],
    ["password of 128 characters", { account: "a", password: "p".repeat(128) }, true],
    ["account of 254 characters", { account: "a".repeat(254), password: "pw" }, true],
    ["account of 255 characters", { account: "a".repeat(255), password: "pw" }, false],
    ["account that is not text", { account: 5, password: "pw" }, false],
  ])("%s", async (_label, credentials, accepted) => {
    const { session, service } = setup();
    const result = session.login(credentials as never);
    if (accepted) {
      await result;
      expect(session.getSnapshot().phase).toBe("authenticated");
    } else {
      expect(await failure(result)).toMatchObject({ message: "请输入有效的账号和密码", kind: "validation" });
      expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", error: { message: "请输入有效的账号和密码" } });
      expect(service.requests).toHaveLength(0);
    }
  });

  test("signs in, confirms with /api/auth/me and stores the confirmed ids", async () => {
    const store = scriptedVault();
    const { session, service, snapshots } = setup({}, store.vault);
    await session.login({ account: "  wang  ", password: "secret" });
    expect(JSON.parse(String(service.requests[0]?.body))).toEqual({ account: "wang", password: "secret" });
    expect(bearerOf(service, "/api/auth/me")).toEqual(["Bearer tok-1"]);
    expect(store.ops()).toEqual(["delete", "put"]);
    expect(store.calls[1]?.record).toEqual({ token: "tok-1", user_id: "u1", school_id: "s1" });
    expect(snapshots.map((s) => s.phase)).toEqual(["signing-in", "authenticated"]);
    const snapshot = session.getSnapshot();
    expect(snapshot).toMatchObject({ generation: 1, error: null });
    expect(snapshot.user).toEqual({ id: "u1", name: "王老师", role: "admin", school_id: "s1", username: "wang" });
    expect(snapshot.school).toEqual(SCHOOL);
    expect(Object.isFrozen(snapshot) && Object.isFrozen(snapshot.user)).toBe(true);
  });

  test.each<[string, ScriptedAnswer, ScriptedAnswer | undefined, Record<string, unknown>]>([
    ["token missing", ok(identity()), undefined, { code: "INVALID_RESPONSE" }],
    ["token with a plus sign", ok({ token: "a+b", ...identity() }), undefined, { code: "INVALID_RESPONSE" }],
    ["edition of another app", ok({ token: "t", ...identity({ app_id: "teacher" }) }), undefined, { code: "APP_TOKEN_MISMATCH" }],
    ["teacher role", ok({ token: "t", ...identity({ user: { role: "teacher" } }) }), undefined, { code: "ROLE_MISMATCH", kind: "role" }],
    ["disabled user", ok({ token: "t", ...identity({ user: { disabled: true } }) }), undefined, { kind: "authentication", message: "账号当前不可用，请联系学校管理员" }],
    ["pending user", ok({ token: "t", ...identity({ user: { status: "pending" } }) }), undefined, { kind: "authentication" }],
    ["school of another id", ok({ token: "t", ...identity({ school: { id: "s2" } }) }), undefined, { code: "INVALID_RESPONSE" }],
    ["user name not text", ok({ token: "t", ...identity({ user: { name: 3 } }) }), undefined, { code: "INVALID_RESPONSE" }],
    ["/me names another user", ok({ token: "t", ...identity() }), ok(identity({ user: { id: "u2" } })), { code: "INVALID_RESPONSE" }],
    ["/me without school", ok({ token: "t", ...identity() }), ok({ app_id: "school", user: USER }), { code: "INVALID_RESPONSE" }],
    ["wrong password", refusal(401, "INVALID_CREDENTIALS"), undefined, { code: "INVALID_CREDENTIALS", kind: "validation" }],
  ])("%s fails and ends anonymous with the error", async (_label, loginAnswer, meAnswer, expected) => {
    const routes: Record<string, ScriptedAnswer> = { "POST /api/auth/login": loginAnswer };
    if (meAnswer) routes["GET /api/auth/me"] = meAnswer;
    const { session, service } = setup(routes);
    const error = await failure(session.login({ account: "wang", password: "pw" }));
    expect(error).toMatchObject(expected);
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", user: null, error: { code: error.code } });
    const token = loginAnswer.body && (loginAnswer.body as { data?: { token?: unknown } }).data?.token;
    await settle();
    // A token that was obtained is revoked; none is revoked when none came.
    expect(bearerOf(service, "/api/auth/logout")).toEqual(typeof token === "string" && /^[\w.-]+$/.test(token) ? [`Bearer ${token}`] : []);
  });

  test("a second sign-in supersedes the first, which changes nothing", async () => {
    const first = gate();
    let calls = 0;
    const { session, snapshots } = setup({
      "POST /api/auth/login": (() => {
        calls += 1;
        return calls === 1 ? { hang: true } : ok({ token: "tok-2", ...identity() });
      }) as never,
    });
    void first;
    const one = failure(session.login({ account: "a", password: "1" }));
    await settle();
    const two = session.login({ account: "b", password: "2" });
    expect(await one).toMatchObject({ code: "SESSION_SUPERSEDED" });
    await two;
    expect(snapshots.map((s) => [s.phase, s.generation])).toEqual([
      ["signing-in", 1],
      ["signing-in", 2],
      ["authenticated", 2],
    ]);
  });

  test("a failed clear of the stored record stops the sign-in before it is sent", async () => {
    const store = scriptedVault();
    store.answer("delete", () => Promise.reject({ code: "locked" }));
    const { session, service } = setup({}, store.vault);
    expect(await failure(session.login({ account: "a", password: "b" }))).toMatchObject({
      code: "VAULT_CLEAR_REQUIRED",
      kind: "configuration",
    });
    expect(service.requests).toHaveLength(0);
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", error: { code: "VAULT_CLEAR_REQUIRED" } });
  });

  test.each<[string, boolean, string]>([
    ["save fails, cleanup works", true, "VAULT_SAVE_FAILED"],
    ["save and cleanup fail", false, "VAULT_SAVE_CLEANUP_FAILED"],
  ])("%s: signed in with a warning", async (_label, cleanupWorks, code) => {
    const store = scriptedVault();
    store.answer("put", () => Promise.reject({ code: "write_failed" }));
    store.answer("delete", () => Promise.resolve({ ok: true }));
    store.answer("delete", () => (cleanupWorks ? Promise.resolve({ ok: true }) : Promise.reject("write_failed")));
    const { session } = setup({}, store.vault);
    await session.login({ account: "a", password: "b" });
    expect(store.ops()).toEqual(["delete", "put", "delete"]);
    expect(session.getSnapshot()).toMatchObject({ phase: "authenticated", error: { code } });
  });

  test("a store that turns out to have no place for the record keeps the token in memory, without a warning", async () => {
    const store = scriptedVault();
    store.answer("put", () => Promise.reject({ code: "unsupported" }));
    const { session } = setup({}, store.vault);
    await session.login({ account: "a", password: "b" });
    expect(store.ops()).toEqual(["delete", "put"]);
    expect(session.getSnapshot()).toMatchObject({ phase: "authenticated", error: null });
  });
});

describe("sign-out", () => {
  async function signedIn(store = scriptedVault(), routes = {}) {
    const context = setup(routes, store.vault);
    await context.session.login({ account: "a", password: "b" });
    return { ...context, store };
  }

  test("deletes the record, revokes the token and ends anonymous", async () => {
    const { session, service, store } = await signedIn();
    await session.logout();
    expect(store.ops()).toEqual(["delete", "put", "delete"]);
    expect(bearerOf(service, "/api/auth/logout")).toEqual(["Bearer tok-1"]);
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", generation: 2, error: null, user: null });
  });

  test("a sign-out while a sign-in's save is queued still deletes the record after the save", async () => {
    const store = scriptedVault();
    const save = gate();
    store.answer("put", () => save.promise);
    const { session } = setup({}, store.vault);
    const signingIn = failure(session.login({ account: "a", password: "b" }));
    for (let round = 0; round < 50 && !store.ops().includes("put"); round += 1) await settle();
    expect(store.ops()).toEqual(["delete", "put"]);
    const signingOut = session.logout();
    await settle();
    save.open();
    await signingOut;
    expect(await signingIn).toMatchObject({ code: "SESSION_SUPERSEDED" });
    expect(store.log).toEqual(["delete:start", "delete:end", "put:start", "put:end", "delete:start", "delete:end"]);
    expect(session.getSnapshot().phase).toBe("anonymous");
  });

  test.each<[string, boolean, ScriptedAnswer, Record<string, unknown>, Record<string, unknown>]>([
    ["revocation fails", true, { fail: true }, { code: "NETWORK_ERROR" }, { code: "SIGN_OUT_REVOKE_FAILED", kind: "network" }],
    [
      "revocation and clearing fail",
      false,
      refusal(500),
      { code: "SIGN_OUT_INCOMPLETE", kind: "server", status: 500 },
      { code: "SIGN_OUT_INCOMPLETE", message: "已在此设备退出；本机凭据未能清除，服务端撤销也未完成", status: 500 },
    ],
    ["only clearing fails", false, ok(null), { code: "VAULT_CLEAR_FAILED" }, { code: "VAULT_CLEAR_FAILED" }],
  ])("%s: signed out locally, the error tells what is left", async (_label, clearWorks, revokeAnswer, thrown, shown) => {
    const store = scriptedVault();
    const { session } = await signedIn(store, { "POST /api/auth/logout": revokeAnswer });
    if (!clearWorks) store.answer("delete", () => Promise.reject({ code: "write_failed" }));
    expect(await failure(session.logout())).toMatchObject(thrown);
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", user: null, error: shown });
  });

  test.each<[string, boolean, boolean]>([
    ["the revocation fails", true, false],
    ["the clearing fails", false, true],
    ["both fail", true, true],
  ])("a sign-out where %s after a new sign-in leaves the new session alone", async (_label, revokeFails, clearFails) => {
    const store = scriptedVault();
    const revocation = gate();
    const { session, service } = await signedIn(store, {
      "POST /api/auth/logout": { fail: revokeFails, gate: revocation.promise },
    });
    if (clearFails) store.answer("delete", () => Promise.reject({ code: "write_failed" }));
    const signingOut = session.logout();
    for (let round = 0; round < 50 && bearerOf(service, "/api/auth/logout").length === 0; round += 1) await settle();
    service.route("POST /api/auth/login", ok({ token: "tok-2", ...identity() }));
    await session.login({ account: "a", password: "b" });
    const signedInAgain = session.getSnapshot();
    revocation.open();
    await signingOut;
    expect(session.getSnapshot()).toBe(signedInAgain);
    expect(signedInAgain).toMatchObject({ phase: "authenticated", error: null });
  });

  test("after sign-out, restore does nothing", async () => {
    const store = scriptedVault();
    const { session } = setup({}, store.vault);
    await session.logout();
    await session.restore();
    expect(store.ops()).toEqual(["delete"]);
    expect(session.getSnapshot().phase).toBe("anonymous");
  });
});

describe("restore", () => {
  const record = { token: "tok-9", user_id: "u1", school_id: "s1", saved_at: 1 };
  test.each<[string, () => Promise<unknown>, Record<string, unknown>, string[], boolean]>([
    ["absent", () => Promise.reject({ code: "absent" }), { error: null }, ["get"], false],
    ["unsupported", () => Promise.reject("unsupported"), { error: null }, ["get"], false],
    ["nothing stored", () => Promise.resolve(null), { error: null }, ["get"], false],
    ["corrupt", () => Promise.reject({ code: "corrupt" }), { error: { code: "VAULT_RECORD_CORRUPT" } }, ["get", "delete"], true],
    ["locked", () => Promise.reject({ code: "locked" }), { error: { code: "VAULT_LOCKED" }, restorable: true }, ["get"], true],
    ["denied", () => Promise.reject({ code: "denied" }), { error: { code: "VAULT_READ_FAILED" }, restorable: true }, ["get"], true],
    ["unrecognised failure", () => Promise.reject(new Error("x")), { error: { code: "VAULT_READ_FAILED" }, restorable: true }, ["get"], true],
    [
      "user id of 129 characters",
      () => Promise.resolve({ ...record, user_id: "a".repeat(129) }),
      { error: { code: "VAULT_RECORD_INVALID", message: "已保存的登录无法读取，请重新登录" } },
      ["get", "delete"],
      true,
    ],
    ["token of the wrong shape", () => Promise.resolve({ ...record, token: "a b" }), { error: { code: "VAULT_RECORD_INVALID" } }, ["get", "delete"], true],
    ["school id with a lone surrogate", () => Promise.resolve({ ...record, school_id: "\ud800" }), { error: { code: "VAULT_RECORD_INVALID" } }, ["get", "delete"], true],
  ])("vault read %s", async (_label, answer, expected, ops, rejects) => {
    const store = scriptedVault();
    store.answer("get", answer);
    const { session, service } = setup({}, store.vault);
    const result = session.restore();
    if (rejects) await failure(result);
    else await result;
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", ...expected });
    if (!("restorable" in expected)) expect(session.getSnapshot()).not.toHaveProperty("restorable");
    expect(store.ops()).toEqual(ops);
    expect(service.requests).toHaveLength(0);
  });

  test("an id of 128 Chinese characters is measured in scalar values and restores", async () => {
    const id = "校".repeat(128);
    const store = scriptedVault();
    store.answer("get", () => Promise.resolve({ ...record, school_id: id }));
    const { session } = setup({ "GET /api/auth/me": ok(identity({ user: { school_id: id }, school: { id } })) }, store.vault);
    await session.restore();
    expect(session.getSnapshot()).toMatchObject({ phase: "authenticated", generation: 1, school: { id } });
  });

  test("an id of 128 characters outside the basic plane restores", async () => {
    const id = "😀".repeat(128);
    const store = scriptedVault();
    store.answer("get", () => Promise.resolve({ ...record, user_id: id }));
    const { session } = setup({ "GET /api/auth/me": ok(identity({ user: { id } })) }, store.vault);
    await session.restore();
    expect(session.getSnapshot().phase).toBe("authenticated");
  });

  test("a locked read is restorable and a retry restores", async () => {
    const store = scriptedVault();
    store.answer("get", () => Promise.reject({ code: "locked" }));
    store.answer("get", () => Promise.resolve(record));
    const { session, service, snapshots } = setup({}, store.vault);
    await failure(session.restore());
    expect(session.getSnapshot()).toMatchObject({ restorable: true });
    await session.restore();
    expect(bearerOf(service, "/api/auth/me")).toEqual(["Bearer tok-9"]);
    expect(snapshots.map((s) => s.phase)).toEqual(["restoring", "anonymous", "restoring", "authenticated"]);
  });

  test.each<[string, ScriptedAnswer, Record<string, unknown>, boolean, string[]]>([
    ["another school", ok(identity({ user: { school_id: "s2" }, school: { id: "s2" } })), { code: "IDENTITY_MISMATCH" }, false, ["Bearer tok-9"]],
    ["token no longer valid", refusal(401, "TOKEN_EXPIRED"), { code: "TOKEN_EXPIRED" }, false, []],
    ["service down", refusal(503), { code: "HTTP_503" }, true, []],
    ["connection failed", { fail: true }, { code: "NETWORK_ERROR" }, true, []],
  ])("confirmation fails with %s", async (_label, meAnswer, expected, restorable, revoked) => {
    const store = scriptedVault();
    store.answer("get", () => Promise.resolve(record));
    const { session, service } = setup({ "GET /api/auth/me": meAnswer }, store.vault);
    expect(await failure(session.restore())).toMatchObject(expected);
    await settle();
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", error: expected });
    expect(session.getSnapshot().restorable === true).toBe(restorable);
    expect(store.ops()).toEqual(restorable ? ["get"] : ["get", "delete"]);
    expect(bearerOf(service, "/api/auth/logout")).toEqual(revoked);
  });

  test("without a vault restore does nothing", async () => {
    const { session, snapshots } = setup({}, null);
    await session.restore();
    expect(snapshots).toHaveLength(0);
  });
});

describe("revalidation and authorised requests", () => {
  async function signedIn(vault: VaultOperations | null, routes: Record<string, ScriptedAnswer> = {}) {
    const context = setup(routes, vault);
    await context.session.login({ account: "a", password: "b" });
    return context;
  }

  test.each<[string, boolean, boolean]>([
    ["with a vault", true, true],
    ["without a vault", false, false],
  ])("a network failure of revalidation %s", async (_label, withVault, restorable) => {
    const { session, service } = await signedIn(withVault ? scriptedVault().vault : null);
    service.route("GET /api/auth/me", { fail: true });
    expect(await failure(session.revalidate())).toMatchObject({ code: "NETWORK_ERROR" });
    expect(session.getSnapshot()).toMatchObject({ phase: "anonymous", error: { code: "NETWORK_ERROR" } });
    expect(session.getSnapshot().restorable === true).toBe(restorable);
  });

  test.each<[string, ScriptedAnswer, string]>([
    ["a network failure keeps the sign-in", { fail: true }, "authenticated"],
    ["a service failure still ends it", refusal(503), "anonymous"],
    ["an expired token still ends it", refusal(401, "TOKEN_EXPIRED"), "anonymous"],
  ])("revalidation asked to keep the sign-in: %s", async (_label, meAnswer, phase) => {
    const { session, service } = await signedIn(scriptedVault().vault);
    const before = session.getSnapshot();
    service.route("GET /api/auth/me", meAnswer);
    await failure(session.revalidate({ keepOnNetworkFailure: true }));
    expect(session.getSnapshot().phase).toBe(phase);
    if (phase === "authenticated") expect(session.getSnapshot()).toBe(before);
  });

  test("revalidation refreshes the user in place", async () => {
    const { session, service } = await signedIn(null);
    service.route("GET /api/auth/me", ok(identity({ user: { name: "新名字" } })));
    const before = session.getSnapshot();
    await session.revalidate();
    expect(session.getSnapshot()).toMatchObject({ phase: "authenticated", generation: before.generation, user: { name: "新名字" } });
  });

  test("revalidation without a sign-in is LOGIN_REQUIRED", async () => {
    const { session } = setup();
    expect(await failure(session.revalidate())).toMatchObject({ code: "LOGIN_REQUIRED" });
  });

  test.each(["/api/auth/me", "/API/AUTH?x=1", "/api/Auth", "/api/auth/"])("request of %s is refused", async (path) => {
    const { session, service } = await signedIn(null);
    const sent = service.requests.length;
    expect(await failure(session.request(path))).toMatchObject({ message: "请通过登录入口管理当前身份" });
    expect(await failure(session.stream(path))).toMatchObject({ kind: "validation" });
    expect(service.requests).toHaveLength(sent);
  });

  test("a request path that only starts like the auth prefix passes", async () => {
    const { session } = await signedIn(null, { "GET /api/authors": ok(["x"]) });
    await expect(session.request("/api/authors")).resolves.toEqual(["x"]);
  });

  test.each<[string, ScriptedAnswer, boolean]>([
    ["401", refusal(401), true],
    ["role mismatch", refusal(403, "ROLE_MISMATCH"), true],
    ["disabled account", refusal(403, "ACCOUNT_DISABLED"), true],
    ["403", refusal(403), false],
    ["500", refusal(500), false],
  ])("a %s answer to a request ends the session: %s", async (_label, answer, ends) => {
    const store = scriptedVault();
    const { session } = await signedIn(store.vault, { "GET /api/x": answer });
    await failure(session.request("/api/x"));
    await settle();
    expect(session.getSnapshot().phase).toBe(ends ? "anonymous" : "authenticated");
    expect(store.ops()).toEqual(ends ? ["delete", "put", "delete"] : ["delete", "put"]);
  });

  test("requests before a sign-in are refused", async () => {
    const { session } = setup();
    expect(await failure(session.request("/api/x"))).toMatchObject({ code: "LOGIN_REQUIRED" });
    expect(await failure(session.readImage("/uploads/a.png"))).toMatchObject({ kind: "authentication" });
  });

  test("a sign-out aborts the requests of the old generation", async () => {
    const { session } = await signedIn(null, { "GET /api/slow": { hang: true } });
    const pending = failure(session.request("/api/slow"));
    await settle();
    await session.logout();
    expect(await pending).toMatchObject({ code: "SESSION_SUPERSEDED" });
  });
});

export type { Session };
