// The school client's CSV exports in Chromium: the browser's own download, with the cleaned file
// name, exactly one byte-order mark and the bytes the service sent; the query reaches the
// service decoded.
import type { Page } from "@playwright/test";
import { readFile } from "node:fs/promises";
import { DEMO_PASSWORD, expect, test, type Fake } from "./support/fixtures";

const BOM = [0xef, 0xbb, 0xbf];

async function openSchoolHarness(page: Page, fake: Fake) {
  await page.goto(`${fake.origin}/__school-harness/`);
  await page.waitForFunction(() => window.__qbSchool !== undefined);
  expect(await page.evaluate((password) => window.__qbSchool.signIn("admin", password), DEMO_PASSWORD)).toEqual({ ok: true });
}

async function downloaded(page: Page, start: () => Promise<unknown>) {
  const [download, result] = await Promise.all([page.waitForEvent("download"), start()]);
  const bytes = await readFile(await download.path());
  return { name: download.suggestedFilename(), bytes: [...bytes], result };
}

test("an audit export downloads the matching entries under the service's name with one byte-order mark", async ({ page, fake }) => {
  await openSchoolHarness(page, fake);
  const { name, bytes, result } = await downloaded(page, () => page.evaluate(() => window.__qbSchool.exportAudit(" 王 老师#1 ")));
  expect(result).toEqual({ ok: true, value: { filename: "audit-log.csv", count: 1 } });
  expect(name).toBe("audit-log.csv");
  expect(bytes.slice(0, 3)).toEqual(BOM);
  expect(bytes.slice(3, 6)).not.toEqual(BOM);
  const textOf = Buffer.from(bytes.slice(3)).toString("utf8");
  expect(textOf.split("\r\n")[0]).toBe("时间,操作人,动作,对象,详情");
  expect(textOf).toContain("王 老师#1 修改了班级名称");
  const exported = fake.log().find((entry) => entry.path.startsWith("/api/audit-logs/export"));
  expect(Object.fromEntries(new URL(exported?.path ?? "", fake.origin).searchParams)).toEqual({ format: "csv", q: "王 老师#1" });
});

test("a service name is cleaned, its leading dots dropped, and a text that starts with two marks keeps one", async ({ page, fake }) => {
  fake.override({
    path: "/api/org/classes/c7-1/roster-export",
    data: { csv: "\uFEFF\uFEFF姓名\r\n张一鸣\r\n", filename: "..七年级/1 班.csv", count: 1 },
  });
  await openSchoolHarness(page, fake);
  const { name, bytes, result } = await downloaded(page, () => page.evaluate(() => window.__qbSchool.exportRoster("c7-1")));
  expect(result).toEqual({ ok: true, value: { filename: "____1__.csv", count: 1 } });
  expect(name).toBe("____1__.csv");
  expect(bytes).toEqual([...BOM, ...Buffer.from("姓名\r\n张一鸣\r\n", "utf8")]);
  expect(await page.evaluate(() => window.__qbSchool.links())).toBe(0);
});

test("a roster export without a name is saved under the class's default name", async ({ page, fake }) => {
  fake.override({ path: "/api/org/classes/c7-2/roster-export", data: { csv: "a,b\r\n", count: 0 } });
  await openSchoolHarness(page, fake);
  const { name } = await downloaded(page, () => page.evaluate(() => window.__qbSchool.exportRoster("c7-2")));
  expect(name).toBe("class-roster-c7-2.csv");
});

test("an export of a malformed id sends nothing and downloads nothing", async ({ page, fake }) => {
  await openSchoolHarness(page, fake);
  let downloads = 0;
  page.on("download", () => (downloads += 1));
  expect(await page.evaluate(() => window.__qbSchool.exportRoster("a/b"))).toEqual({ ok: false, message: "INVALID_SCHOOL_ID" });
  expect(fake.log().some((entry) => entry.path.includes("roster-export"))).toBe(false);
  expect(downloads).toBe(0);
});
