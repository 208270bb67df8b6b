// Theme and language of the shell in Chromium: the dark theme applied and remembered, the system
// scheme followed without a reload, and a switch to English and to right-to-left Arabic.
import { expect, test } from "./support/fixtures";
import { openInHostSignedIn, text, ui } from "./shell-app";

const canvasColour = (page: import("@playwright/test").Page) =>
  page.evaluate(() => getComputedStyle(document.querySelector(".vq-shell") as Element).backgroundColor);

test("the theme toggle reaches dark, which applies at once and survives a reload", async ({ page, fake }, testInfo) => {
  await openInHostSignedIn(page, fake);
  const html = page.locator("html");
  const toggle = ui(page, "core.shell.themeToggle");
  await expect(toggle).toHaveAccessibleName(`${text("zh", "common.theme.label")}: ${text("zh", "common.theme.system")}`);
  await toggle.click();
  await expect(html).toHaveAttribute("data-theme", "light");
  await toggle.click();
  await expect(html).toHaveAttribute("data-theme", "dark");
  await expect(toggle).toHaveAccessibleName(`${text("zh", "common.theme.label")}: ${text("zh", "common.theme.dark")}`);
  expect(await canvasColour(page)).toBe("rgb(11, 15, 25)");
  await page.screenshot({ path: testInfo.outputPath("shell-dark.png") });

  await page.reload();
  await expect(ui(page, "core.shell.nav")).toBeVisible();
  await expect(html).toHaveAttribute("data-theme", "dark");
  expect(await page.evaluate(() => localStorage.getItem("quillbrook.theme"))).toBe("dark");
});

test("following the system, the theme changes with the system scheme without a reload", async ({ page, fake }) => {
  await page.emulateMedia({ colorScheme: "dark" });
  await openInHostSignedIn(page, fake);
  const html = page.locator("html");
  await expect(html).toHaveAttribute("data-theme", "dark");
  await page.emulateMedia({ colorScheme: "light" });
  await expect(html).toHaveAttribute("data-theme", "light");
  expect(await canvasColour(page)).toBe("rgb(241, 245, 249)");
});

test("a stored theme that is not one of the three reads as the system's", async ({ page, fake }) => {
  await page.addInitScript(() => localStorage.setItem("quillbrook.theme", "sepia"));
  await page.emulateMedia({ colorScheme: "dark" });
  await openInHostSignedIn(page, fake);
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
});

test("the language selector switches to English, then to Arabic right to left, and is remembered", async ({ page, fake }, testInfo) => {
  await openInHostSignedIn(page, fake);
  const html = page.locator("html");
  await expect(html).toHaveAttribute("lang", "zh-CN");
  await expect(page).toHaveTitle("Quillbrook · 学校");

  const select = ui(page, "core.shell.languageSelect");
  await expect(select).toHaveAccessibleName(text("zh", "common.language"));
  await select.selectOption("en");
  await expect(html).toHaveAttribute("lang", "en");
  await expect(ui(page, "sch.nav.teaching")).toHaveText("Teaching");
  await expect(ui(page, "sch.nav.messages")).toHaveText("Messages");
  await expect(page.getByRole("navigation", { name: "Main navigation" })).toBeVisible();
  await expect(page).toHaveTitle("Quillbrook · School");

  await select.selectOption("ar");
  await expect(html).toHaveAttribute("dir", "rtl");
  await expect(html).toHaveAttribute("lang", "ar");
  await expect(ui(page, "sch.nav.teaching")).toHaveText(text("ar", "nav.school.teaching"));
  // From 1,024 px the navigation is a side bar; right to left it stands on the right.
  const viewport = page.viewportSize();
  const nav = await ui(page, "core.shell.nav").boundingBox();
  expect(viewport && nav && nav.x > viewport.width / 2).toBe(true);
  // Names of schools stay in their own script inside the right-to-left frame.
  await expect(ui(page, "core.shell.title")).toHaveText(`青溪实验中学 · ${text("ar", "common.role.school")}`);
  await page.screenshot({ path: testInfo.outputPath("shell-rtl-ar.png") });

  await page.reload();
  await expect(ui(page, "core.shell.nav")).toBeVisible();
  await expect(html).toHaveAttribute("dir", "rtl");
  await expect(select).toHaveValue("ar");
});

test("the locale follows the browser's languages when none was chosen", async ({ browser, fake }) => {
  const context = await browser.newContext({ locale: "fr-CA" });
  const page = await context.newPage();
  await openInHostSignedIn(page, fake);
  await expect(page.locator("html")).toHaveAttribute("lang", "fr");
  await expect(ui(page, "sch.nav.messages")).toHaveText(text("fr", "nav.school.messages"));
  await context.close();
});
