// The governance sub-page in Chromium against the fake service: the audit log, its free-text
// search, its CSV export (file name and bytes), the refusals, a search that overtakes a slow load,
// and the English texts.
import { readFile } from "node:fs/promises";
import type { Page, Route } from "@playwright/test";
import { expect, test, type Fake } from "./support/fixtures";
import { catalog, openOperations, requests, ui } from "./operations-support";
import { issueToken } from "./shell-app";

const AUDIT = "/api/audit-logs";
const EXPORT = "/api/audit-logs/export";
const open = (page: Page, fake: Fake) => openOperations(page, fake, "#/operations/governance", "sch.governance.auditList");
const entries = (page: Page) => ui(page, "sch.governance.auditList").locator("li");
const queryOf = (path: string) => new URL(path, "https://service.invalid").searchParams;

function entry(index: number, fields: Record<string, string> = {}) {
  return { id: `a-${index}`, user_id: "u-admin", user_name: "林校长", action: "user.create", target: "c7-1", detail: "", created_at: "2026-12-31T01:00:00Z", ...fields };
}

/** The fake's own CSV of the audit export for `q`, as the service sends it. */
async function serviceCsv(fake: Fake, q: string): Promise<string> {
  const { token } = await issueToken(fake);
  const response = await fetch(`${fake.origin}${EXPORT}?${new URLSearchParams({ format: "csv", q }).toString()}`, {
    headers: { "X-Quillbrook-App-Id": "school", Authorization: `Bearer ${token}` },
  });
  return ((await response.json()) as { data: { csv: string } }).data.csv;
}

test("the log lists the demo school's entries: actor and action, the time in the school's zone and the detail", async ({ page, fake }) => {
  await open(page, fake);
  await expect(page.getByRole("heading", { name: "本校审计日志" })).toBeVisible();
  await expect(entries(page)).toHaveCount(12);
  expect(requests(fake, "GET", `${AUDIT}?limit=100`)).toHaveLength(1);
  const second = ui(page, "sch.governance.entry.audit-011");
  await expect(second).toContainText("王 老师 · user.status");
  // 00:00 UTC is 08:00 in Asia/Shanghai.
  await expect(second.locator(".vq-ts")).toContainText("08:00");
  await expect(second).toContainText(" · 王 老师#1 修改了班级名称");
});

test("of 100 entries read, 30 are shown; an entry without a user name or id shows '-'", async ({ page, fake }) => {
  const answer = Array.from({ length: 100 }, (_, index) => entry(index));
  answer[0] = entry(0, { user_id: "", user_name: "", action: "system.cleanup" });
  answer[1] = entry(1, { user_name: "", user_id: "u-9" });
  fake.override({ path: AUDIT, method: "GET", data: answer });
  await open(page, fake);
  await expect(entries(page)).toHaveCount(30);
  await expect(ui(page, "sch.governance.entry.a-0").locator(".vq-hairline-title")).toHaveText("- · system.cleanup");
  await expect(ui(page, "sch.governance.entry.a-1").locator(".vq-hairline-title")).toHaveText("u-9 · user.create");
});

test("a free-text search and its export: the query sent whole, the file's name and bytes, and the list read again", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "sch.governance.auditSearch").fill("王 老师#1");
  await ui(page, "sch.governance.searchSubmit").click();
  await expect(entries(page)).toHaveCount(1);
  const searched = requests(fake, "GET", `${AUDIT}?q=%E7%8E%8B+%E8%80%81%E5%B8%88%231&limit=100`);
  expect(searched).toHaveLength(1);
  expect(queryOf(searched[0]?.path ?? "").get("q")).toBe("王 老师#1");

  const download = page.waitForEvent("download");
  await ui(page, "sch.governance.exportAudit").click();
  const saved = await download;
  expect(saved.suggestedFilename()).toBe("audit-log.csv");
  expect(requests(fake, "GET", `${EXPORT}?format=csv&q=%E7%8E%8B+%E8%80%81%E5%B8%88%231`)).toHaveLength(1);
  const expected = `\uFEFF${await serviceCsv(fake, "王 老师#1")}`;
  expect((await readFile(await saved.path())).toString("utf8")).toBe(expected);
  expect(expected).toContain("王 老师#1 修改了班级名称");
  await expect(ui(page, "sch.governance.exportMessage")).toHaveText("已导出 1 条审计记录：audit-log.csv");
  await expect.poll(() => requests(fake, "GET", searched[0]?.path ?? "").length).toBe(2);
  await expect(entries(page)).toHaveCount(1);
});

test("an export with an empty search field goes without a query and reads the whole list again", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "sch.governance.auditSearch").fill("   ");
  const download = page.waitForEvent("download");
  await ui(page, "sch.governance.exportAudit").click();
  await download;
  await expect(ui(page, "sch.governance.exportMessage")).toHaveText("已导出 12 条审计记录：audit-log.csv");
  expect(requests(fake, "GET", `${EXPORT}?format=csv`)).toHaveLength(1);
  await expect.poll(() => requests(fake, "GET", `${AUDIT}?limit=100`).length).toBe(2);
});

test("a search submitted while the first load runs aborts it, and only the later answer is shown", async ({ page, fake }) => {
  let release: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => {
    release = resolve;
  });
  let held: Route | null = null;
  const aborted = page.waitForEvent("requestfailed", (request) => request.url().endsWith(`${AUDIT}?limit=100`));
  await page.route(
    (url) => url.pathname === AUDIT && url.search === "?limit=100",
    async (route) => {
      if (held !== null) return route.fallback();
      held = route;
      await gate;
      await route.fulfill({ json: { ok: true, data: [entry(1, { user_name: "过期的答复" })] } }).catch(() => undefined);
    },
  );
  await openOperations(page, fake, "#/operations/governance", "sch.governance.auditSearch");
  await expect.poll(() => held !== null).toBe(true);
  await ui(page, "sch.governance.auditSearch").fill("林校长");
  await ui(page, "sch.governance.searchSubmit").click();
  await aborted;
  await expect(entries(page)).toHaveCount(8);
  release();
  await expect(entries(page).first()).toContainText("林校长");
  await expect(ui(page, "sch.governance.auditList")).not.toContainText("过期的答复");
});

test.describe("refusals", () => {
  test("a failed search shows the error's text and keeps the entries on screen", async ({ page, fake }) => {
    await open(page, fake);
    fake.override({ path: AUDIT, method: "GET", status: 500, raw: "<h1>oops</h1>", times: 1 });
    await ui(page, "sch.governance.auditSearch").fill("林");
    await ui(page, "sch.governance.searchSubmit").click();
    await expect(ui(page, "sch.governance.loadError")).toHaveText(catalog("common.error.server"));
    await expect(entries(page)).toHaveCount(12);
  });

  test("a first load that fails, or is malformed, shows the error and no partial list", async ({ page, fake }) => {
    fake.override({ path: AUDIT, method: "GET", data: [entry(1), { id: "a-2", created_at: "2026-12-31T01:00:00Z" }] });
    await openOperations(page, fake, "#/operations/governance", "sch.governance.auditSearch");
    await expect(page.getByText(catalog("common.error.generic")).first()).toBeVisible();
    await expect(ui(page, "sch.governance.auditList")).toHaveCount(0);
  });

  test("a refused export shows the error's text; nothing is downloaded", async ({ page, fake }) => {
    let downloads = 0;
    page.on("download", () => {
      downloads += 1;
    });
    fake.override({ path: EXPORT, method: "GET", status: 500, raw: "<h1>oops</h1>" });
    await open(page, fake);
    await ui(page, "sch.governance.exportAudit").click();
    await expect(ui(page, "sch.governance.exportMessage")).toHaveText(catalog("common.error.server"));
    await expect(ui(page, "sch.governance.exportMessage")).toHaveAttribute("role", "alert");
    expect(downloads).toBe(0);
    await expect(ui(page, "sch.governance.exportAudit")).toBeEnabled();
  });
});

test("in English every text of the log is the English one", async ({ page, fake }) => {
  await open(page, fake);
  await ui(page, "core.shell.languageSelect").selectOption("en");
  await expect(page.getByRole("heading", { name: "This school's audit log" })).toBeVisible();
  await expect(ui(page, "sch.governance.searchSubmit")).toHaveText("Search");
  await expect(ui(page, "sch.governance.exportAudit")).toHaveText("Export audit CSV");
  await expect(page.getByRole("searchbox", { name: "Search the audit log" })).toHaveAttribute("placeholder", "Actor, action or target");
});

test("hostile actors and details are text", async ({ page, fake }) => {
  const hostile = '<img src=x onerror="window.__govPwned=1">';
  fake.override({ path: AUDIT, method: "GET", data: [entry(1, { user_name: hostile, detail: hostile })] });
  await open(page, fake);
  await expect(ui(page, "sch.governance.entry.a-1")).toContainText(`${hostile} · user.create`);
  await expect(page.locator("img[src=x]")).toHaveCount(0);
});
