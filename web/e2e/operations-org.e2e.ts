// The organisation sub-page in Chromium against the fake service: the profile form and what it
// sends, new classes, the class dialog with its teachers and roster, refusals, the race of a
// closed dialog's late answer, and the dialog's keyboard use.
import { expect, test } from "./support/fixtures";
import { bodies, catalog, expectDialogKeyboard, openOperations, requests, ui, writes } from "./operations-support";
import { nextFrames, requestEnd } from "./support/request-end";

const open = (page: Parameters<typeof openOperations>[0], fake: Parameters<typeof openOperations>[1]) =>
  openOperations(page, fake, "#/operations/org", "sch.org.classList");

test("the profile and the classes come from the demo school", async ({ page, fake }) => {
  await open(page, fake);
  await expect(ui(page, "sch.org.nameInput")).toHaveValue("青溪实验中学");
  await expect(ui(page, "sch.org.gradesInput")).toHaveValue("七年级、八年级、九年级");
  await expect(ui(page, "sch.org.subjectsInput")).toHaveValue("语文、数学、英语、物理、化学");
  await expect(ui(page, "sch.org.timezoneSelect")).toHaveValue("Asia/Shanghai");
  await expect(ui(page, "sch.org.timezoneSelect").locator("option")).toHaveCount(10);
  await expect(page.getByRole("heading", { name: "班级 (7)" })).toBeVisible();
  await expect(ui(page, "sch.org.class.c7-3")).toContainText("七年级 · 在班学生 38 人");
  await expect(ui(page, "sch.org.class.c-other-1")).toHaveCount(0);
});

test("saving the profile sends trimmed fields and split lists, then confirms the session", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "sch.org.nameInput").fill("  青溪实验中学（新校区） ");
  await ui(page, "sch.org.stageInput").fill(" 初中 ");
  await ui(page, "sch.org.regionInput").fill(" 杭州 ");
  await ui(page, "sch.org.gradesInput").fill(" 七年级 ,八年级，九年级、 初一 ,七年级");
  await ui(page, "sch.org.timezoneSelect").selectOption("Asia/Tokyo");
  fake.service.state.log.length = 0;
  await ui(page, "sch.org.saveProfile").click();
  await expect(ui(page, "sch.org.notice")).toHaveText("学校资料与时区已保存");
  expect(bodies(fake, "PATCH", "/api/org/school")).toEqual([
    {
      name: "青溪实验中学（新校区）",
      stage: "初中",
      region: "杭州",
      grades: ["七年级", "八年级", "九年级", "初一"],
      subjects: ["语文", "数学", "英语", "物理", "化学"],
      school_timezone: "Asia/Tokyo",
    },
  ]);
  await expect.poll(() => requests(fake, "GET", "/api/auth/me").length).toBe(1);
  await expect(ui(page, "sch.org.timezoneSelect")).toHaveValue("Asia/Tokyo");
});

test("a zone outside the fixed ten is offered as an eleventh choice; a blank name sends nothing", async ({ page, fake }) => {
  fake.override({
    path: "/api/org/school",
    method: "GET",
    data: { id: "sch-qingxi", name: "青溪实验中学", grades: [], subjects: [], school_timezone: "Europe/Paris" },
  });
  await open(page, fake);
  const options = ui(page, "sch.org.timezoneSelect").locator("option");
  await expect(options).toHaveCount(11);
  await expect(options.last()).toHaveText("Europe/Paris");
  await ui(page, "sch.org.nameInput").fill("   ");
  await ui(page, "sch.org.saveProfile").click();
  expect(writes(fake)).toEqual([]);
});

test("a new class is sent trimmed and without a head teacher unless one is chosen", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "sch.org.newClassGrade").fill(" 七年级 ");
  await ui(page, "sch.org.newClassName").fill("   ");
  await ui(page, "sch.org.createClass").click();
  expect(writes(fake)).toEqual([]);

  await ui(page, "sch.org.newClassName").fill(" 七年级（4）班 ");
  await ui(page, "sch.org.createClass").click();
  await expect(ui(page, "sch.org.notice")).toHaveText("班级已创建");
  await expect(page.getByRole("heading", { name: "班级 (8)" })).toBeVisible();
  await expect(ui(page, "sch.org.newClassName")).toHaveValue("");

  await expect(ui(page, "sch.org.newClassHead").locator("option")).toHaveText(["暂不指定", "陈老师", "王老师", "李老师"]);
  await ui(page, "sch.org.newClassGrade").fill("八年级");
  await ui(page, "sch.org.newClassName").fill("八年级（3）班");
  await ui(page, "sch.org.newClassHead").selectOption({ label: "王老师" });
  await ui(page, "sch.org.createClass").click();
  await expect(ui(page, "sch.org.notice")).toHaveText("班级已创建");
  expect(bodies(fake, "POST", "/api/org/classes")).toEqual([
    { name: "七年级（4）班", grade: "七年级" },
    { name: "八年级（3）班", grade: "八年级", headteacher_id: "t-wang" },
  ]);
});

test("a class the grade already has is refused, and the form keeps what was typed", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "sch.org.newClassGrade").fill("七年级");
  await ui(page, "sch.org.newClassName").fill("七年级（1）班");
  await ui(page, "sch.org.createClass").click();
  await expect(ui(page, "sch.org.error")).toHaveText(catalog("common.error.validation"));
  await expect(ui(page, "sch.org.newClassName")).toHaveValue("七年级（1）班");
});

test.describe("class dialog", () => {
  test("it shows the class's teachers and roster; renaming, assigning and unassigning send their requests", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.org.class.c7-1").click();
    const dialog = ui(page, "sch.org.classDialog");
    await expect(dialog.getByRole("heading", { name: "七年级（1）班 · 班级详情" })).toBeVisible();
    await expect(ui(page, "sch.org.classTeachers").locator("li")).toHaveText([/王老师\s*数学/, /李老师\s*语文/]);
    await expect(dialog.getByRole("heading", { name: "班级花名册 (2)" })).toBeVisible();
    await expect(ui(page, "sch.org.classRoster")).toContainText("张一鸣");

    await page.locator("#sch-edit-cls-name").fill(" 七年级（1）班·实验 ");
    await ui(page, "sch.org.saveClass").click();
    await expect(ui(page, "sch.org.notice")).toHaveText("班级信息已保存");
    expect(bodies(fake, "PATCH", "/api/org/classes/c7-1")).toEqual([{ name: "七年级（1）班·实验", grade: "七年级" }]);
    await expect(dialog.getByRole("heading", { name: "七年级（1）班·实验 · 班级详情" })).toBeVisible();

    // Only active teachers are offered; a subject of spaces or one a path cannot carry is not sent.
    await expect(ui(page, "sch.org.assignTeacherSelect").locator("option")).toHaveText(["选择教师", "陈老师", "王老师", "李老师"]);
    await ui(page, "sch.org.assignTeacherSelect").selectOption("t-li");
    await ui(page, "sch.org.assignSubject").fill("   ");
    await ui(page, "sch.org.assignTeacher").click();
    await ui(page, "sch.org.assignSubject").fill("历史/地理");
    await ui(page, "sch.org.assignTeacher").click();
    await expect(ui(page, "sch.org.error")).toHaveText("科目名称不能含有 /、\\ 或 %，也不能是 . 或 ..");
    expect(requests(fake, "POST", "/api/org/classes/c7-1/teachers")).toHaveLength(0);

    await ui(page, "sch.org.assignSubject").fill(" 道德与法治 ");
    await ui(page, "sch.org.assignTeacher").click();
    await expect(ui(page, "sch.org.notice")).toHaveText("任课教师已分配");
    expect(bodies(fake, "POST", "/api/org/classes/c7-1/teachers")).toEqual([{ teacher_id: "t-li", subject: "道德与法治" }]);
    await expect(ui(page, "sch.org.classTeachers").locator("li")).toHaveCount(3);
    await expect(ui(page, "sch.org.assignSubject")).toHaveValue(" 道德与法治 ");

    await ui(page, "sch.org.classTeachers").locator("li", { hasText: "道德与法治" }).getByRole("button", { name: "解除" }).click();
    await expect(ui(page, "sch.org.classTeachers").locator("li")).toHaveCount(2);
    expect(writes(fake).at(-1)).toBe(`DELETE /api/org/classes/c7-1/teachers/t-li/${encodeURIComponent("道德与法治")}`);
  });

  test("removing a student asks first, naming the student, then reads the classes and the roster again", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.org.class.c7-1").click();
    await expect(ui(page, "sch.org.classRoster")).toBeVisible();
    await ui(page, "sch.org.removeStudent.s-001").click();
    await expect(ui(page, "sch.org.confirmRemoveStudent")).toContainText("确定将“张一鸣”移出本班吗？");
    await ui(page, "sch.org.confirmRemoveStudent.cancel").click();
    expect(writes(fake)).toEqual([]);

    await ui(page, "sch.org.removeStudent.s-001").click();
    const classReads = requests(fake, "GET", "/api/org/classes").length;
    await ui(page, "sch.org.confirmRemoveStudent.confirm").click();
    await expect(ui(page, "sch.org.classDialog").getByRole("heading", { name: "班级花名册 (1)" })).toBeVisible();
    expect(writes(fake)).toEqual(["DELETE /api/org/classes/c7-1/students/s-001"]);
    await expect.poll(() => requests(fake, "GET", "/api/org/classes").length).toBe(classReads + 1);
    await ui(page, "sch.org.classDialog").getByRole("button", { name: catalog("common.close") }).click();
    await expect(ui(page, "sch.org.class.c7-1")).toContainText("在班学生 39 人");
  });

  test("a closed class's late answer never fills the next class opened", async ({ page, fake }) => {
    await open(page, fake);
    fake.override(
      { path: "/api/org/classes/c7-1/teachers", method: "GET", delayMs: 1500, data: [{ teacher_id: "t-ghost", teacher_name: "迟到的老师", subject: "数学" }] },
      { path: "/api/org/classes/c7-1/students", method: "GET", delayMs: 1500, data: [{ id: "s-ghost", name: "迟到的学生" }] },
    );
    // The closed class's reads end one way or the other: answered late, or given up by the page.
    const lateReadsEnded = Promise.all(
      ["teachers", "students"].map((list) => requestEnd(page, (request) => new URL(request.url()).pathname === `/api/org/classes/c7-1/${list}`)),
    );
    await ui(page, "sch.org.class.c7-1").click();
    await expect(ui(page, "sch.org.membersLoading")).toBeVisible();
    await page.keyboard.press("Escape");
    await ui(page, "sch.org.class.c7-2").click();
    await expect(ui(page, "sch.org.classDialog").getByRole("heading", { name: "七年级（2）班 · 班级详情" })).toBeVisible();
    await expect(ui(page, "sch.org.classRoster")).toContainText("王浩然");
    await lateReadsEnded;
    await nextFrames(page);
    await expect(ui(page, "sch.org.classDialog")).not.toContainText("迟到");
    await expect(ui(page, "sch.org.classTeachers").locator("li")).toHaveText([/王老师\s*数学/]);
  });

  test("keyboard: focus stays inside, Escape closes and focus returns to the class", async ({ page, fake }) => {
    await open(page, fake);
    const item = ui(page, "sch.org.class.c8-1");
    await item.click();
    await expect(ui(page, "sch.org.classRoster")).toBeVisible();
    await expectDialogKeyboard(page, ui(page, "sch.org.classDialog"), item);
  });

  test("hostile class and student names are text", async ({ page, fake }) => {
    const hostile = '<img src=x onerror="window.__orgPwned=1">';
    fake.override(
      { path: "/api/org/classes", method: "GET", data: [{ id: "c-h", school_id: "sch-qingxi", name: hostile, grade: "<i>七</i>", student_count: 1 }] },
      { path: "/api/org/classes/c-h/teachers", method: "GET", data: [] },
      { path: "/api/org/classes/c-h/students", method: "GET", data: [{ id: "s-h", name: hostile, username: "<u>x</u>" }] },
    );
    await open(page, fake);
    await ui(page, "sch.org.class.c-h").click();
    await expect(ui(page, "sch.org.classRoster")).toContainText(hostile);
    await expect(page.locator("img[src=x]")).toHaveCount(0);
    expect(await page.evaluate(() => (window as { __orgPwned?: number }).__orgPwned)).toBeUndefined();
  });
});
