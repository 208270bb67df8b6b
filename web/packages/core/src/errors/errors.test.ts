import { describe, expect, test } from "vitest";
import { errorFromResponse, errorRecord, errorText, RoleSessionError, supersededError } from ".";

describe("errorFromResponse", () => {
  const long = `A${"B".repeat(64)}`;
  test.each<[string, number, unknown, { kind: string; code: string; message?: string }]>([
    ["401 without a code", 401, { ok: false }, { kind: "authentication", code: "HTTP_401" }],
    ["401 with no body", 401, undefined, { kind: "authentication", code: "HTTP_401" }],
    ["lower-case body code", 400, { code: "bad_input" }, { kind: "validation", code: "HTTP_400" }],
    ["upper-case code of 65 characters", 400, { code: long }, { kind: "validation", code: "HTTP_400" }],
    ["upper-case code of 64 characters", 400, { code: long.slice(0, 64) }, { kind: "validation", code: long.slice(0, 64) }],
    ["409 without a special code", 409, {}, { kind: "validation", code: "HTTP_409", message: "请求未完成，请检查输入后重试" }],
    ["502", 502, null, { kind: "server", code: "HTTP_502" }],
    ["403", 403, { code: "NOPE" }, { kind: "forbidden", code: "NOPE", message: "当前账号没有执行此操作的权限" }],
    ["403 with ROLE_MISMATCH goes by the code", 403, { code: "ROLE_MISMATCH" }, { kind: "role", code: "ROLE_MISMATCH" }],
    ["429", 429, {}, { kind: "rate-limit", code: "HTTP_429" }],
    ["approval code", 409, { code: "APPROVAL_REQUIRED" }, { kind: "approval", code: "APPROVAL_REQUIRED" }],
    ["expired token on 400", 400, { code: "TOKEN_EXPIRED" }, { kind: "authentication", code: "TOKEN_EXPIRED" }],
    ["disabled account goes by its status", 403, { code: "ACCOUNT_DISABLED" }, { kind: "forbidden", code: "ACCOUNT_DISABLED" }],
    ["wrong credentials on 401", 401, { code: "INVALID_CREDENTIALS" }, { kind: "validation", code: "INVALID_CREDENTIALS", message: "账号或密码错误" }],
    ["SMS too frequent", 400, { code: "SMS_TOO_FREQUENT" }, { kind: "rate-limit", code: "SMS_TOO_FREQUENT" }],
    ["code inside an array body is not read", 400, [{ code: "ROLE_MISMATCH" }], { kind: "validation", code: "HTTP_400" }],
  ])("%s", (_label, status, body, expected) => {
    const error = errorFromResponse(status, body);
    expect(error).toBeInstanceOf(RoleSessionError);
    expect(error).toMatchObject({ ...expected, status, name: "RoleSessionError" });
  });
});

describe("errorRecord", () => {
  test("has no status member without a status, and is frozen", () => {
    const record = errorRecord(supersededError());
    expect(Object.keys(record)).toEqual(["kind", "code", "message"]);
    expect(Object.isFrozen(record)).toBe(true);
    expect(record).not.toHaveProperty("stack");
  });
  test("keeps a non-zero status", () => {
    expect(errorRecord(errorFromResponse(500, null))).toEqual({
      kind: "server",
      code: "HTTP_500",
      message: "服务暂时不可用，请稍后重试",
      status: 500,
    });
  });
});

describe("errorText", () => {
  test.each<[string, unknown, string]>([
    ["a thrown text", "boom", "common.error.generic"],
    ["null", null, "common.error.generic"],
    ["a foreign error", new TypeError("x"), "common.error.generic"],
    ["a cancelled error", supersededError(), "common.error.generic"],
    ["the network kind", { kind: "network", code: "X" }, "common.error.network"],
    ["the role kind", { kind: "role", code: "X" }, "common.error.forbidden"],
    ["the authentication kind", errorFromResponse(401, null), "common.error.auth"],
    ["the phone code", { kind: "validation", code: "INVALID_PHONE" }, "auth.smsPhoneHint"],
    ["the service's phone refusal", { kind: "validation", code: "PHONE_NOT_SUPPORTED" }, "auth.smsPhoneHint"],
    ["the consent code", { kind: "validation", code: "CONSENT_REQUIRED" }, "auth.consentRequired"],
    ["a hostile getter", Object.defineProperty({}, "code", { get: () => { throw new Error("no"); } }), "common.error.generic"],
  ])("%s", async (_label, thrown, key) => {
    const { translate } = await import("../i18n");
    expect(errorText(thrown, "en")).toBe(translate("en", key));
    expect(errorText(thrown, "zh")).toBe(translate("zh", key));
  });
});
