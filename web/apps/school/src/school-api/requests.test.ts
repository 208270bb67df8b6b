// @vitest-environment jsdom
import type { RequestClient } from "@quillbrook/core";
import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanCsvFilename, csvBytes, CSV_MEDIA_TYPE } from "./csv";
import { SCHOOL_ERRORS } from "./errors";
import { buildOverview, loadOverview } from "./overview";
import type { Drilldown } from "./drilldown";
import {
  assignTeacher,
  auditExportPath,
  auditPath,
  drilldownPath,
  exportAudit,
  newBatchRequestId,
  removeDevice,
  testDevice,
  unassignTeacher,
} from "./requests";

afterEach(() => vi.restoreAllMocks());

/** A request client that records each call and answers from `answers` by path. */
function recordingApi(answers: Record<string, unknown> = {}, failing: ReadonlySet<string> = new Set()) {
  const calls: string[] = [];
  const answer = (verb: string) => async (path: string) => {
    calls.push(`${verb} ${path}`);
    if (failing.has(path)) throw new Error("down");
    return answers[path] ?? {};
  };
  const api = { get: answer("GET"), post: answer("POST"), put: answer("PUT"), patch: answer("PATCH"), del: answer("DELETE") };
  return { api: api as unknown as RequestClient, calls };
}

describe("paths", () => {
  test.each<[string, (api: RequestClient) => Promise<unknown>]>([
    ["a device id with a slash", (api) => removeDevice(api, "a/b")],
    ["a device id with a dot segment", (api) => testDevice(api, "..")],
    ["an empty class id", (api) => assignTeacher(api, "", "t-1", "数学")],
    ["a teacher id with a space", (api) => unassignTeacher(api, "c1", "t 1", "数学")],
  ])("%s is refused before anything is sent", async (_label, call) => {
    const { api, calls } = recordingApi();
    await expect(call(api)).rejects.toMatchObject({ code: SCHOOL_ERRORS.invalidId });
    expect(calls).toEqual([]);
  });

  test.each(["a/b", "50%", "..", "\\x", " "])("the subject %j is never assigned or unassigned", async (subject) => {
    const { api, calls } = recordingApi();
    await expect(assignTeacher(api, "c1", "t-1", subject)).rejects.toMatchObject({ code: SCHOOL_ERRORS.invalidSubject });
    await expect(unassignTeacher(api, "c1", "t-1", subject)).rejects.toMatchObject({ code: SCHOOL_ERRORS.invalidSubject });
    expect(calls).toEqual([]);
  });

  test("an unassignment carries the subject percent-encoded", async () => {
    const { api, calls } = recordingApi();
    await unassignTeacher(api, "c1", "t-1", "数学");
    expect(calls).toEqual([`DELETE /api/org/classes/c1/teachers/t-1/${encodeURIComponent("数学")}`]);
  });

  test("queries are encoded and blank members are left out", () => {
    expect(drilldownPath({})).toBe("/api/dashboard/admin-drilldown");
    const path = drilldownPath({ grade: "七年级 #1", subject: "" });
    expect(new URL(path, "https://x").searchParams.get("grade")).toBe("七年级 #1");
    expect(path).not.toContain("#");
    expect(auditPath({ q: "  ", action: " user.create ", limit: 100 })).toBe("/api/audit-logs?action=user.create&limit=100");
    const exported = new URL(auditExportPath({ q: " 王 老师#1 " }), "https://x");
    expect([...exported.searchParams]).toEqual([["format", "csv"], ["q", "王 老师#1"]]);
  });

  test("a batch request id is the prefix and 32 lower-case hex digits, new each time", () => {
    const first = newBatchRequestId();
    expect(first).toMatch(/^tinv_[0-9a-f]{32}$/);
    expect(newBatchRequestId()).not.toBe(first);
  });
});

describe("CSV download", () => {
  test.each<[string, unknown, string]>([
    ["spaces, slashes and Chinese", "班级 7/1 roster.csv", "___7_1_roster.csv"],
    ["letters, digits, dot, underscore, dash", "Roster_7-1.v2.csv", "Roster_7-1.v2.csv"],
    ["a name of 200 characters", "a".repeat(200), "a".repeat(120)],
    ["a character outside the basic plane", "😀.csv", "_.csv"],
    ["a cut just after such characters", `${"😀".repeat(119)}ab`, `${"_".repeat(119)}a`],
    ["leading dots", "...hidden.csv", "hidden.csv"],
    ["only dots", "..", "export.csv"],
    ["empty", "", "export.csv"],
    ["not text", 42, "export.csv"],
  ])("file name: %s", (_label, name, cleaned) => {
    expect(cleanCsvFilename(name)).toBe(cleaned);
  });

  test("the bytes carry exactly one byte-order mark", () => {
    const bytes = csvBytes("\uFEFF\uFEFFa,b\r\n");
    expect([...bytes.slice(0, 4)]).toEqual([0xef, 0xbb, 0xbf, 0x61]);
  });

  test("an export hands back the file and saves nothing itself", async () => {
    const api = { get: async () => ({ csv: "\uFEFFa,b\r\n", filename: "审计.csv", count: 2 }) } as unknown as RequestClient;
    const created = vi.fn(() => "blob:x");
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: vi.fn() });
    const clicks = vi.spyOn(HTMLAnchorElement.prototype, "click");
    const saved = await exportAudit(api, {});
    expect(saved.count).toBe(2);
    expect(saved.file.name).toBe("__.csv");
    expect(saved.file.blob.type).toBe(CSV_MEDIA_TYPE);
    const bytes = await new Promise<ArrayBuffer>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.readAsArrayBuffer(saved.file.blob);
    });
    expect([...new Uint8Array(bytes)]).toEqual([0xef, 0xbb, 0xbf, 0x61, 0x2c, 0x62, 0x0d, 0x0a]);
    expect(created).not.toHaveBeenCalled();
    expect(clicks).not.toHaveBeenCalled();
  });

  test("an audit export whose signal fired meanwhile downloads nothing", async () => {
    const controller = new AbortController();
    const api = {
      get: async () => {
        controller.abort();
        return { csv: "a", filename: "a.csv", count: 1 };
      },
    } as unknown as RequestClient;
    const created = vi.fn(() => "blob:x");
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: vi.fn() });
    await expect(exportAudit(api, {}, controller.signal)).rejects.toMatchObject({ name: "AbortError" });
    expect(created).not.toHaveBeenCalled();
  });
});

describe("overview figures", () => {
  const summary = { counts: { students: 80, classes: 2, gradedAnswers: 50, tasks: 9 } };
  const task = (fields: Partial<Drilldown["tasks"][number]>): Drilldown["tasks"][number] => ({
    id: "t1", name: "作业", class_id: "c1", class_name: "一班", grade: "", subject: "", status: "published", created_at: "",
    answer_count: 0, student_count: 0, avg_rate: 90, pass_rate: 90, excellent_rate: 0, publish_status: "", ...fields,
  });
  const drill = (tasks: Drilldown["tasks"]): Drilldown => ({ grades: [], subjects: [], selection: { grade: null, subject: null }, tasks, classes: [] });
  const enrolled40 = new Map([["c1", 40]]);

  test.each<[string, Partial<Drilldown["tasks"][number]>, string | null]>([
    ["30 of 40 is not low", { answer_count: 30 }, null],
    ["29 of 40 is low", { answer_count: 29 }, "29/40 (72.5%)"],
    ["avg 65 and pass 70 are not low", { answer_count: 40, avg_rate: 65, pass_rate: 70 }, null],
    ["avg 64.9 is low", { answer_count: 40, avg_rate: 64.9 }, "64.9%"],
    ["a review waiting for publication", { answer_count: 40, publish_status: "pending" }, ""],
  ])("%s", (_label, fields, ratio) => {
    const record = buildOverview(summary, drill([task(fields)]), enrolled40, null, null);
    expect(record.anomalies.map((alert) => alert.ratioDisplay)).toEqual(ratio === null ? [] : [ratio]);
  });

  test("a task without answers never gives a low-score alert", () => {
    const record = buildOverview(summary, drill([task({ avg_rate: 10, pass_rate: 10 })]), null, null, null);
    expect(record.anomalies).toEqual([]);
  });

  test.each<[string, unknown, number]>([
    ["87.5", 87.5, 87.5],
    ["90", 90, 90],
    ["87.46", 87.46, 87.5],
  ])("a service pct of %s", (_label, pct, shown) => {
    expect(buildOverview({ ...summary, submissionRate: { numerator: 1, denominator: 2, pct } }, null, null, null, null).submissionRate.pct).toBe(shown);
  });

  test("the rate falls back to the tasks, then to the counts", () => {
    const tasks = [task({ answer_count: 30 }), task({ id: "t2", class_id: "c9", student_count: 10, answer_count: 12 })];
    expect(buildOverview(summary, drill(tasks), enrolled40, null, null).submissionRate).toEqual({ numerator: 42, denominator: 52, pct: 80.8 });
    expect(buildOverview(summary, null, null, null, null).submissionRate).toEqual({ numerator: 50, denominator: 80, pct: 62.5 });
  });

  test("sent alerts are used as sent: an empty list derives nothing, ignorable ones are dropped", () => {
    const pendingUser = { id: "u1", name: "孙老师" } as never;
    expect(buildOverview({ ...summary, anomalies: [] }, drill([task({ answer_count: 1 })]), enrolled40, [pendingUser], null).anomalies).toEqual([]);
    const sent = buildOverview({ ...summary, anomalies: [{ severity: "info" }, "x", { severity: "pending_approval", issue: "待审" }, { id: "a9" }] }, null, null, null, null);
    expect(sent.anomalies.map((alert) => [alert.id, alert.severity, alert.targetRoute])).toEqual([
      ["alert-2", "pending_approval", "#/operations/teachers"],
      ["a9", "warning", "#/teaching"],
    ]);
  });

  test.each<[unknown, number]>([
    [-3, 0],
    [4, 4],
    [2.5, 1],
  ])("pendingReviewTasks %j shows %i", (sent, shown) => {
    const tasks = drill([task({ status: "collecting" })]);
    expect(buildOverview({ ...summary, pendingReviewTasks: sent }, tasks, null, null, null).pendingReviewTasks).toBe(shown);
  });

  test("optional reads may fail; the summary may not", async () => {
    const summaryPath = "/api/dashboard/school-summary";
    const loaded = await loadOverview(recordingApi({ [summaryPath]: summary }, new Set(["/api/org/classes", "/api/devices"])).api, "s");
    expect(loaded.counts.students).toBe(80);
    await expect(loadOverview(recordingApi({}, new Set([summaryPath])).api, "s")).rejects.toThrow("down");
    await expect(loadOverview(recordingApi({ [summaryPath]: { counts: [] } }).api, "s")).rejects.toMatchObject({ code: SCHOOL_ERRORS.notObject });
  });
});
