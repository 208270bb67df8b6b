// Inside a (stubbed) desktop host: every request goes through the host's HTTP bridge after the
// identity check, and the sign-in is kept in the host's vault across page loads.
import { DEMO_PASSWORD, expect, test } from "./support/fixtures";

test("a sign-in is stored in the vault and restored at the next page load", async ({ page, fake, harness }) => {
  await harness.open({ host: {} });
  expect(await page.evaluate(() => window.__qbHarness.insideHost)).toBe(true);
  expect(await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD)).toEqual({ ok: true });
  const calls = await harness.hostCalls();
  // The page load's restore found nothing; the sign-in cleared, then saved.
  expect(calls.filter((cmd) => cmd.startsWith("plugin:vault|"))).toEqual([
    "plugin:vault|vault_status",
    "plugin:vault|vault_get",
    "plugin:vault|vault_delete",
    "plugin:vault|vault_put",
  ]);
  // Every request is preceded by the identity check.
  const requests = calls.filter((cmd) => cmd === "plugin:http|fetch").length;
  expect(requests).toBe(2);
  expect(calls.filter((cmd) => cmd === "plugin:app|identifier").length).toBeGreaterThanOrEqual(requests);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("__qbStubVault") ?? "null"));
  expect(stored).toMatchObject({ user_id: "u-admin", school_id: "sch-qingxi" });
  expect(fake.service.state.tokens.has(stored.token)).toBe(true);

  await harness.reload();
  expect(await page.evaluate(() => window.__qbHarness.snapshot())).toMatchObject({
    phase: "authenticated",
    user: { id: "u-admin" },
    error: null,
  });
  const restoreCall = fake.log().at(-1);
  expect(restoreCall?.path).toBe("/api/auth/me");
  expect(restoreCall?.headers.authorization).toBe(`Bearer ${stored.token}`);
});

test("after sign-out the vault is empty and the next page load starts signed out", async ({ page, fake, harness }) => {
  await harness.open({ host: {} });
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  expect(await page.evaluate(() => window.__qbHarness.logout())).toEqual({ ok: true });
  expect(await page.evaluate(() => localStorage.getItem("__qbStubVault"))).toBeNull();
  expect(fake.service.state.tokens.size).toBe(0);
  const before = fake.log().length;
  await harness.reload();
  expect(await page.evaluate(() => window.__qbHarness.snapshot().phase)).toBe("anonymous");
  expect(fake.log()).toHaveLength(before);
});

test("a host of another edition gets no vault and no request reaches the service", async ({ page, fake, harness }) => {
  await harness.open({ host: { identifier: "com.tovin.quillbrook.teacher" } });
  const result = await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  expect(result).toMatchObject({ ok: false, error: { code: "HOST_IDENTITY_MISMATCH" } });
  expect((await harness.hostCalls()).filter((cmd) => cmd.startsWith("plugin:vault|") || cmd.startsWith("plugin:http|"))).toEqual([]);
  expect(fake.log()).toHaveLength(0);
});

test("a locked vault leaves the sign-in restorable", async ({ page, harness }) => {
  await harness.open({ host: { vaultStatus: "locked", vaultGetError: "locked" } });
  expect(await page.evaluate(() => window.__qbHarness.snapshot())).toMatchObject({
    phase: "anonymous",
    error: { code: "VAULT_LOCKED" },
    restorable: true,
  });
});

test("a stored token that the service no longer knows ends the session and clears the vault", async ({ page, fake, harness }) => {
  await harness.open({ host: {} });
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  fake.service.state.tokens.clear();
  await harness.reload();
  const snapshot = await page.evaluate(() => window.__qbHarness.snapshot());
  expect(snapshot).toMatchObject({ phase: "anonymous", error: { kind: "authentication", code: "TOKEN_EXPIRED" } });
  expect(snapshot).not.toHaveProperty("restorable");
  await expect.poll(() => page.evaluate(() => localStorage.getItem("__qbStubVault"))).toBeNull();
});

test("a host that reports the vault unsupported keeps the sign-in in memory only", async ({ page, harness }) => {
  await harness.open({ host: { vaultStatus: "unsupported" } });
  expect(await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD)).toEqual({ ok: true });
  expect((await harness.hostCalls()).filter((cmd) => cmd.startsWith("plugin:vault|"))).toEqual(["plugin:vault|vault_status"]);
});

test("upload images are not in the bridge's scope inside the host", async ({ page, fake, harness }) => {
  await harness.open({ host: {} });
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  const before = fake.log().length;
  expect(await page.evaluate(() => window.__qbHarness.image("/uploads/a.png"))).toMatchObject({
    ok: false,
    error: { kind: "network", code: "NETWORK_ERROR" },
  });
  expect(fake.log()).toHaveLength(before);
});

test("an event stream arrives piece by piece through the bridge's body reads", async ({ page, fake, harness }) => {
  await harness.open({ host: {} });
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  fake.override({
    path: "/api/events",
    chunks: [{ data: "event: notice\ndata: 1\n\n" }, { data: "data: 2\n", delayMs: 30 }, { data: "\n", delayMs: 30 }],
  });
  expect(await page.evaluate(() => window.__qbHarness.stream("/api/events"))).toEqual({
    ok: true,
    value: [
      { event: "notice", data: "1" },
      { event: "message", data: "2" },
    ],
  });
  const calls = await harness.hostCalls();
  expect(calls.filter((cmd) => cmd === "plugin:http|fetch_read_body").length).toBeGreaterThanOrEqual(3);
});
