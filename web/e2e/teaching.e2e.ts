// The teaching drill-down in Chromium against the fake service: the demo school's class figures,
// the grade and subject filters, the class sheet, and the answers that must never show.
import type { Page, Request } from "@playwright/test";
import { expect, test, type Fake } from "./support/fixtures";
import { nextFrames, requestEnd } from "./support/request-end";
import { openInHostSignedIn, text, ui } from "./shell-app";

const DRILLDOWN = "/api/dashboard/admin-drilldown";
const classRow = (page: Page, id: string) => page.locator(`[data-class-id="${id}"]`);
const drilldownReads = (fake: Fake) =>
  fake
    .log()
    .filter((entry) => entry.path.startsWith(DRILLDOWN))
    .map((entry) => Object.fromEntries(new URL(entry.path, fake.origin).searchParams));

async function openTeaching(page: Page, fake: Fake) {
  await openInHostSignedIn(page, fake, { hash: "#/teaching" });
  await expect(ui(page, "sch.teaching.classList")).toBeVisible();
}

test("the demo school's classes with their figures and the weak class flagged", async ({ page, fake }) => {
  await openTeaching(page, fake);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText(text("zh", "school.teachingTitle"));
  await expect(page.locator("[data-class-id]")).toHaveCount(7);
  await expect(classRow(page, "c7-1")).toContainText("平均得分率 79.5% · 参与 38/40 (74份) · 优秀 20/74 (27.0%)");
  await expect(classRow(page, "c7-3")).toContainText("平均得分率 64.9% · 参与 36/38 · 优秀 5/36 (13.9%)");
  await expect(classRow(page, "c9-2")).toContainText("暂无作答 · 0/36");
  const weak = text("zh", "school.overview.statusNeedsAttention");
  await expect(page.locator("[data-class-id]").filter({ hasText: weak })).toHaveCount(1);
  await expect(classRow(page, "c7-3")).toContainText(weak);
  await expect(ui(page, "sch.teaching.gradeAll")).toHaveAttribute("aria-pressed", "true");
  await expect(ui(page, "sch.teaching.subjectAll")).toHaveText("全部学科");
});

test("grade and subject chips filter the drill-down; a chosen chip chosen again does nothing", async ({ page, fake }) => {
  await openTeaching(page, fake);
  await ui(page, "sch.teaching.grade.0").click();
  await expect(page.locator("[data-class-id]")).toHaveCount(3);
  await ui(page, "sch.teaching.grade.0").click();
  await ui(page, "sch.teaching.subject.1").click();
  await expect(classRow(page, "c7-1").locator(".vq-hairline-title")).toHaveText("七年级（1）班 · 数学");
  await expect(classRow(page, "c7-3")).toContainText("暂无作答 · 0/38");
  await ui(page, "sch.teaching.gradeAll").click();
  await expect(page.locator("[data-class-id]")).toHaveCount(7);
  expect(drilldownReads(fake)).toEqual([{}, { grade: "七年级" }, { grade: "七年级", subject: "数学" }, { subject: "数学" }]);
});

test("a class opens a sheet with its tasks, and closing it clears the selection", async ({ page, fake }, testInfo) => {
  await openTeaching(page, fake);
  await classRow(page, "c7-1").locator("button").click();
  const sheet = ui(page, "sch.teaching.classSheet");
  await expect(sheet).toBeVisible();
  await expect(sheet.getByRole("heading")).toHaveText("七年级（1）班 · 作业明细");
  await expect(sheet.locator("[data-task-id]")).toHaveCount(2);
  const review = sheet.locator('[data-task-id="task-7-math-w52"]');
  await expect(review).toContainText("七年级数学周练 · 数学");
  await expect(review.locator(".vq-badge--in_progress")).toHaveText("待审核");
  const reading = sheet.locator('[data-task-id="task-7-1-chinese"]');
  await expect(reading).toContainText("平均得分率 82.5% · 作答 38/40 · 优秀 11/38 (28.9%)");
  await expect(reading).toContainText("已发布");
  await page.screenshot({ path: testInfo.outputPath("teaching-sheet.png") });
  await sheet.getByRole("button", { name: text("zh", "common.close") }).click();
  await expect(sheet).toHaveCount(0);
  await classRow(page, "c9-2").locator("button").click();
  await expect(ui(page, "sch.teaching.classSheet")).toContainText("暂无作业");
});

test("an old answer delayed behind a newer one never shows", async ({ page, fake }) => {
  await openTeaching(page, fake);
  const stale = { grades: ["七年级"], subjects: [], tasks: [], classes: [{ id: "stale", name: "旧的答案" }] };
  fake.override({ path: DRILLDOWN, data: stale, delayMs: 1200, times: 1 });
  const isStale = (request: Request) => new URL(request.url()).searchParams.get("grade") === "七年级";
  // The old request ends one way or the other: answered late, or given up by the page.
  const staleEnded = requestEnd(page, isStale);
  await ui(page, "sch.teaching.grade.0").click();
  await ui(page, "sch.teaching.gradeAll").click();
  await expect(page.locator("[data-class-id]")).toHaveCount(7);
  await staleEnded;
  await nextFrames(page);
  await expect(page.locator('[data-class-id="stale"]')).toHaveCount(0);
  await expect(page.locator("[data-class-id]")).toHaveCount(7);
});

test("a grade with spaces, '#' and Chinese reaches the service decoded", async ({ page, fake }) => {
  const grade = "高一 #2 班&x=1";
  fake.override({ path: DRILLDOWN, data: { grades: [grade], subjects: [], tasks: [], classes: [] }, times: 1 });
  await openInHostSignedIn(page, fake, { hash: "#/teaching" });
  await expect(ui(page, "sch.teaching.empty")).toBeVisible();
  await ui(page, "sch.teaching.grade.0").click();
  await expect.poll(() => drilldownReads(fake).at(-1)).toEqual({ grade });
});

const badClassLists: Array<[string, Record<string, unknown>]> = [
  ["a class of another school", { id: "c7-1", school_id: "sch-other", name: "七年级（1）班", student_count: 40 }],
  ["a class whose id is a path", { id: "a/b", school_id: "sch-qingxi", name: "七年级（1）班", student_count: 40 }],
];
for (const [label, entry] of badClassLists) {
  test(`a class list with ${label} is dropped whole: only the enrolled counts are lost`, async ({ page, fake }) => {
    fake.override({ path: "/api/org/classes", data: [{ id: "c7-2", school_id: "sch-qingxi", name: "七年级（2）班", student_count: 99 }, entry] });
    await openTeaching(page, fake);
    // Each class now counts its own answering students instead of the class list's 40 and 99.
    await expect(classRow(page, "c7-1")).toContainText("参与 38/38 (74份)");
    await expect(classRow(page, "c7-2")).toContainText("参与 29/29");
    expect(fake.log().some((line) => /a\/b|a%2F/i.test(line.path))).toBe(false);
  });
}

test("a failed drill-down shows the load error and retry loads", async ({ page, fake }) => {
  fake.override({ path: DRILLDOWN, status: 500, body: { ok: false, code: "DOWN" }, times: 1 });
  await openInHostSignedIn(page, fake, { hash: "#/teaching" });
  await expect(ui(page, "sch.teaching.error")).toContainText(text("zh", "common.error.server"));
  await ui(page, "sch.teaching.retry").click();
  await expect(ui(page, "sch.teaching.classList")).toBeVisible();
});

test("a drill-down of the wrong shape is an error, never a partial list", async ({ page, fake }) => {
  fake.override({ path: DRILLDOWN, data: { grades: [], subjects: [], tasks: [], classes: [{ id: "c1", name: "一班" }, "junk"] } });
  await openInHostSignedIn(page, fake, { hash: "#/teaching" });
  await expect(ui(page, "sch.teaching.error")).toContainText(text("zh", "common.error.generic"));
  await expect(page.locator("[data-class-id]")).toHaveCount(0);
});

test("hostile class and task names are text", async ({ page, fake }) => {
  const hostile = '<img src=x onerror="window.__teachingPwned=1">';
  fake.override({
    path: DRILLDOWN,
    data: { grades: [hostile], subjects: [], tasks: [{ id: "t1", name: hostile, class_id: "c1" }], classes: [{ id: "c1", name: hostile }] },
  });
  await openInHostSignedIn(page, fake, { hash: "#/teaching" });
  await expect(classRow(page, "c1")).toContainText(hostile);
  await classRow(page, "c1").locator("button").click();
  await expect(ui(page, "sch.teaching.classSheet").locator('[data-task-id="t1"]')).toContainText(hostile);
  expect(await page.evaluate(() => (window as { __teachingPwned?: number }).__teachingPwned)).toBeUndefined();
  await expect(page.locator("img[src=x]")).toHaveCount(0);
});
