// Failed requests in the real browser end in the right error kind and code, never in partial
// data or a hang.
import type { FakeOverride } from "../../tests/fake-service/server.mjs";
import { DEMO_PASSWORD, expect, test } from "./support/fixtures";

const signInRoute = "/api/auth/login";
const cases: Array<[string, { account?: string; override?: FakeOverride }, { kind: string; code: string; status?: number }]> = [
  ["wrong password", { account: "admin-typo" }, { kind: "validation", code: "INVALID_CREDENTIALS", status: 401 }],
  ["a teacher in the school edition", { account: "teacher" }, { kind: "role", code: "ROLE_MISMATCH", status: 403 }],
  ["a disabled account", { account: "disabled" }, { kind: "authentication", code: "ACCOUNT_INACTIVE" }],
  ["a failing service", { override: { path: signInRoute, status: 500, raw: "<h1>oops</h1>" } }, { kind: "server", code: "HTTP_500", status: 500 }],
  ["too many attempts", { override: { path: signInRoute, status: 429, body: { ok: false } } }, { kind: "rate-limit", code: "HTTP_429" }],
  ["a success that is not JSON", { override: { path: signInRoute, raw: "{ok:" } }, { kind: "protocol", code: "INVALID_RESPONSE" }],
  ["a success without payload", { override: { path: signInRoute, body: { ok: true } } }, { kind: "protocol", code: "INVALID_RESPONSE" }],
  ["a token of the wrong shape", { override: { path: signInRoute, data: { token: "a b", app_id: "school", user: {}, school: {} } } }, { kind: "protocol", code: "INVALID_RESPONSE" }],
  ["extra nesting in the user", { override: { path: signInRoute, data: { token: "t", app_id: "school", user: { user: { id: "u" } }, school: {} } } }, { kind: "role", code: "ROLE_MISMATCH" }],
  ["a redirect", { override: { path: signInRoute, status: 302, headers: { Location: "/api/elsewhere" }, raw: "" } }, { kind: "protocol", code: "INVALID_RESPONSE" }],
  ["a dropped connection", { override: { path: signInRoute, destroy: true } }, { kind: "network", code: "NETWORK_ERROR" }],
];

for (const [label, setup, expected] of cases) {
  test(`sign-in with ${label}`, async ({ page, fake, harness }) => {
    await harness.open();
    if (setup.override) fake.override(setup.override);
    const result = await page.evaluate(
      ([account, password]) => window.__qbHarness.login(account, password),
      [setup.account ?? "admin", DEMO_PASSWORD] as const,
    );
    expect(result).toMatchObject({ ok: false, error: { name: "RoleSessionError", ...expected } });
    const snapshot = await page.evaluate(() => window.__qbHarness.snapshot());
    expect(snapshot).toMatchObject({ phase: "anonymous", user: null, school: null, error: { code: expected.code } });
    // A token that a failed sign-in obtained does not outlive it.
    await expect.poll(() => fake.service.state.tokens.size).toBe(0);
  });
}

test("a sign-in whose answer never comes times out after 15 s with the network kind", async ({ page, fake, harness }) => {
  await harness.open();
  fake.override({ path: signInRoute, hang: true });
  const started = Date.now();
  const result = await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  expect(result).toMatchObject({
    ok: false,
    error: { kind: "network", code: "REQUEST_TIMEOUT", message: "连接超时，请稍后重试" },
  });
  expect(Date.now() - started).toBeGreaterThanOrEqual(14_500);
  expect(result).toMatchObject({ error: { text: "Could not connect. Check your network connection and try again." } });
});

test("a request that the session's sign-in answers with 401 ends the session", async ({ page, fake, harness }) => {
  await harness.open();
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  fake.override({ path: "/api/org/users", status: 401, body: { ok: false, code: "TOKEN_EXPIRED" } });
  expect(await page.evaluate(() => window.__qbHarness.get("/api/org/users"))).toMatchObject({
    ok: false,
    error: { kind: "authentication", code: "TOKEN_EXPIRED", status: 401 },
  });
  await expect(page.locator("#snapshot")).toHaveAttribute("data-phase", "anonymous");
});

test("paths outside the API are refused before anything is sent", async ({ page, fake, harness }) => {
  await harness.open();
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  const before = fake.log().length;
  for (const path of ["/api/../__control/log", "/api/x?access_token=1", "/api/a%2Fb", "/api/auth/me"]) {
    expect(await page.evaluate((p) => window.__qbHarness.get(p), path)).toMatchObject({ ok: false });
  }
  expect(fake.log()).toHaveLength(before);
});
