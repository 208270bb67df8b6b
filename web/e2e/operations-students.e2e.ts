// The students sub-page in Chromium against the fake service: the roster and its search, new
// accounts one by one and by import, the one-time activation codes they yield, renewals, restores,
// resets behind a confirmation, enabling and disabling, and the roster export.
import { readFile } from "node:fs/promises";
import type { Page } from "@playwright/test";
import { expect, test, type Fake } from "./support/fixtures";
import {
  bodies,
  catalog,
  demoRecord,
  demoSchool,
  expectDialogKeyboard,
  openOperations,
  requests,
  signInKeptOffline,
  ui,
  writes,
} from "./operations-support";

const USERS = "/api/org/users";
const CODE = /^[0-9A-F]{8}$/;
const open = (page: Page, fake: Fake) => openOperations(page, fake, "#/operations/students", "sch.students.list");
const heading = (page: Page, count: number) => page.getByRole("heading", { name: `学生名册 (${count})` });

test("the roster comes from the demo school, each student with the buttons of its state", async ({ page, fake }) => {
  await open(page, fake);
  await expect(heading(page, 10)).toBeVisible();
  const waiting = ui(page, "sch.students.student.s-009");
  await expect(waiting).toContainText("郑佳怡");
  await expect(waiting).toContainText("20260009 · 待激活");
  await expect(waiting.getByRole("button")).toHaveText(["重发激活码"]);
  const disabled = ui(page, "sch.students.student.s-010");
  await expect(disabled.locator(".vq-badge--warning")).toHaveText("已停用");
  await expect(disabled.getByRole("button")).toHaveText(["恢复并重发激活码"]);
  await expect(ui(page, "sch.students.restore.s-010")).toBeVisible();
  const activated = ui(page, "sch.students.student.s-001");
  await expect(activated).toContainText("已启用");
  await expect(activated).not.toContainText("待激活");
  await expect(activated.getByRole("button")).toHaveText(["重置密码", "停用"]);
  await expect(ui(page, "sch.students.reset.s-001")).toBeVisible();
  await expect(ui(page, "sch.students.exportClass")).toHaveValue("c7-1");
  await expect(ui(page, "sch.students.createClass")).toHaveValue("c7-1");
});

test("the search finds a user name in capitals, shows everyone for spaces and says when nothing matches", async ({ page, fake }) => {
  await open(page, fake);
  const search = ui(page, "sch.students.search");
  const cases: Array<[string, number, string[]]> = [
    ["STU2026003", 1, ["s-003"]],
    [" 2026000 ", 9, []],
    ["   ", 10, []],
    ["刘", 1, ["s-006"]],
  ];
  for (const [text, count, shown] of cases) {
    await search.fill(text);
    await expect(heading(page, count)).toBeVisible();
    for (const id of shown) await expect(ui(page, `sch.students.student.${id}`)).toBeVisible();
  }
  await search.fill("nobody");
  await expect(heading(page, 0)).toBeVisible();
  await expect(page.getByText("没有符合条件的学生")).toBeVisible();
});

test.describe("new accounts", () => {
  test("a student is created with trimmed fields into the class chosen; a taken user name is refused and the form kept", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.students.createName").fill(" 新同学 ");
    await ui(page, "sch.students.createUsername").fill(" new.s ");
    await ui(page, "sch.students.createNo").fill("  ");
    await ui(page, "sch.students.createSubmit").click();
    await expect(ui(page, "sch.students.notice")).toHaveText("学生账号已创建");
    expect(bodies(fake, "POST", USERS)).toEqual([{ name: "新同学", username: "new.s", class_id: "c7-1", role: "student" }]);
    const credentials = ui(page, "sch.students.credentials");
    expect(await signInKeptOffline(page)).toBe(true);
    await expect(credentials.getByRole("heading")).toHaveText("一次性学生凭证（请逐人交付）");
    await expect(ui(page, "sch.students.code.new.s")).toHaveText(CODE);
    await expect(ui(page, "sch.students.createName")).toHaveValue("");
    await expect(ui(page, "sch.students.createClass")).toHaveValue("c7-1");
    await expect(heading(page, 11)).toBeVisible();

    await ui(page, "sch.students.createClass").selectOption("c8-1");
    await ui(page, "sch.students.createName").fill("重名同学");
    await ui(page, "sch.students.createUsername").fill("WANG.T");
    await ui(page, "sch.students.createNo").fill(" 20269999 ");
    await ui(page, "sch.students.createSubmit").click();
    await expect(ui(page, "sch.students.error")).toHaveText(catalog("common.error.validation"));
    expect(bodies(fake, "POST", USERS).at(-1)).toEqual({ name: "重名同学", username: "WANG.T", class_id: "c8-1", student_no: "20269999", role: "student" });
    await expect(ui(page, "sch.students.createUsername")).toHaveValue("WANG.T");
    // A refusal leaves the codes on show as they were.
    await expect(ui(page, "sch.students.code.new.s")).toHaveText(CODE);
  });

  test("with no classes nothing can be created or imported", async ({ page, fake }) => {
    fake.override({ path: "/api/org/classes", method: "GET", data: [] });
    await open(page, fake);
    await expect(ui(page, "sch.students.createSubmit")).toBeDisabled();
    await ui(page, "sch.students.importCsv").fill("甲,jia");
    await expect(ui(page, "sch.students.importSubmit")).toBeDisabled();
    await expect(ui(page, "sch.students.exportRoster")).toBeDisabled();
    await ui(page, "sch.students.createName").fill("甲");
    await ui(page, "sch.students.createUsername").fill("jia");
    await ui(page, "sch.students.createName").press("Enter");
    expect(writes(fake)).toEqual([]);
  });

  test("an import sends the text as typed, reports the skipped rows and shows only the created students' codes", async ({ page, fake }) => {
    await open(page, fake);
    await expect(ui(page, "sch.students.importSubmit")).toBeDisabled();
    await ui(page, "sch.students.importCsv").fill("  \n ");
    await expect(ui(page, "sch.students.importSubmit")).toBeDisabled();
    const csv = "甲同学,jia.s,1\n,nobody\n乙同学,stu2026001\n丙同学,bing.s";
    await ui(page, "sch.students.importClass").selectOption("c7-3");
    await ui(page, "sch.students.importCsv").fill(csv);
    await ui(page, "sch.students.importSubmit").click();
    await expect(ui(page, "sch.students.notice")).toHaveText("已导入 2 名学生，跳过 2 行");
    expect(bodies(fake, "POST", `${USERS}/import`)).toEqual([{ class_id: "c7-3", csv }]);
    const credentials = ui(page, "sch.students.credentials");
    await expect(credentials.locator('[data-ui-id^="sch.students.code."]')).toHaveCount(2);
    await expect(ui(page, "sch.students.code.jia.s")).toHaveText(CODE);
    await expect(ui(page, "sch.students.code.bing.s")).toHaveText(CODE);
    await expect(credentials).not.toContainText("stu2026001");
    await expect(ui(page, "sch.students.importCsv")).toHaveValue("");
    await expect(heading(page, 12)).toBeVisible();
  });
});

test.describe("activation codes", () => {
  test("renewing and restoring send their bodies and replace the codes on show", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.students.renew.s-009").click();
    await expect(ui(page, "sch.students.notice")).toHaveText("已生成新的一次性激活码");
    expect(bodies(fake, "POST", `${USERS}/s-009/activation`)).toEqual([{}]);
    await expect(ui(page, "sch.students.code.stu2026009")).toHaveText(CODE);

    await ui(page, "sch.students.restore.s-010").click();
    await expect(ui(page, "sch.students.notice")).toHaveText("账号已恢复，并生成了新的一次性激活码");
    expect(bodies(fake, "POST", `${USERS}/s-010/activation`)).toEqual([{ restore_disabled: true, expected_status: "disabled" }]);
    await expect(ui(page, "sch.students.code.stu2026010")).toHaveText(CODE);
    await expect(ui(page, "sch.students.code.stu2026009")).toHaveCount(0);
    await expect(ui(page, "sch.students.student.s-010")).toContainText("已启用");
  });

  test("a reset asks first, naming the student; cancelling sends nothing, confirming yields a new code", async ({ page, fake }) => {
    await open(page, fake);
    const opener = ui(page, "sch.students.reset.s-002");
    await opener.click();
    const dialog = ui(page, "sch.students.confirmReset");
    await expect(dialog).toContainText("李思雨");
    await expect(dialog).toContainText("stu2026002");
    await ui(page, "sch.students.confirmReset.cancel").click();
    await expect(dialog).toHaveCount(0);
    expect(writes(fake)).toEqual([]);

    await opener.click();
    await ui(page, "sch.students.confirmReset.confirm").click();
    await expect(ui(page, "sch.students.notice")).toHaveText("已重置 李思雨 的密码，请交付新的一次性激活码");
    expect(bodies(fake, "POST", `${USERS}/s-002/reset-password`)).toEqual([{ confirm: true }]);
    await expect(ui(page, "sch.students.code.stu2026002")).toHaveText(CODE);
    await expect(ui(page, "sch.students.student.s-002")).toContainText("待激活");
  });

  test("keyboard: the reset confirmation keeps focus, closes on Escape and gives focus back", async ({ page, fake }) => {
    await open(page, fake);
    const opener = ui(page, "sch.students.reset.s-003");
    await opener.click();
    await expectDialogKeyboard(page, ui(page, "sch.students.confirmReset"), opener);
    expect(writes(fake)).toEqual([]);
  });

  test("codes are shown once: cleared, or gone with the sub-page, and kept through a focus check that cannot reach the service", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.students.renew.s-009").click();
    const code = ui(page, "sch.students.code.stu2026009");
    await expect(code).toHaveText(CODE);

    // Every check fails as a lost connection would. A second check starts only once the first
    // has ended, so two of them mean the first failure was handled, and the sign-in kept.
    const checks = requests(fake, "GET", "/api/auth/me").length;
    fake.override({ path: "/api/auth/me", method: "GET", destroy: true });
    await expect
      .poll(async () => {
        await page.evaluate(() => window.dispatchEvent(new Event("focus")));
        return requests(fake, "GET", "/api/auth/me").length;
      })
      .toBeGreaterThanOrEqual(checks + 2);
    await expect(ui(page, "sch.students.credentials")).toBeVisible();
    await expect(code).toHaveText(CODE);

    await ui(page, "sch.students.clearCredentials").click();
    await expect(ui(page, "sch.students.credentials")).toHaveCount(0);

    await ui(page, "sch.students.renew.s-009").click();
    await expect(code).toHaveText(CODE);
    await ui(page, "sch.operations.tab.teachers").click();
    await expect(ui(page, "sch.teachers.list")).toBeVisible();
    await page.goBack();
    await expect(ui(page, "sch.students.list")).toBeVisible();
    await expect(ui(page, "sch.students.credentials")).toHaveCount(0);
  });

  test("a refused renewal shows the service's text and keeps the codes on show", async ({ page, fake }) => {
    await open(page, fake);
    await ui(page, "sch.students.renew.s-009").click();
    await expect(ui(page, "sch.students.code.stu2026009")).toHaveText(CODE);
    // Activated elsewhere meanwhile: there is no code to renew any more.
    fake.override({ path: "/api/org/users/s-009/activation", method: "POST", status: 409, body: { ok: false, code: "STATUS_CONFLICT" }, times: 1 });
    await ui(page, "sch.students.renew.s-009").click();
    await expect(ui(page, "sch.students.error")).toHaveText(catalog("common.error.validation"));
    await expect(ui(page, "sch.students.code.stu2026009")).toHaveText(CODE);
  });
});

test("disabling and enabling send the status read; a status changed meanwhile is refused", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "sch.students.toggleStatus.s-001").click();
  await expect(ui(page, "sch.students.notice")).toHaveText("学生账号已停用");
  await expect(ui(page, "sch.students.toggleStatus.s-001")).toHaveText("启用");
  await ui(page, "sch.students.toggleStatus.s-001").click();
  await expect(ui(page, "sch.students.notice")).toHaveText("学生账号已启用");
  expect(bodies(fake, "POST", `${USERS}/s-001/status`)).toEqual([
    { status: "disabled", expected_status: "active" },
    { status: "active", expected_status: "disabled" },
  ]);

  demoRecord(demoSchool(fake).users, "s-004").status = "disabled";
  await ui(page, "sch.students.toggleStatus.s-004").click();
  await expect(ui(page, "sch.students.error")).toHaveText(catalog("common.error.validation"));
});

test("the roster export downloads the class's CSV under the cleaned name and names it", async ({ page, fake }) => {
  fake.override({
    path: "/api/org/classes/c7-2/roster-export",
    method: "GET",
    data: { csv: "\uFEFF\uFEFF姓名,登录名\n王浩然,stu2026003\n", filename: "七年级 2/班.csv", count: 1 },
  });
  await open(page, fake);
  await ui(page, "sch.students.exportClass").selectOption("c7-2");
  const download = page.waitForEvent("download");
  await ui(page, "sch.students.exportRoster").click();
  const saved = await download;
  expect(saved.suggestedFilename()).toBe("____2__.csv");
  const bytes = await readFile(await saved.path());
  expect(bytes.toString("utf8")).toBe("\uFEFF姓名,登录名\n王浩然,stu2026003\n");
  await expect(ui(page, "sch.students.notice")).toHaveText("已导出班级花名册：____2__.csv");
});

test("a malformed roster answer fails the whole load, and retry reads again", async ({ page, fake }) => {
  fake.override({ path: "/api/org/users", method: "GET", data: [{ id: "s-x", name: "无状态" }], times: 1 });
  await openOperations(page, fake, "#/operations/students", "sch.students.retry");
  await expect(ui(page, "sch.students.list")).toHaveCount(0);
  await ui(page, "sch.students.retry").click();
  await expect(heading(page, 10)).toBeVisible();
});

test("hostile names are text", async ({ page, fake }) => {
  const hostile = '<img src=x onerror="window.__stuPwned=1">';
  demoRecord(demoSchool(fake).users, "s-002").name = hostile;
  await open(page, fake);
  await expect(ui(page, "sch.students.student.s-002")).toContainText(hostile);
  await ui(page, "sch.students.reset.s-002").click();
  await expect(ui(page, "sch.students.confirmReset")).toContainText(hostile);
  await expect(page.locator("img[src=x]")).toHaveCount(0);
});

test.describe("a roster of thousands", () => {
  const ROSTER = 3000;
  const fill = (fake: Fake) => {
    const users = demoSchool(fake).users;
    const model = demoRecord(users, "s-001");
    for (let index = users.filter((user) => user.role === "student").length; index < ROSTER; index += 1) {
      users.push({ ...model, id: `s-big-${index}`, name: `学生${index}`, username: `big${index}`, student_no: `B${index}` });
    }
  };
  const rows = (page: Page) => ui(page, "sch.students.list").locator(":scope > li");
  const places = (page: Page) => rows(page).evaluateAll((items) => items.map((item) => [item.getAttribute("aria-posinset"), item.getAttribute("aria-setsize")]));

  test("draws the rows near the window, each with its place in the whole list, down to the last one", async ({ page, fake }) => {
    fill(fake);
    await open(page, fake);
    await expect(heading(page, ROSTER)).toBeVisible();
    const drawn = await places(page);
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(100);
    expect(drawn).toEqual(drawn.map((_, at) => [String(at + 1), String(ROSTER)]));
    // The page is as long as the whole list, so the wheel and the scroll bar reach its end.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await expect(ui(page, `sch.students.student.s-big-${ROSTER - 1}`)).toBeInViewport();
    const last = await places(page);
    expect(last.at(-1)).toEqual([String(ROSTER), String(ROSTER)]);
    expect(last.length).toBeLessThan(100);
    await expect(ui(page, `sch.students.toggleStatus.s-big-${ROSTER - 1}`)).toHaveText("停用");
  });

  test("the Tab key walks row after row past the drawn ones, and the search narrows the whole list", async ({ page, fake }) => {
    fill(fake);
    await open(page, fake);
    await ui(page, "sch.students.reset.s-001").focus();
    const place = () => page.evaluate(() => Number(document.activeElement?.closest("li")?.getAttribute("aria-posinset") ?? 0));
    let previous = await place();
    expect(previous).toBe(1);
    // One or two buttons a row: 80 presses go well past the rows first drawn.
    for (let step = 0; step < 80; step += 1) {
      await page.keyboard.press("Tab");
      const now = await place();
      expect(now === previous || now === previous + 1).toBe(true);
      previous = now;
    }
    expect(previous).toBeGreaterThan(35);
    await expect(page.locator(":focus")).toBeInViewport();
    await ui(page, "sch.students.search").fill("big2999");
    await expect(heading(page, 1)).toBeVisible();
    await expect(rows(page)).toHaveCount(1);
    await expect(ui(page, `sch.students.student.s-big-${ROSTER - 1}`)).toBeVisible();
  });
});
