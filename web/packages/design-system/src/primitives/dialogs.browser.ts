// The dialogs in a real engine: the browser's own Tab order, focus and clicks, which a
// simulated document does not perform.
import path from "node:path";
import { expect, test, type Page } from "@playwright/test";
import { build, type Rollup } from "vite";
import { sourceRoot } from "../styleSheets.test-support";

const origin = "http://design-system.test";
const files = new Map<string, { contentType: string; body: string }>();

test.beforeAll(async () => {
  const result = await build({
    configFile: false,
    root: sourceRoot,
    logLevel: "warn",
    build: {
      write: false,
      target: "es2020",
      minify: false,
      rollupOptions: {
        input: path.join(sourceRoot, "primitives/dialogs.harness.tsx"),
        output: { entryFileNames: "harness.js", assetFileNames: "[name][extname]" },
      },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as Rollup.RollupOutput[];
  for (const item of outputs.flatMap((output) => output.output)) {
    const body = item.type === "chunk" ? item.code : String(item.source);
    const contentType = item.fileName.endsWith(".css") ? "text/css" : "text/javascript";
    files.set(`/${item.fileName}`, { contentType, body });
  }
});

async function openPage(page: Page, kind: "modal" | "sheet") {
  const styles = [...files.keys()].filter((name) => name.endsWith(".css"));
  await page.route(`${origin}/**`, (route) => {
    const file = files.get(new URL(route.request().url()).pathname);
    if (file) return route.fulfill(file);
    return route.fulfill({
      contentType: "text/html",
      body: `<!doctype html><html lang="en"><head><meta charset="utf-8">${styles
        .map((name) => `<link rel="stylesheet" href="${name}">`)
        .join("")}</head><body><div id="root"></div><script type="module" src="/harness.js"></script></body></html>`,
    });
  });
  await page.goto(`${origin}/#${kind}`);
  const opener = page.getByRole("button", { name: "open" });
  await opener.focus();
  await page.keyboard.press("Enter");
  await expect(page.getByRole("dialog", { name: "Edit class" })).toBeVisible();
  return opener;
}

for (const kind of ["modal", "sheet"] as const) {
  test.describe(kind, () => {
    test("Tab and Shift+Tab wrap inside it, past what the browser skips", async ({ page }) => {
      await openPage(page, kind);
      const close = page.getByRole("button", { name: "Close" });
      const field = page.getByRole("textbox", { name: "Class name" });
      const save = page.getByRole("button", { name: "Save" });
      await expect(close).toBeFocused();
      for (const next of [field, save, close, field]) {
        await page.keyboard.press("Tab");
        await expect(next).toBeFocused();
      }
      for (const previous of [close, save, field]) {
        await page.keyboard.press("Shift+Tab");
        await expect(previous).toBeFocused();
      }
    });

    test("Tab and Shift+Tab after a click on its text stay inside", async ({ page }) => {
      await openPage(page, kind);
      for (const key of ["Tab", "Shift+Tab"]) {
        await page.getByText("Only text here.").click();
        await page.keyboard.press(key);
        await expect(page.locator('[role="dialog"] :is(button, input):focus'), key).toHaveCount(1);
      }
    });

    test("Escape closes it and focus returns to the opener", async ({ page }) => {
      const opener = await openPage(page, kind);
      await page.getByRole("textbox", { name: "Class name" }).focus();
      await page.keyboard.press("Escape");
      await expect(page.getByRole("dialog")).toHaveCount(0);
      await expect(opener).toBeFocused();
    });

    test("a click inside leaves it open; a click on the veil closes it", async ({ page }) => {
      const opener = await openPage(page, kind);
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Only text here.").click();
      await expect(dialog).toBeVisible();
      await page.mouse.click(4, 4);
      await expect(dialog).toHaveCount(0);
      await expect(opener).toBeFocused();
    });
  });
}
