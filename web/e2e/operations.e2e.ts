// The operations screen in Chromium: its chips choose the sub-page and the sub-page follows
// every route change, the browser's back and forward included.
import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import { signInThroughForm, ui } from "./shell-app";

const chip = (page: Page, id: string) => ui(page, `sch.operations.tab.${id}`);

test("the chips choose the sub-page, and back and forward bring the earlier ones again", async ({ page, fake }) => {
  await signInThroughForm(page, fake, "admin", "#/operations");
  await expect(ui(page, "sch.operations.subPages")).toHaveAccessibleName("教务分区");
  await expect(ui(page, "sch.operations.subPages").getByRole("button")).toHaveText([
    "打印与扫描代理",
    "校级设备",
    "组织与班级",
    "教师与邀请",
    "学生与激活码",
    "审计与治理",
  ]);
  await expect(chip(page, "agents")).toHaveAttribute("aria-pressed", "true");

  await chip(page, "org").click();
  await expect(page).toHaveURL(/#\/operations\/org$/);
  await expect(chip(page, "org")).toHaveAttribute("aria-pressed", "true");
  await expect(chip(page, "agents")).toHaveAttribute("aria-pressed", "false");
  await chip(page, "students").click();
  await expect(page).toHaveURL(/#\/operations\/students$/);

  await page.goBack();
  await expect(chip(page, "org")).toHaveAttribute("aria-pressed", "true");
  await page.goBack();
  await expect(chip(page, "agents")).toHaveAttribute("aria-pressed", "true");
  await page.goForward();
  await expect(chip(page, "org")).toHaveAttribute("aria-pressed", "true");

  // The operations tab and an address typed by hand switch it too.
  await ui(page, "sch.nav.operations").click();
  await expect(chip(page, "agents")).toHaveAttribute("aria-pressed", "true");
  await page.evaluate(() => {
    window.location.hash = "#/operations/governance?from=mail";
  });
  await expect(chip(page, "governance")).toHaveAttribute("aria-pressed", "true");
  await page.evaluate(() => {
    window.location.hash = "#/operations/nowhere";
  });
  await expect(chip(page, "agents")).toHaveAttribute("aria-pressed", "true");
});
