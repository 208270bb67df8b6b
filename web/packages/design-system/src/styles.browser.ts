// The style sheets in a real engine, served under the application's style policy.
import { expect, test, type Page } from "@playwright/test";
import { readStyleSheet, styleSheetFiles } from "./styleSheets.test-support";

const origin = "http://design-system.test";
const policy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:";
const css = styleSheetFiles.map(readStyleSheet).join("\n");

async function show(page: Page, body: string, { dir = "ltr", lang = "zh-CN" } = {}) {
  const violations: string[] = [];
  page.on("console", (message) => {
    if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
  });
  await page.route(`${origin}/**`, (route) => {
    const url = new URL(route.request().url());
    if (url.pathname === "/ds.css") return route.fulfill({ contentType: "text/css", body: css });
    return route.fulfill({
      contentType: "text/html",
      headers: { "Content-Security-Policy": policy },
      body: `<!doctype html><html lang="${lang}" dir="${dir}"><head><meta charset="utf-8"><link rel="stylesheet" href="/ds.css"></head><body>${body}</body></html>`,
    });
  });
  await page.goto(`${origin}/`);
  return violations;
}

const style = (page: Page, selector: string, property: string) =>
  page.locator(selector).first().evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);

const box = async (page: Page, selector: string) => {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`no box for ${selector}`);
  return found;
};

test("the school palette applies, and data-theme switches every token without a reload", async ({ page }) => {
  // Colour transitions would otherwise be caught half-way.
  await page.emulateMedia({ reducedMotion: "reduce" });
  const violations = await show(
    page,
    `<button class="vq-btn vq-btn--primary">p</button><button class="vq-chip vq-chip--selected">c</button>
     <span class="vq-badge vq-badge--warning">w</span><div class="vq-alert vq-alert--error">e</div>`,
  );
  const cases = [
    ["body", "background-color", "rgb(241, 245, 249)", "rgb(11, 15, 25)"],
    ["body", "color", "rgb(15, 23, 42)", "rgb(248, 250, 252)"],
    [".vq-btn--primary", "background-color", "rgb(30, 58, 95)", "rgb(147, 197, 253)"],
    [".vq-btn--primary", "color", "rgb(255, 255, 255)", "rgb(11, 15, 25)"],
    [".vq-chip--selected", "background-color", "rgb(226, 232, 240)", "rgb(15, 23, 42)"],
    [".vq-chip--selected", "border-top-color", "rgb(30, 58, 95)", "rgb(147, 197, 253)"],
    [".vq-badge--warning", "color", "rgb(146, 64, 14)", "rgb(251, 191, 36)"],
    [".vq-alert--error", "color", "rgb(185, 28, 28)", "rgb(248, 113, 113)"],
    [".vq-alert--error", "background-color", "rgb(254, 242, 242)", "rgb(69, 10, 10)"],
    [".vq-alert--error", "border-top-color", "rgb(185, 28, 28)", "rgb(248, 113, 113)"],
  ] as const;
  for (const [selector, property, light] of cases) {
    expect(await style(page, selector, property), `${selector} ${property}`).toBe(light);
  }
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
  // The engine may apply a colour-scheme change on its next style pass, so the check waits for it.
  for (const [selector, property, , dark] of cases) {
    await expect(page.locator(selector).first(), `${selector} ${property} (dark)`).toHaveCSS(property, dark);
  }
  expect(violations).toEqual([]);
});

const shell = `
  <div class="vq-shell">
    <header class="vq-topbar"><div class="vq-topbar-title">t</div>
      <div class="vq-topbar-actions"><span class="vq-language"><select class="vq-select"><option>简体中文（中国大陆）</option></select>
        <svg class="vq-icon vq-language-caret" width="16" height="16"></svg></span></div></header>
    <nav class="vq-bottom-nav">${[1, 2, 3, 4, 5].map((n) => `<a class="vq-bottom-nav-item" href="#${n}">tab ${n}</a>`).join("")}</nav>
    <main class="vq-main" tabindex="-1">content</main>
  </div>`;

test.describe("navigation", () => {
  test("at 1,023 px the navigation sits at the bottom", async ({ page }) => {
    await page.setViewportSize({ width: 1023, height: 700 });
    await show(page, shell);
    expect(await style(page, ".vq-bottom-nav", "position")).toBe("fixed");
    const nav = await box(page, ".vq-bottom-nav");
    expect(nav.y + nav.height).toBeCloseTo(700, 0);
    expect(nav.width).toBeCloseTo(1023, 0);
  });

});

for (const [dir, border, navX] of [
  ["ltr", "border-right-width", 0],
  ["rtl", "border-left-width", 1024 - 224],
] as const) {
  test(`at 1,024 px the navigation is a 14 rem side bar (${dir})`, async ({ page }) => {
    await page.setViewportSize({ width: 1024, height: 700 });
    await show(page, shell, { dir });
    expect(await style(page, ".vq-bottom-nav", "position")).toBe("sticky");
    expect(await style(page, ".vq-bottom-nav", border)).toBe("1px");
    const nav = await box(page, ".vq-bottom-nav");
    expect(nav.x).toBeCloseTo(navX, 0);
    expect(nav.width).toBeCloseTo(224, 0);
    expect(nav.height).toBeCloseTo(700, 0);
    const main = await box(page, ".vq-main");
    expect(dir === "ltr" ? main.x >= 224 : main.x + main.width <= 1024 - 224).toBe(true);
    const item = await box(page, ".vq-bottom-nav-item");
    expect(await style(page, ".vq-bottom-nav-item", "flex-direction")).toBe("row");
    expect(item.height).toBeGreaterThanOrEqual(44);
  });
}

test("the language caret sits at the select's end and mirrors", async ({ page }) => {
  await page.setViewportSize({ width: 600, height: 700 });
  for (const dir of ["ltr", "rtl"]) {
    await show(page, shell, { dir });
    const select = await box(page, ".vq-language .vq-select");
    const caret = await box(page, ".vq-language-caret");
    expect(select.width).toBeLessThanOrEqual(8.5 * 16);
    if (dir === "ltr") expect(select.x + select.width - (caret.x + caret.width)).toBeCloseTo(10, 0);
    else expect(caret.x - select.x).toBeCloseTo(10, 0);
  }
});

test("identifiers and scores read left to right inside right-to-left text; back glyphs mirror", async ({ page }) => {
  await show(
    page,
    `<p>نص <span class="vq-id" dir="ltr">AB-12</span> و <span class="vq-score">95/100</span></p>
     <svg class="vq-icon vq-icon-chevron-back" width="16" height="16"></svg>
     <svg class="vq-icon vq-icon-arrow-next" width="16" height="16"></svg>
     <svg class="vq-icon" data-plain width="16" height="16"></svg>`,
    { dir: "rtl", lang: "ar" },
  );
  for (const selector of [".vq-id", ".vq-score"]) {
    expect(await style(page, selector, "direction")).toBe("ltr");
    expect(await style(page, selector, "unicode-bidi")).toBe("isolate");
  }
  expect(await style(page, ".vq-icon-chevron-back", "transform")).toBe("matrix(-1, 0, 0, 1, 0, 0)");
  expect(await style(page, ".vq-icon-arrow-next", "transform")).toBe("matrix(-1, 0, 0, 1, 0, 0)");
  expect(await style(page, "[data-plain]", "transform")).toBe("none");
});

test("line height follows the document's language", async ({ page }) => {
  for (const [lang, ratio] of [
    ["ur", 1.75],
    ["th", 1.65],
    ["hi", 1.65],
    ["bn-IN", 1.65],
    ["vi", 1.5],
    ["zh-CN", 1.5],
  ] as const) {
    await show(page, "<p>x</p>", { lang });
    expect(Number.parseFloat(await style(page, "p", "line-height")), lang).toBeCloseTo(16 * ratio, 1);
  }
});

test("touch targets keep their minimum heights", async ({ page }) => {
  await show(
    page,
    `<button class="vq-btn">b</button>
     <button class="vq-btn vq-btn--sm">s</button>
     <button class="vq-btn vq-btn--lg">l</button>
     <ul class="vq-hairline-list"><li class="vq-hairline-item"><button class="vq-hairline-item-btn"><span class="vq-hairline-body"><span class="vq-hairline-title">t</span></span></button></li>
       <li class="vq-hairline-item"><div class="vq-hairline-item-row"><span class="vq-hairline-body"><span class="vq-hairline-title">t</span></span></div></li></ul>
     <ul class="vq-rubric"><li class="vq-rubric-item"><button class="vq-rubric-btn"><span class="vq-rubric-check"></span><span class="vq-rubric-label">r</span></button></li></ul>
     <nav class="vq-bottom-nav"><a class="vq-bottom-nav-item" href="#">n</a></nav>
     <input class="vq-input"><select class="vq-select"><option>o</option></select><textarea class="vq-textarea"></textarea>
     <button class="vq-chip">c</button>
     <button class="vq-dialog-close">x</button>
     <button class="vq-switch" role="switch" aria-checked="false"><span class="vq-switch-track"><span class="vq-switch-thumb"></span></span></button>`,
  );
  for (const [selector, minimum] of [
    [".vq-btn", 44],
    [".vq-btn--sm", 36],
    [".vq-btn--lg", 48],
    [".vq-hairline-item-btn", 44],
    [".vq-hairline-item-row", 44],
    [".vq-rubric-btn", 44],
    [".vq-bottom-nav-item", 44],
    [".vq-input", 44],
    [".vq-select", 40],
    [".vq-textarea", 88],
    [".vq-chip", 36],
    [".vq-dialog-close", 36],
    [".vq-switch", 36],
  ] as const) {
    expect((await box(page, selector)).height, selector).toBeGreaterThanOrEqual(minimum);
  }
  expect((await box(page, ".vq-btn--sm")).height).toBeLessThan(44);
});

test("the switch thumb moves 16 px when checked, towards the end in either direction", async ({ page }) => {
  const markup = `<button class="vq-switch" role="switch" aria-checked="false"><span class="vq-switch-track"><span class="vq-switch-thumb"></span></span></button>`;
  for (const [dir, sign] of [
    ["ltr", 1],
    ["rtl", -1],
  ] as const) {
    await show(page, markup, { dir });
    const before = await box(page, ".vq-switch-thumb");
    await page.locator(".vq-switch").evaluate((element) => element.setAttribute("aria-checked", "true"));
    await page.waitForTimeout(300);
    const after = await box(page, ".vq-switch-thumb");
    expect(after.x - before.x, dir).toBeCloseTo(16 * sign, 0);
  }
});

test.describe("dialogs and the keyboard inset", () => {
  const modal = (offset: number) =>
    `<div class="vq-overlay-backdrop"><div class="vq-modal" role="dialog" tabindex="-1" style="--vq-vv-offset: ${offset}px">
       <div class="vq-dialog-header"><h2 class="vq-dialog-title">t</h2><button class="vq-dialog-close">x</button></div>
       <div class="vq-dialog-body" style="height: 200px">b</div></div></div>`;


  for (const offset of [0, 300]) {
    test(`a modal lifted by ${offset} px stays centred above the keyboard`, async ({ page }) => {
      await page.setViewportSize({ width: 800, height: 800 });
      await show(page, modal(offset));
      const dialog = await box(page, ".vq-modal");
      expect(dialog.y + dialog.height / 2).toBeCloseTo((800 - offset) / 2, 0);
      expect(dialog.width).toBeLessThanOrEqual(30 * 16);
    });
  }

  test("a modal taller than the free space shrinks to it", async ({ page }) => {
    await page.setViewportSize({ width: 800, height: 800 });
    await show(page, modal(300).replace("height: 200px", "height: 2000px"));
    const dialog = await box(page, ".vq-modal");
    expect(dialog.y).toBeGreaterThanOrEqual(0);
    expect(dialog.y + dialog.height).toBeLessThanOrEqual(500 + 1);
  });

  test("a sheet rests on the page's keyboard inset", async ({ page }) => {
    await page.setViewportSize({ width: 800, height: 800 });
    await show(
      page,
      `<div class="vq-overlay-backdrop vq-sheet-backdrop"><div class="vq-sheet" role="dialog"><div class="vq-dialog-body">b</div></div></div>`,
    );
    expect((await box(page, ".vq-sheet")).y + (await box(page, ".vq-sheet")).height).toBeCloseTo(800, 0);
    await page.evaluate(() => document.documentElement.style.setProperty("--vq-vv-offset", "240px"));
    const sheet = await box(page, ".vq-sheet");
    expect(sheet.y + sheet.height).toBeCloseTo(560, 0);
    expect(sheet.width).toBeLessThanOrEqual(42 * 16);
  });
});

test("the focus ring shows for keyboard focus only, and never on the main region", async ({ page }) => {
  await show(page, `<button class="vq-btn" id="first">one</button><main class="vq-main" tabindex="-1">m</main>`);
  await page.locator("#first").click();
  expect(await style(page, "#first", "outline-style")).toBe("none");
  await page.locator("body").click({ position: { x: 700, y: 500 } });
  await page.keyboard.press("Tab");
  await expect(page.locator("#first")).toBeFocused();
  expect(await style(page, "#first", "outline-width")).toBe("3px");
  expect(await style(page, "#first", "outline-offset")).toBe("2px");
  expect(await style(page, "#first", "outline-color")).toBe("rgb(67, 56, 202)");
  await page.locator("main").focus();
  expect(await style(page, "main", "outline-style")).toBe("none");
});

test("with reduced motion the spinner's animation shrinks to almost nothing", async ({ page }) => {
  await page.emulateMedia({ reducedMotion: "reduce" });
  await show(page, `<button class="vq-btn"><span class="vq-btn-spinner"></span>b</button>`);
  expect(await style(page, ".vq-btn-spinner", "animation-duration")).toBe("1e-05s");
});
