// Where the operations panels say how an action went: inside the dialog or sheet that started it,
// else in the panel's region at the window's lower edge, seen at any scroll position and moving
// nothing; load errors and refused records as alerts.
import type { Locator, Page } from "@playwright/test";
import { expect, test, type Fake } from "./support/fixtures";
import { signInThroughForm } from "./shell-app";
import { catalog, demoRecord, demoSchool, openOperations, ui, writes } from "./operations-support";

const SERVER_FAILURE = { status: 500, body: { success: false, error: { code: "INTERNAL", message: "boom" } } };

/** The panel's own regions, behind an open dialog, say nothing. */
async function expectPanelSilent(page: Page) {
  await expect(page.locator(".vq-notice-dock")).toHaveText("");
}

async function expectAlertInside(dialog: Locator, text: string) {
  await expect(dialog).toBeVisible();
  await expect(dialog.getByRole("alert")).toHaveText(text);
}

test.describe("an action's error is shown inside the dialog or sheet that started it", () => {
  for (const [label, failure, text] of [
    ["a server failure", SERVER_FAILURE, catalog("common.error.server")],
    // Dropped each time: a retried removal must not succeed behind the test's back.
    ["a dropped connection", { destroy: true, times: 5 }, catalog("common.error.network")],
  ] as const) {
    test(`removing a device, after ${label}`, async ({ page, fake }) => {
      await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
      fake.override({ path: "/api/devices/dev-scanner-2", method: "DELETE", times: 1, ...failure });
      await ui(page, "sch.operations.removeDevice.dev-scanner-2").click();
      await ui(page, "sch.operations.confirmRemoveDevice.confirm").click();
      await expectAlertInside(ui(page, "sch.operations.confirmRemoveDevice"), text);
      await expectPanelSilent(page);
    });
  }

  test("resetting a student's password", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/students", "sch.students.list");
    fake.override({ path: "/api/org/users/s-002/reset-password", method: "POST", times: 1, ...SERVER_FAILURE });
    await ui(page, "sch.students.reset.s-002").click();
    await ui(page, "sch.students.confirmReset.confirm").click();
    await expectAlertInside(ui(page, "sch.students.confirmReset"), catalog("common.error.server"));
    await expectPanelSilent(page);
  });

  test("the teachers review sheet after a status changed meanwhile", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/teachers", "sch.teachers.list");
    await ui(page, "sch.teachers.approve.t-sun").click();
    demoRecord(demoSchool(fake).users, "t-sun").status = "active";
    await ui(page, "sch.teachers.reviewConfirm").click();
    await expectAlertInside(ui(page, "sch.teachers.reviewSheet"), catalog("common.error.validation"));
    await expectPanelSilent(page);
  });

  test("the class dialog: a refused subject, a failed removal and a success notice", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/org", "sch.org.classList");
    await ui(page, "sch.org.class.c7-1").click();
    const dialog = ui(page, "sch.org.classDialog");
    await ui(page, "sch.org.assignTeacherSelect").selectOption("t-li");
    await ui(page, "sch.org.assignSubject").fill("历史/地理");
    await ui(page, "sch.org.assignTeacher").click();
    await expectAlertInside(dialog, "科目名称不能含有 /、\\ 或 %，也不能是 . 或 ..");

    fake.override({ path: "/api/org/classes/c7-1/students/s-001", method: "DELETE", times: 1, ...SERVER_FAILURE });
    await ui(page, "sch.org.removeStudent.s-001").click();
    await ui(page, "sch.org.confirmRemoveStudent.confirm").click();
    await expectAlertInside(dialog, catalog("common.error.server"));

    await ui(page, "sch.org.assignSubject").fill("道德与法治");
    await ui(page, "sch.org.assignTeacher").click();
    await expect(dialog.getByRole("status").filter({ hasText: "任课教师已分配" })).toBeVisible();
    await expect(dialog.getByRole("alert")).toHaveText("");
    await expectPanelSilent(page);
  });

  test("a success that closes the dialog is said in the panel's region", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    await ui(page, "sch.operations.removeDevice.dev-scanner-2").click();
    await ui(page, "sch.operations.confirmRemoveDevice.confirm").click();
    await expect(ui(page, "sch.operations.confirmRemoveDevice")).toHaveCount(0);
    await expect(page.locator(".vq-notice-dock").getByRole("status")).toHaveText("已移除设备：教学楼 2F · Fujitsu fi-8170");
  });
});

test.describe("a panel's notice and error", () => {
  for (const [label, size] of [
    ["a narrow window", { width: 800, height: 500 }],
    ["a wide window", { width: 1280, height: 720 }],
  ] as const) {
    test(`in ${label}, scrolled to the end, are seen without scrolling and move nothing`, async ({ page, fake }) => {
      await page.setViewportSize(size);
      await openOperations(page, fake, "#/operations/teachers", "sch.teachers.list");
      const toggle = ui(page, "sch.teachers.toggleStatus.t-zhao");
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await expect(toggle).toBeInViewport();
      const before = await toggle.boundingBox();
      await toggle.click();
      const notice = ui(page, "sch.teachers.notice");
      await expect(notice).toHaveText("教师账号已启用");
      await expect(notice).toBeInViewport({ ratio: 1 });
      expect(await toggle.boundingBox()).toEqual(before);

      // A refusal is an alert in the same place.
      demoRecord(demoSchool(fake).users, "t-zhao").status = "disabled";
      await toggle.click();
      const error = ui(page, "sch.teachers.error");
      await expect(error).toBeVisible();
      await expect(page.locator(".vq-notice-dock").getByRole("alert")).toHaveText((await error.textContent()) ?? "");
      await expect(error).toBeInViewport({ ratio: 1 });
      expect(await toggle.boundingBox()).toEqual(before);
    });
  }

  test("regions are in place, empty, before any action", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    const dock = page.locator(".vq-notice-dock");
    await expect(dock.getByRole("status")).toHaveText("");
    await expect(dock.getByRole("alert")).toHaveText("");
  });
});

test.describe("a record whose id the client will not send", () => {
  const refused = { id: "a/b", school_id: "sch-qingxi", type: "printer", model: "Canon LBP", location: "库房" };
  const named = "无法在此修改“\u2068库房 · Canon LBP\u2069”。";

  async function openWithRefusedDevice(page: Page, fake: Fake) {
    fake.override({ path: "/api/devices", method: "GET", data: [refused] });
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
  }

  test("removing it names it inside the confirmation and sends nothing", async ({ page, fake }) => {
    await openWithRefusedDevice(page, fake);
    await ui(page, "sch.operations.removeDevice.a/b").click();
    await ui(page, "sch.operations.confirmRemoveDevice.confirm").click();
    await expectAlertInside(ui(page, "sch.operations.confirmRemoveDevice"), named);
    expect(writes(fake)).toEqual([]);
  });

  test("testing it names it in the panel's alert", async ({ page, fake }) => {
    await openWithRefusedDevice(page, fake);
    await ui(page, "sch.operations.testDevice.a/b").click();
    await expect(ui(page, "sch.operations.error")).toHaveText(named);
    expect(writes(fake)).toEqual([]);
  });

  test("in English the sentence is the English one", async ({ page, fake }) => {
    await page.addInitScript(() => localStorage.setItem("quillbrook.locale", "en"));
    await openWithRefusedDevice(page, fake);
    await ui(page, "sch.operations.testDevice.a/b").click();
    await expect(ui(page, "sch.operations.error")).toHaveText("“\u2068库房 · Canon LBP\u2069” cannot be changed from here.");
  });
});

test.describe("a panel's load error is an alert", () => {
  for (const [label, hash, path] of [
    ["devices", "#/operations/devices", "/api/devices"],
    ["teachers", "#/operations/teachers", "/api/teacher-invitations"],
    ["audit log", "#/operations/governance", "/api/audit-logs"],
  ] as const) {
    test(label, async ({ page, fake }) => {
      fake.override({ path, method: "GET", ...SERVER_FAILURE });
      await signInThroughForm(page, fake, "admin", hash);
      await expect(page.getByRole("alert").filter({ hasText: catalog("common.error.generic") })).toBeVisible();
    });
  }
});

test.describe("when an action takes away the focused control, focus goes on", () => {
  test("a confirmed device removal: to the next device's removal", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    await ui(page, "sch.operations.removeDevice.dev-scanner-2").focus();
    await page.keyboard.press("Enter");
    await ui(page, "sch.operations.confirmRemoveDevice.confirm").click();
    await expect(ui(page, "sch.operations.device.dev-scanner-2")).toHaveCount(0);
    await expect(page.locator('[data-ui-id^="sch.operations.removeDevice."]').first()).toBeVisible();
    await expect(page.locator(":focus")).toHaveAttribute("data-ui-id", /^sch\.operations\.removeDevice\./);
  });

  test("an added device: to the device list", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    await ui(page, "sch.operations.toggleAddDevice").click();
    await ui(page, "sch.operations.deviceModel").fill("Epson DS-790WN");
    await ui(page, "sch.operations.deviceIp").fill("10.0.3.40");
    await ui(page, "sch.operations.addDevice").focus();
    await page.keyboard.press("Enter");
    await expect(ui(page, "sch.operations.notice")).toHaveText("设备已添加");
    await expect(ui(page, "sch.operations.deviceList")).toBeFocused();
  });

  test("a revoked invitation: to the next invitation's revocation, else the list", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/teachers", "sch.teachers.list");
    await ui(page, "sch.teachers.revokeInvite.inv-1").focus();
    await page.keyboard.press("Enter");
    await expect(ui(page, "sch.teachers.revokeInvite.inv-1")).toHaveCount(0);
    const others = page.locator('[data-ui-id^="sch.teachers.revokeInvite."]');
    if ((await others.count()) > 0) await expect(page.locator(":focus")).toHaveAttribute("data-ui-id", /^sch\.teachers\.revokeInvite\./);
    else await expect(ui(page, "sch.teachers.invitationList")).toBeFocused();
  });

  test("a message marked read: to the next unread message's button", async ({ page, fake }) => {
    await openOperations(page, fake, "#/messages", "sch.messages.list");
    const first = page.locator('[data-message-id="n-approval-1"] [data-ui-id="sch.messages.markRead"]');
    await first.focus();
    await page.keyboard.press("Enter");
    await expect(first).toHaveCount(0);
    await expect(page.locator(":focus")).toHaveAttribute("data-ui-id", "sch.messages.markRead");
  });
});

test("in English the operations screens' fixed Chinese texts say they are Chinese, and the English ones English", async ({ page, fake }) => {
  await page.addInitScript(() => localStorage.setItem("quillbrook.locale", "en"));
  await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
  const language = (locator: Locator) => locator.evaluate((element) => element.closest("[lang]")?.getAttribute("lang"));
  expect(await language(page.getByRole("heading", { name: "校级设备" }))).toBe("zh-CN");
  expect(await language(ui(page, "sch.operations.tab.devices"))).toBe("zh-CN");
  expect(await language(page.getByRole("heading", { name: "Operations" }))).toBe("en");
  expect(await language(ui(page, "sch.operations.device.dev-scanner-2").getByText("Offline"))).toBe("en");
  fake.override({ path: "/api/devices/dev-printer-1/test", method: "POST", times: 1, ...SERVER_FAILURE });
  await ui(page, "sch.operations.testDevice.dev-printer-1").click();
  expect(await language(ui(page, "sch.operations.error"))).toBe("en");
});

test("the read receipt is said at the window's edge and the list does not move", async ({ page, fake }) => {
  await openOperations(page, fake, "#/messages", "sch.messages.list");
  const next = page.locator('[data-message-id="n-agent-2"] [data-ui-id="sch.messages.markRead"]');
  const before = await next.boundingBox();
  await page.locator('[data-message-id="n-approval-1"] [data-ui-id="sch.messages.markRead"]').click();
  await expect(ui(page, "sch.messages.notice")).not.toHaveText("");
  await expect(ui(page, "sch.messages.notice")).toBeInViewport({ ratio: 1 });
  expect(await next.boundingBox()).toEqual(before);
});

test("the audit export's notice stays in view at any scroll position and moves nothing", async ({ page, fake }) => {
  await page.setViewportSize({ width: 800, height: 500 });
  await openOperations(page, fake, "#/operations/governance", "sch.governance.auditList");
  const search = ui(page, "sch.governance.auditSearch");
  const before = await search.boundingBox();
  const download = page.waitForEvent("download");
  await ui(page, "sch.governance.exportAudit").click();
  await download;
  const notice = ui(page, "sch.governance.exportMessage");
  await expect(notice).toHaveText(/^已导出 \d+ 条审计记录：audit-log\.csv$/);
  expect(await search.boundingBox()).toEqual(before);
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await expect(notice).toBeInViewport({ ratio: 1 });
});
