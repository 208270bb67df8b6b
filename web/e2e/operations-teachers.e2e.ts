// The teachers sub-page in Chromium against the fake service: applications and their review,
// invitation batches (issued, pending while their outcome is unknown, refused, discarded,
// confirmed), revoking, direct creation and enabling or disabling, with the service's refusals.
import type { Page } from "@playwright/test";
import { expect, test, type Fake } from "./support/fixtures";
import { issueToken } from "./shell-app";
import {
  bodies,
  catalog,
  demoRecord,
  demoSchool,
  dropNextRequest,
  expectDialogKeyboard,
  openOperations,
  requests,
  signInKeptOffline,
  ui,
  writes,
} from "./operations-support";

const BATCHES = "/api/teacher-invitations/batches";
const open = (page: Page, fake: Fake) => openOperations(page, fake, "#/operations/teachers", "sch.teachers.list");

async function fillRow(page: Page, index: number, name: string, username: string) {
  await ui(page, `sch.teachers.inviteName.${index}`).fill(name);
  await ui(page, `sch.teachers.inviteUsername.${index}`).fill(username);
}

test("applications, invitations and teachers come from the demo school", async ({ page, fake }) => {
  await open(page, fake);
  await expect(page.getByRole("heading", { name: "待审批注册申请 (1)" })).toBeVisible();
  await expect(ui(page, "sch.teachers.pending.t-sun")).toContainText("孙老师 (sun.t)");
  await expect(ui(page, "sch.teachers.pending.p-liu")).toHaveCount(0);
  await expect(ui(page, "sch.teachers.invitation.inv-1")).toContainText("qian.t · 待消费");
  await expect(ui(page, "sch.teachers.revokeInvite.inv-1")).toBeVisible();
  await expect(ui(page, "sch.teachers.invitation.inv-2")).toContainText("已使用");
  await expect(ui(page, "sch.teachers.revokeInvite.inv-2")).toHaveCount(0);
  await expect(page.getByRole("heading", { name: "在职与已停用教师 (4)" })).toBeVisible();
  await expect(ui(page, "sch.teachers.teacher.t-li")).toContainText("li.t · 语文、历史");
  await expect(ui(page, "sch.teachers.teacher.t-zhao").locator(".vq-badge--warning")).toHaveText("已停用");
  await expect(ui(page, "sch.teachers.toggleStatus.t-zhao")).toHaveText("启用");
  // The fake answers whatever the query; the request itself is pinned.
  expect(fake.apiLog().filter((line) => line.startsWith("GET /api/teacher-invitations"))).toEqual([
    "GET /api/teacher-invitations?limit=100",
  ]);
});

test("only the first 20 of 25 invitations are listed", async ({ page, fake }) => {
  const invitations = Array.from({ length: 25 }, (_, index) => ({ id: `inv-x${index}`, name: `老师${index}`, username: `x${index}`, state: "expired", revision: 1 }));
  fake.override({ path: "/api/teacher-invitations", method: "GET", data: invitations });
  await open(page, fake);
  await expect(page.getByRole("heading", { name: "教师邀请 (25)" })).toBeVisible();
  await expect(ui(page, "sch.teachers.invitationList").locator("li")).toHaveCount(20);
});

test.describe("review", () => {
  test("a rejection needs two characters; it and an approval send their bodies", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.teachers.reject.t-sun").click();
    const sheet = ui(page, "sch.teachers.reviewSheet");
    await expect(sheet.getByRole("heading", { name: "拒绝：孙老师" })).toBeVisible();
    await ui(page, "sch.teachers.reviewReason").fill(" 否 ");
    await ui(page, "sch.teachers.reviewConfirm").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText("拒绝原因至少 2 个字");
    expect(writes(fake)).toEqual([]);
    await ui(page, "sch.teachers.reviewReason").fill(" 资料不全 ");
    await ui(page, "sch.teachers.reviewConfirm").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已拒绝注册申请");
    await expect(sheet).toHaveCount(0);
    expect(bodies(fake, "POST", "/api/org/users/t-sun/status")).toEqual([{ status: "disabled", expected_status: "pending", reason: "资料不全" }]);
  });

  test("an approval with an empty reason is sent without one", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.teachers.approve.t-sun").click();
    await expect(ui(page, "sch.teachers.reviewSheet").getByRole("heading", { name: "批准：孙老师" })).toBeVisible();
    await ui(page, "sch.teachers.reviewConfirm").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已批准注册申请");
    expect(bodies(fake, "POST", "/api/org/users/t-sun/status")).toEqual([{ status: "active", expected_status: "pending" }]);
    await expect(page.getByRole("heading", { name: "待审批注册申请 (0)" })).toBeVisible();
  });

  test("keyboard: the review sheet keeps focus, closes on Escape and gives focus back", async ({ page, fake }) => {
    await open(page, fake);
    const opener = ui(page, "sch.teachers.approve.t-sun");
    await opener.click();
    await expectDialogKeyboard(page, ui(page, "sch.teachers.reviewSheet"), opener);
  });

  test("a review of a status that changed meanwhile is refused and the sheet stays", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.teachers.approve.t-sun").click();
    demoRecord(demoSchool(fake).users, "t-sun").status = "active";
    await ui(page, "sch.teachers.reviewConfirm").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText(catalog("common.error.validation"));
    await expect(ui(page, "sch.teachers.reviewSheet")).toBeVisible();
  });
});

test.describe("invitations", () => {
  test("rows are trimmed and lower-cased, empty rows dropped, incomplete rows refused; codes are shown once", async ({ page, fake }) => {
    await open(page, fake);
    await fillRow(page, 0, "周老师", "");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText("每一行邀请都需要填写姓名和登录名");
    expect(writes(fake)).toEqual([]);

    await fillRow(page, 0, "", "");
    for (let index = 1; index <= 3; index += 1) await ui(page, "sch.teachers.addInviteRow").click();
    await fillRow(page, 3, " 周老师 ", " Zhou.T ");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已签发 1 份教师邀请");
    const [sent] = bodies(fake, "POST", BATCHES) as Array<{ request_id: string; entries: unknown }>;
    expect(sent?.entries).toEqual([{ name: "周老师", username: "zhou.t" }]);
    expect(sent?.request_id).toMatch(/^tinv_[0-9a-f]{32}$/);

    const receipt = ui(page, "sch.teachers.inviteReceipt");
    await expect(receipt.locator('[data-ui-id^="sch.teachers.inviteCode."]')).toHaveText(/^[0-9A-F]{10}$/);
    // The shell knows the codes are on show: the sign-in outlives a check that cannot reach the service.
    expect(await signInKeptOffline(page)).toBe(true);
    await expect(ui(page, "sch.teachers.inviteRow.1")).toHaveCount(0);
    await expect(ui(page, "sch.teachers.inviteName.0")).toHaveValue("");
    await ui(page, "sch.teachers.clearInviteReceipt").click();
    await expect(receipt).toHaveCount(0);
    expect(await signInKeptOffline(page)).toBe(false);
  });

  test("a batch whose outcome is unknown stays pending and is sent again as it was", async ({ page, fake }) => {
    await open(page, fake);
    const dropped = await dropNextRequest(page, "POST", BATCHES);
    await fillRow(page, 0, "吴老师", "wu.t");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText(catalog("common.error.network"));
    await expect(ui(page, "sch.teachers.pendingBatch")).toBeVisible();
    await expect(ui(page, "sch.teachers.checkBatch")).toBeVisible();

    await fillRow(page, 0, "吴老师（改）", "wu.changed");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已签发 1 份教师邀请");
    const [again] = bodies(fake, "POST", BATCHES);
    expect(again).toEqual(JSON.parse(dropped() ?? ""));
    expect(again).toMatchObject({ entries: [{ name: "吴老师", username: "wu.t" }] });
    await expect(ui(page, "sch.teachers.pendingBatch")).toHaveCount(0);
    await expect(ui(page, "sch.teachers.inviteReceipt")).toContainText("wu.t");
  });

  test("a pending batch is checked: still pending, then confirmed without codes", async ({ page, fake }) => {
    await open(page, fake);
    const dropped = await dropNextRequest(page, "POST", BATCHES);
    await fillRow(page, 0, "郑老师", "zheng.t");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.checkBatch")).toBeVisible();
    await ui(page, "sch.teachers.checkBatch").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText("这批邀请仍在处理中，请稍后再查询");

    // The service carries out the batch after all (another tab, a retried proxy).
    const { token } = await issueToken(fake);
    await fetch(`${fake.origin}${BATCHES}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Quillbrook-App-Id": "school", Authorization: `Bearer ${token}` },
      body: dropped(),
    });
    await ui(page, "sch.teachers.checkBatch").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("这批邀请已确认签发");
    const receipt = ui(page, "sch.teachers.inviteReceipt");
    await expect(receipt).toContainText("zheng.t");
    await expect(receipt).toContainText("待消费");
    await expect(receipt.locator('[data-ui-id^="sch.teachers.inviteCode."]')).toHaveCount(0);
    await expect(ui(page, "sch.teachers.checkBatch")).toHaveCount(0);
    expect(await signInKeptOffline(page)).toBe(false);
  });

  test("a status check never shows codes, even when its reply carries them", async ({ page, fake }) => {
    await open(page, fake);
    const dropped = await dropNextRequest(page, "POST", BATCHES);
    await fillRow(page, 0, "郑老师", "zheng.t");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.checkBatch")).toBeVisible();
    const { request_id: requestId } = JSON.parse(dropped() ?? "") as { request_id: string };
    const code = "C0DE5EC2E7";
    fake.override({
      path: `${BATCHES}/${requestId}`,
      method: "GET",
      data: {
        status: "completed",
        request_id: requestId,
        count: 1,
        replayed: false,
        invitations: [{ id: "inv-z", name: "郑老师", username: "zheng.t", state: "pending", revision: 1 }],
        secrets: [{ invitation_id: "inv-z", invitation_code: code }],
      },
    });
    await ui(page, "sch.teachers.checkBatch").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("这批邀请已确认签发");
    const receipt = ui(page, "sch.teachers.inviteReceipt");
    await expect(receipt).toContainText("zheng.t");
    await expect(receipt.locator('[data-ui-id^="sch.teachers.inviteCode."]')).toHaveCount(0);
    expect(await page.content()).not.toContain(code);
    expect(await signInKeptOffline(page)).toBe(false);
  });

  test("a refused batch is cleared, so its mended rows go out as a new batch", async ({ page, fake }) => {
    await open(page, fake);
    await fillRow(page, 0, "李老师", "li.t");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText(catalog("common.error.validation"));
    await expect(ui(page, "sch.teachers.pendingBatch")).toHaveCount(0);
    await expect(ui(page, "sch.teachers.inviteUsername.0")).toHaveValue("li.t");

    await ui(page, "sch.teachers.inviteUsername.0").fill("li.new");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已签发 1 份教师邀请");
    const [refused, accepted] = bodies(fake, "POST", BATCHES) as Array<{ request_id: string; entries: unknown }>;
    expect(accepted?.request_id).not.toBe(refused?.request_id);
    expect(accepted?.entries).toEqual([{ name: "李老师", username: "li.new" }]);
  });

  test("a pending batch can be discarded; the next submit is a new batch of the rows", async ({ page, fake }) => {
    await open(page, fake);
    const dropped = await dropNextRequest(page, "POST", BATCHES);
    await fillRow(page, 0, "冯老师", "feng.new");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.discardBatch")).toBeVisible();
    await ui(page, "sch.teachers.discardBatch").click();
    await expect(ui(page, "sch.teachers.pendingBatch")).toHaveCount(0);
    await fillRow(page, 0, "冯老师", "feng.other");
    await ui(page, "sch.teachers.issueInvites").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已签发 1 份教师邀请");
    const lost = JSON.parse(dropped() ?? "") as { request_id: string };
    const [fresh] = bodies(fake, "POST", BATCHES) as Array<{ request_id: string; entries: unknown }>;
    expect(fresh?.request_id).not.toBe(lost.request_id);
    expect(fresh?.entries).toEqual([{ name: "冯老师", username: "feng.other" }]);
  });

  test("revoking sends the revision read; a stale one is refused", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.teachers.revokeInvite.inv-1").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("教师邀请已撤销");
    expect(bodies(fake, "POST", "/api/teacher-invitations/inv-1/revoke")).toEqual([{ expected_revision: 1 }]);
    await expect(ui(page, "sch.teachers.invitation.inv-1")).toContainText("已撤销");

    demoSchool(fake).invitations.unshift({ id: "inv-9", name: "蒋老师", username: "jiang.t", state: "pending", revision: 1 });
    await ui(page, "sch.operations.tab.students").click();
    await ui(page, "sch.operations.tab.teachers").click();
    await expect(ui(page, "sch.teachers.revokeInvite.inv-9")).toBeVisible();
    demoRecord(demoSchool(fake).invitations, "inv-9").revision = 2;
    await ui(page, "sch.teachers.revokeInvite.inv-9").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText(catalog("common.error.validation"));
  });
});

test.describe("accounts", () => {
  test("a teacher is created with trimmed names and the password as typed; a short password or a taken name is not", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.teachers.createName").fill("何老师");
    await ui(page, "sch.teachers.createUsername").fill("he.new");
    await ui(page, "sch.teachers.createPassword").fill("12345");
    await ui(page, "sch.teachers.createSubmit").click();
    expect(writes(fake)).toEqual([]);

    await ui(page, "sch.teachers.createUsername").fill(" wang.t ");
    await ui(page, "sch.teachers.createPassword").fill(" pass 6");
    await ui(page, "sch.teachers.createSubmit").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText(catalog("common.error.validation"));
    await expect(ui(page, "sch.teachers.createName")).toHaveValue("何老师");

    await ui(page, "sch.teachers.createName").fill(" 何老师 ");
    await ui(page, "sch.teachers.createUsername").fill(" he.new ");
    await ui(page, "sch.teachers.createPhone").fill("  ");
    await ui(page, "sch.teachers.createSubmit").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("教师账号已创建");
    expect(bodies(fake, "POST", "/api/org/users").at(-1)).toEqual({ name: "何老师", username: "he.new", password: " pass 6", role: "teacher" });
    await expect(ui(page, "sch.teachers.createName")).toHaveValue("");
    await expect(page.getByRole("heading", { name: "在职与已停用教师 (5)" })).toBeVisible();
  });

  test("disabling and enabling send the status read; a status changed meanwhile is refused", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.teachers.toggleStatus.t-wang").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("教师账号已停用");
    await ui(page, "sch.teachers.toggleStatus.t-zhao").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("教师账号已启用");
    expect(bodies(fake, "POST", "/api/org/users/t-wang/status")).toEqual([{ status: "disabled", expected_status: "active" }]);
    expect(bodies(fake, "POST", "/api/org/users/t-zhao/status")).toEqual([{ status: "active", expected_status: "disabled" }]);

    demoRecord(demoSchool(fake).users, "t-li").status = "disabled";
    await ui(page, "sch.teachers.toggleStatus.t-li").click();
    await expect(ui(page, "sch.teachers.error")).toHaveText(catalog("common.error.validation"));
  });

  test("a teacher who applied is reviewed instead of switched, and an unsent approval notice can be sent", async ({ page, fake }) => {
    const sun = demoRecord(demoSchool(fake).users, "t-sun");
    sun.status = "active";
    sun.registration_application = { ...(sun.registration_application as object), status: "approved", notification_sent: false };
    await open(page, fake);
    await ui(page, "sch.teachers.sendNotice.t-sun").click();
    await expect(ui(page, "sch.teachers.notice")).toHaveText("已重新发送审批通过通知");
    expect(bodies(fake, "POST", "/api/org/users/t-sun/approval-notice")).toEqual([{}]);
    await expect(ui(page, "sch.teachers.sendNotice.t-sun")).toHaveCount(0);

    await ui(page, "sch.teachers.toggleStatus.t-sun").click();
    await expect(ui(page, "sch.teachers.reviewSheet").getByRole("heading", { name: "拒绝：孙老师" })).toBeVisible();
    expect(requests(fake, "POST", "/api/org/users/t-sun/status")).toHaveLength(0);
  });

  test("hostile names are text", async ({ page, fake }) => {
    const hostile = '<img src=x onerror="window.__tchPwned=1">';
    demoRecord(demoSchool(fake).users, "t-li").name = hostile;
    await open(page, fake);
    await expect(ui(page, "sch.teachers.teacher.t-li")).toContainText(hostile);
    await expect(page.locator("img[src=x]")).toHaveCount(0);
  });
});
