// The sign-in session in a plain browser: the page's own fetch against the fake service on the
// page's own origin, no host and so no vault.
import { DEMO_PASSWORD, expect, test } from "./support/fixtures";

test("a sign-in sends the client's headers and is confirmed with /api/auth/me", async ({ page, fake, harness }) => {
  await harness.open();
  expect(await page.evaluate(() => window.__qbHarness.insideHost)).toBe(false);
  const result = await page.evaluate((password) => window.__qbHarness.login("  admin ", password), DEMO_PASSWORD);
  expect(result).toEqual({ ok: true });
  await expect(page.locator("#snapshot")).toHaveAttribute("data-phase", "authenticated");
  const snapshot = await page.evaluate(() => window.__qbHarness.snapshot());
  expect(snapshot).toMatchObject({
    phase: "authenticated",
    error: null,
    user: { id: "u-admin", name: "林校长", role: "admin", school_id: "sch-qingxi" },
    school: { id: "sch-qingxi", school_timezone: "Asia/Shanghai" },
  });

  expect(fake.apiLog()).toEqual(["POST /api/auth/login", "GET /api/auth/me"]);
  const [login, me] = fake.log();
  expect(JSON.parse(login?.body ?? "")).toEqual({ account: "admin", password: DEMO_PASSWORD });
  expect(login?.headers).toMatchObject({
    "x-quillbrook-app-id": "school",
    "x-client-version": "2.1.1",
    accept: "application/json",
    "content-type": "application/json",
  });
  expect(login?.headers.authorization).toBeUndefined();
  const [token] = [...fake.service.state.tokens.keys()];
  expect(me?.headers.authorization).toBe(`Bearer ${token}`);
});

test("a reload in a plain browser starts signed out and asks nothing", async ({ page, fake, harness }) => {
  await harness.open();
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  await harness.reload();
  expect(await page.evaluate(() => window.__qbHarness.snapshot().phase)).toBe("anonymous");
  expect(fake.apiLog()).toEqual(["POST /api/auth/login", "GET /api/auth/me"]);
});

test("sign-out revokes the token at the service", async ({ page, fake, harness }) => {
  await harness.open();
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  expect(fake.service.state.tokens.size).toBe(1);
  expect(await page.evaluate(() => window.__qbHarness.logout())).toEqual({ ok: true });
  expect(fake.service.state.tokens.size).toBe(0);
  await expect(page.locator("#snapshot")).toHaveAttribute("data-phase", "anonymous");
  expect(await page.evaluate(() => window.__qbHarness.get("/api/org/users"))).toMatchObject({
    ok: false,
    error: { code: "LOGIN_REQUIRED" },
  });
});

test("the service clock from X-Server-Now corrects the page's clock", async ({ page, fake, harness }) => {
  await harness.open();
  fake.service.state.clockOffsetMs = 3_600_000;
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  const offset = await page.evaluate(() => window.__qbHarness.serverNow() - Date.now());
  expect(Math.abs(offset - 3_600_000)).toBeLessThan(5_000);
});

test("an event stream is read event by event", async ({ page, fake, harness }) => {
  await harness.open();
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  fake.override({
    path: "/api/events",
    chunks: [
      { data: "data: a\r\n" },
      { data: "data: b\n\n", delayMs: 50 },
      { data: ": comment\n\nevent: ping\n\n" },
      { data: "id: 9\ndata: 你好", delayMs: 50 },
    ],
  });
  expect(await page.evaluate(() => window.__qbHarness.stream("/api/events"))).toEqual({
    ok: true,
    value: [
      { event: "message", data: "a\nb" },
      { event: "message", data: "你好", id: "9" },
    ],
  });
  expect(fake.log().at(-1)?.headers.accept).toBe("text/event-stream");
});

test("images are checked by media type", async ({ page, fake, harness }) => {
  await harness.open();
  await page.evaluate((password) => window.__qbHarness.login("admin", password), DEMO_PASSWORD);
  const png = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex").toString("base64");
  fake.override(
    { path: "/uploads/ok.png", rawBase64: png, headers: { "Content-Type": "image/png" } },
    { path: "/uploads/gif.png", rawBase64: png, headers: { "Content-Type": "image/gif" } },
  );
  expect(await page.evaluate(() => window.__qbHarness.image("/uploads/ok.png"))).toEqual({
    ok: true,
    value: { type: "image/png", size: 16 },
  });
  expect(await page.evaluate(() => window.__qbHarness.image("/uploads/gif.png"))).toMatchObject({
    ok: false,
    error: { code: "INVALID_RESPONSE" },
  });
});
