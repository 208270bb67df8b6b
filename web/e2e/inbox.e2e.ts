// The messages screen in Chromium against the fake service: the inbox loads, one message and
// then all are marked read with the list read again, and hostile or malformed answers never
// reach the page as markup or as partial data.
import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import { openInHostSignedIn, text, ui } from "./shell-app";

const row = (page: Page, id: string) => page.locator(`[data-message-id="${id}"]`);

async function openMessages(page: Page, fake: Parameters<typeof openInHostSignedIn>[1]) {
  await openInHostSignedIn(page, fake, { hash: "#/messages" });
  await expect(ui(page, "sch.messages.list")).toBeVisible();
}

test("the inbox loads the signed-in user's messages with the unread count", async ({ page, fake }) => {
  await openMessages(page, fake);
  await expect(page.locator("[data-message-id]")).toHaveCount(4);
  await expect(ui(page, "sch.messages.unreadCount")).toHaveText("3 条未读消息");
  await expect(ui(page, "core.shell.bell")).toHaveAccessibleName("消息通知 3");
  await expect(row(page, "n-approval-1")).toContainText("七年级数学周练待审核发布");
  await expect(row(page, "n-approval-1")).toContainText("未读");
  await expect(row(page, "n-welcome-4")).toContainText("已读");
  await expect(row(page, "n-welcome-4").locator('[data-ui-id="sch.messages.markRead"]')).toHaveCount(0);
  expect(fake.apiLog()).toContain("GET /api/notifications?limit=200");
});

test("marking one message read writes its id, reads the list again and confirms", async ({ page, fake }) => {
  await openMessages(page, fake);
  fake.service.state.log.length = 0;
  await row(page, "n-agent-2").locator('[data-ui-id="sch.messages.markRead"]').click();
  await expect(ui(page, "sch.messages.notice")).toHaveText(text("zh", "common.readReceiptConfirmed"));
  await expect(row(page, "n-agent-2")).toContainText("已读");
  await expect(ui(page, "sch.messages.unreadCount")).toHaveText("2 条未读消息");
  await expect(ui(page, "core.shell.bell")).toHaveAccessibleName("消息通知 2");
  expect(fake.apiLog()).toEqual(["POST /api/notifications/read", "GET /api/notifications?limit=200"]);
  expect(JSON.parse(fake.log()[0]?.body ?? "")).toEqual({ ids: ["n-agent-2"] });
});

test("marking all read empties the count, hides the button and leaves the bell without a number", async ({ page, fake }, testInfo) => {
  await openMessages(page, fake);
  fake.service.state.log.length = 0;
  await ui(page, "sch.messages.markAllRead").click();
  await expect(ui(page, "sch.messages.notice")).toHaveText(text("zh", "common.readReceiptConfirmed"));
  await expect(ui(page, "sch.messages.unreadCount")).toHaveText("没有未读消息");
  await expect(ui(page, "sch.messages.markAllRead")).toHaveCount(0);
  await expect(ui(page, "sch.messages.markRead")).toHaveCount(0);
  await expect(ui(page, "core.shell.bell")).toHaveAccessibleName("消息通知");
  expect(JSON.parse(fake.log()[0]?.body ?? "")).toEqual({});
  await page.screenshot({ path: testInfo.outputPath("inbox-all-read.png") });
});

test("a mark-read that the follow-up list does not confirm gives no notice", async ({ page, fake }) => {
  await openMessages(page, fake);
  fake.override({ path: "/api/notifications/read", method: "POST", data: { receipts: [] }, times: 1 });
  await row(page, "n-import-3").locator('[data-ui-id="sch.messages.markRead"]').click();
  await expect(ui(page, "sch.messages.refresh")).toBeEnabled();
  await expect.poll(() => fake.apiLog().filter((line) => line.startsWith("GET /api/notifications")).length).toBe(2);
  await expect(row(page, "n-import-3")).toContainText("未读");
  await expect(ui(page, "sch.messages.notice")).toHaveText("");
});

test("script in a message is shown as text, never run", async ({ page, fake }) => {
  const hostile = '<img src=x onerror="window.__inboxPwned=1"><script>window.__inboxPwned=2</script>';
  fake.override({
    path: "/api/notifications",
    method: "GET",
    data: {
      items: [
        {
          id: "n-hostile",
          kind: "x",
          title: hostile,
          body: "<b>bold?</b>",
          created_at: "2026-12-30T08:00:00+08:00",
          read_at: null,
          user_id: "u-admin",
          school_id: "sch-qingxi",
          link: "javascript:alert(1)",
        },
      ],
      unread: 1,
    },
  });
  await openMessages(page, fake);
  await expect(row(page, "n-hostile")).toContainText(hostile);
  await expect(row(page, "n-hostile")).toContainText("<b>bold?</b>");
  await expect(row(page, "n-hostile").locator("img, script, b")).toHaveCount(0);
  expect(await page.evaluate(() => (window as { __inboxPwned?: number }).__inboxPwned)).toBeUndefined();
});

test.describe("a malformed answer shows the error and nothing of the answer", () => {
  const good = { kind: "x", title: "ok", created_at: "2026-12-30T08:00:00+08:00", read_at: null, user_id: "u-admin", school_id: "sch-qingxi" };
  const cases: Array<[string, unknown]> = [
    ["an item of another user", { items: [{ ...good, id: "a" }, { ...good, id: "b", user_id: "u-admin2" }], unread: 2 }],
    ["a title that is a record", { items: [{ ...good, id: "a", title: { html: "<b>x</b>" } }], unread: 1 }],
    ["a bell character in a title", { items: [{ ...good, id: "a", title: "ding\u0007" }], unread: 1 }],
    ["repeated ids", { items: [{ ...good, id: "a" }, { ...good, id: "a" }], unread: 2 }],
    ["an unread count as text", { items: [], unread: "3" }],
  ];
  for (const [label, data] of cases) {
    test(label, async ({ page, fake }) => {
      fake.override({ path: "/api/notifications", method: "GET", data, times: 1 });
      await openInHostSignedIn(page, fake, { hash: "#/messages" });
      await expect(ui(page, "sch.messages.retry")).toBeVisible();
      await expect(page.locator("[data-message-id]")).toHaveCount(0);
      await expect(ui(page, "core.shell.bell")).toHaveAccessibleName("消息通知");
      await ui(page, "sch.messages.retry").click();
      await expect(page.locator("[data-message-id]")).toHaveCount(4);
    });
  }
});

test("a failed load shows the error text with a retry and claims no count", async ({ page, fake }) => {
  fake.override({ path: "/api/notifications", method: "GET", status: 503, body: { ok: false, code: "UNAVAILABLE" }, times: 1 });
  await openInHostSignedIn(page, fake, { hash: "#/messages" });
  await expect(page.getByText(text("zh", "common.error.server"))).toBeVisible();
  await expect(ui(page, "sch.messages.unreadCount")).toHaveCount(0);
  await expect(page.getByText("没有未读消息")).toHaveCount(0);
  await ui(page, "sch.messages.retry").click();
  await expect(ui(page, "sch.messages.list")).toBeVisible();
});

const proxyFailures: Array<[string, { status: number; raw?: string; headers?: Record<string, string> }]> = [
  ["a 502 from a proxy", { status: 502, raw: "<html>Bad Gateway</html>" }],
  ["a 504 from a proxy", { status: 504, raw: "<html>Gateway Timeout</html>" }],
  ["a redirect", { status: 302, raw: "", headers: { Location: "/elsewhere" } }],
];

for (const [label, failure] of proxyFailures) {
  test(`after a refresh that fails with ${label} the kept list says so and cannot be marked until it is read again`, async ({ page, fake }) => {
    await openMessages(page, fake);
    fake.override({ path: "/api/notifications", method: "GET", times: 1, ...failure });
    await ui(page, "sch.messages.refresh").click();
    await expect(ui(page, "sch.messages.error")).toBeVisible();
    const reason = ui(page, "sch.messages.notRefreshed");
    await expect(reason).toBeVisible();
    const markOne = row(page, "n-agent-2").locator('[data-ui-id="sch.messages.markRead"]');
    for (const button of [markOne, ui(page, "sch.messages.markAllRead")]) {
      await expect(button).toBeDisabled();
      await expect(button).toHaveAccessibleDescription((await reason.textContent()) ?? "");
    }
    fake.service.state.log.length = 0;
    await ui(page, "sch.messages.refresh").click();
    await expect(ui(page, "sch.messages.error")).toHaveCount(0);
    await expect(markOne).toBeEnabled();
    await markOne.click();
    // The row may read "已读" before the request reaches the fake: wait for the request itself.
    await expect.poll(() => fake.apiLog()).toContain("POST /api/notifications/read");
    await expect(row(page, "n-agent-2")).toContainText("已读");
  });
}
