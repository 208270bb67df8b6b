// The overview in Chromium against the fake service: the figures and alerts of the demo school,
// the reads that may fail and the one that may not, and records that must never show.
import type { Page } from "@playwright/test";
import { expect, test, type Fake } from "./support/fixtures";
import { openInHostSignedIn, text, ui } from "./shell-app";

async function openOverview(page: Page, fake: Fake) {
  await openInHostSignedIn(page, fake, { hash: "#/overview" });
  await expect(ui(page, "sch.overview.figures")).toBeVisible();
}

const alertTitles = (page: Page) => ui(page, "sch.overview.alert").locator(".vq-hairline-title").allTextContents();

test("the demo school's figures and alerts", async ({ page, fake }, testInfo) => {
  await openOverview(page, fake);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("青溪实验中学 · 学校总览");
  await expect(ui(page, "sch.overview.students")).toContainText("272");
  await expect(ui(page, "sch.overview.classes")).toContainText("7");
  await expect(ui(page, "sch.overview.submissionRate")).toContainText("244/276(88.4%)");
  await expect(ui(page, "sch.overview.pendingApprovals")).toContainText("4");
  expect(await alertTitles(page)).toEqual([
    "七年级（1）班 · 七年级数学周练 发布待审核",
    "七年级（2）班 · 一元一次方程 提交率偏低",
    "七年级（3）班 · Unit 6 单词测验 成绩偏低",
    "孙老师 · 注册申请待审批",
    "刘家长 · 注册申请待审批",
    "教学楼 2F · Fujitsu fi-8170 已离线",
  ]);
  const submission = page.locator('[data-alert-id="submission-task-7-2-math"]');
  await expect(submission).toContainText("29/40 (72.5%)");
  await expect(submission).toContainText(text("zh", "school.overview.statusNeedsAttention"));
  await expect(page.locator('[data-alert-id="review-task-7-math-w52"]')).toContainText(text("zh", "school.overview.statusPendingApproval"));
  await expect(page.locator('[data-alert-id="score-task-7-3-english"]')).toContainText("64.9%");
  await page.screenshot({ path: testInfo.outputPath("overview.png"), fullPage: true });

  await page.locator('[data-alert-id="registration-t-sun"] button').click();
  await expect(page).toHaveURL(/#\/operations\/teachers$/);
  await page.goBack();
  await page.locator('[data-alert-id="submission-task-7-2-math"] button').click();
  await expect(page).toHaveURL(/#\/teaching$/);
});

test("service figures are used as sent: one decimal, no derived alerts, a negative count as 0", async ({ page, fake }) => {
  fake.override({
    path: "/api/dashboard/school-summary",
    data: { counts: { students: 5, classes: 1 }, submissionRate: { numerator: 9, denominator: 10, pct: 90 }, pendingReviewTasks: -3, anomalies: [] },
  });
  await openOverview(page, fake);
  await expect(ui(page, "sch.overview.submissionRate")).toContainText("9/10(90.0%)");
  await expect(ui(page, "sch.overview.pendingApprovals")).toContainText("0");
  await expect(ui(page, "sch.overview.alertsEmpty")).toContainText(text("zh", "school.overview.anomaliesEmptyTitle"));
});

test("a failed optional read leaves the screen up without what depends on it", async ({ page, fake }) => {
  fake.override({ path: "/api/dashboard/admin-drilldown", status: 500, body: { ok: false, code: "BROKEN" } });
  await openOverview(page, fake);
  // Without the drill-down the rate falls back to the counts: 133 graded answers of 272 students.
  await expect(ui(page, "sch.overview.submissionRate")).toContainText("133/272(48.9%)");
  await expect(ui(page, "sch.overview.pendingApprovals")).toContainText("2");
  expect(await alertTitles(page)).toEqual(["孙老师 · 注册申请待审批", "刘家长 · 注册申请待审批", "教学楼 2F · Fujitsu fi-8170 已离线"]);
});

test("a pending list holding a user of another school is dropped whole", async ({ page, fake }) => {
  const pending = (id: string, school_id: string) => ({ id, name: id, role: "teacher", status: "pending", school_id });
  fake.override({ path: "/api/org/users", data: [pending("p-own", "sch-qingxi"), pending("p-foreign", "sch-other")] });
  await openOverview(page, fake);
  await expect(ui(page, "sch.overview.pendingApprovals")).toContainText("2");
  await expect(page.locator('[data-alert-id^="registration-"]')).toHaveCount(0);
  await expect(page.locator('[data-alert-id="device-dev-scanner-2"]')).toBeVisible();
});

test("a failed summary shows the load error through its text, and retry loads", async ({ page, fake }) => {
  fake.override({ path: "/api/dashboard/school-summary", status: 503, body: { ok: false, code: "DOWN", message: "<b>raw</b>" }, times: 1 });
  await openInHostSignedIn(page, fake, { hash: "#/overview" });
  await expect(ui(page, "sch.overview.error")).toContainText(text("zh", "common.error.server"));
  await expect(ui(page, "sch.overview.error")).not.toContainText("raw");
  await ui(page, "sch.overview.retry").click();
  await expect(ui(page, "sch.overview.students")).toContainText("272");
});

test("a failed refresh keeps the record and shows no error", async ({ page, fake }) => {
  await openOverview(page, fake);
  fake.override({ path: "/api/dashboard/school-summary", status: 500, body: { ok: false, code: "DOWN" }, delayMs: 300, times: 1 });
  await ui(page, "sch.overview.refresh").click();
  await expect(ui(page, "sch.overview.refresh")).toBeDisabled();
  await expect(ui(page, "sch.overview.refresh")).toBeEnabled();
  await expect(ui(page, "sch.overview.students")).toContainText("272");
  await expect(ui(page, "sch.overview.error")).toHaveCount(0);
});

test("hostile alert texts are shown as text", async ({ page, fake }) => {
  const hostile = '<img src=x onerror="window.__overviewPwned=1">';
  fake.override({
    path: "/api/dashboard/school-summary",
    data: { counts: {}, anomalies: [{ id: "a1", className: hostile, issue: "<script>window.__overviewPwned=2</script>", severity: "warning" }] },
  });
  await openOverview(page, fake);
  await expect(ui(page, "sch.overview.alert")).toContainText(hostile);
  expect(await page.evaluate(() => (window as { __overviewPwned?: number }).__overviewPwned)).toBeUndefined();
  await expect(page.locator("img[src=x]")).toHaveCount(0);
});
