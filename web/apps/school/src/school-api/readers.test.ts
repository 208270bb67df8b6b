import { describe, expect, test } from "vitest";
import {
  readActivation,
  readAuditEntry,
  readImportResult,
  readInvitation,
  readInvitationBatch,
} from "./accounts";
import { readAgentStatus, readSchoolDevice } from "./devices";
import { readDrilldown } from "./drilldown";
import { SCHOOL_ERRORS } from "./errors";
import { readSchoolClass, readSchoolProfile, readSchoolUser } from "./people";

const SCHOOL = "sch-qingxi";

const fixtures = {
  class: { id: "c7-1", school_id: SCHOOL, name: "七年级（1）班", grade: "七年级", headteacher_id: null, student_count: 40 },
  user: { id: "t-wang", name: "王老师", username: "wang", role: "teacher", status: "active", school_id: SCHOOL },
  profile: { id: SCHOOL, name: "青溪实验中学", grades: ["七年级", " "], subjects: ["数学"] },
  device: { id: "dev-1", school_id: SCHOOL, type: "printer", model: "M406", status: "online" },
  invitation: { id: "inv-1", name: "钱老师", username: "qian", state: "pending", revision: 1 },
  activation: { id: "s-1", name: "张一鸣", username: "stu1", code: "AB12" },
  audit: { id: "a-1", action: "user.create", created_at: "2026-12-31T01:00:00Z" },
  batch: { request_id: "tinv_1", count: 1, invitations: [{ id: "inv-1", name: "钱老师", username: "qian", state: "pending", revision: 1 }] },
};

const readers: Record<keyof typeof fixtures, (value: unknown) => unknown> = {
  class: (value) => readSchoolClass(value, SCHOOL),
  user: (value) => readSchoolUser(value, SCHOOL),
  profile: (value) => readSchoolProfile(value, SCHOOL),
  device: (value) => readSchoolDevice(value, SCHOOL),
  invitation: readInvitation,
  activation: (value) => readActivation(value),
  audit: readAuditEntry,
  batch: readInvitationBatch,
};

const { invalidResponse, scopeMismatch, notObject, invalidRole, invalidStatus, invalidInvitationState, invalidRevision } = SCHOOL_ERRORS;

// [label, reader, change to the good fixture, code]
const refusals: Array<[string, keyof typeof fixtures, Record<string, unknown> | "null" | "array", string]> = [
  ["a class that is not an object", "class", "array", notObject],
  ["a class without a name", "class", { name: "" }, invalidResponse],
  ["a class whose name is a number", "class", { name: 7 }, invalidResponse],
  ["a class of another school", "class", { school_id: "sch-other" }, scopeMismatch],
  ["a class without a school", "class", { school_id: undefined }, invalidResponse],
  ["a class id with a slash", "class", { id: "a/b" }, invalidResponse],
  ["a class id of 129 characters", "class", { id: "x".repeat(129) }, invalidResponse],
  ["a user that is null", "user", "null", notObject],
  ["a user without an id", "user", { id: undefined }, invalidResponse],
  ["a user of another school", "user", { school_id: "sch-other" }, scopeMismatch],
  ["a user with an unknown role", "user", { role: "principal" }, invalidRole],
  ["a user without a role", "user", { role: undefined }, invalidResponse],
  ["a user with an unknown status", "user", { status: "archived" }, invalidStatus],
  ["a profile of another school", "profile", { id: "sch-other" }, scopeMismatch],
  ["a profile without a name", "profile", { name: null }, invalidResponse],
  ["a device of another school", "device", { school_id: "sch-other" }, scopeMismatch],
  ["a device without an id", "device", { id: "" }, invalidResponse],
  ["an invitation of revision 0", "invitation", { revision: 0 }, invalidRevision],
  ["an invitation of a fractional revision", "invitation", { revision: 1.5 }, invalidRevision],
  ["an invitation in an unknown state", "invitation", { state: "used" }, invalidInvitationState],
  ["an invitation without a user name", "invitation", { username: undefined }, invalidResponse],
  ["an activation without a code", "activation", { code: undefined }, invalidResponse],
  ["an audit entry without an action", "audit", { action: "" }, invalidResponse],
  ["an audit entry without a time", "audit", { created_at: undefined }, invalidResponse],
  ["a batch whose invitation is bad", "batch", { invitations: [{ id: "x" }] }, invalidResponse],
  ["a batch whose secret lacks its code", "batch", { secrets: [{ invitation_id: "inv-1" }] }, invalidResponse],
];

describe("record readers", () => {
  test.each(Object.keys(fixtures) as Array<keyof typeof fixtures>)("a good %s is read", (kind) => {
    expect(() => readers[kind](fixtures[kind])).not.toThrow();
  });

  test.each(refusals)("%s is refused", (_label, kind, change, code) => {
    const value = change === "null" ? null : change === "array" ? [fixtures[kind]] : { ...fixtures[kind], ...change };
    expect(() => readers[kind](value)).toThrowError(expect.objectContaining({ message: code, code }));
  });

  test("a user keeps a hostile name as plain text and reads its application", () => {
    const user = readSchoolUser(
      { ...fixtures.user, name: "<img src=x onerror=alert(1)>", subjects: ["数学", 3, null], registration_application: { submitted_at: "2026-12-30" } },
      SCHOOL,
    );
    expect(user.name).toBe("<img src=x onerror=alert(1)>");
    expect(user.subjects).toEqual(["数学"]);
    expect(user.applied_at).toBe("2026-12-30");
    expect(Object.keys(user)).toEqual([
      "id", "name", "username", "role", "status", "phone", "email", "student_no",
      "activation_required", "applied_at", "subjects", "assignments", "registration_application",
    ]);
  });

  test("an unknown device kind is the default kind and the model falls back to the id", () => {
    const device = readSchoolDevice({ ...fixtures.device, type: "plotter", model: undefined, status: "ONLINE" }, SCHOOL);
    expect(device).toMatchObject({ type: "printer", model: "dev-1", status: "offline", calibration_status: "unknown", ip: null });
  });

  test("profile grades drop blanks and the time zone defaults", () => {
    expect(readSchoolProfile(fixtures.profile, SCHOOL)).toMatchObject({ grades: ["七年级"], school_timezone: "Asia/Shanghai" });
  });

  test("an activation takes its code from either field and a student id from the record id", () => {
    expect(readActivation({ ...fixtures.activation, activation_code: "ZZ" })).toMatchObject({ activation_code: "ZZ", student_id: "s-1", purpose: "activation" });
    expect(readActivation(fixtures.activation, "password_reset").purpose).toBe("password_reset");
  });

  test("import skips keep their reasons, whatever their shape", () => {
    expect(readImportResult({ created: 1, total: 3, skipped: [{ name: "张", reason: "重复" }, "第 3 行缺少姓名"] }).skipped).toEqual([
      { name: "张", reason: "重复" },
      { name: "", reason: "第 3 行缺少姓名" },
    ]);
  });

  test("agent printers and scanners are joined in agent order with their agent's id", () => {
    const status = readAgentStatus({
      online: true,
      agents: [
        { agentId: "a1", online: true, printers: [{ name: "P1" }], scanners: [{ localDeviceId: "s1", name: "S1" }] },
        { online: false, printers: [{ name: "P2", agentId: "own" }, "junk"] },
      ],
    });
    expect(status.printers.map((item) => [item.name, item.agentId, item.agentOnline])).toEqual([
      ["P1", "a1", true],
      ["P2", "own", false],
    ]);
    expect(status.scanners).toEqual([{ localDeviceId: "s1", name: "S1", agentId: "a1", agentOnline: true }]);
    expect("model" in (status.printers[0] ?? {})).toBe(false);
    expect(status.lastPollAt).toBeNull();
  });
});

describe("drill-down", () => {
  const base = { grades: ["七年级"], subjects: ["数学"], tasks: [], classes: [] };

  test.each<[string, Record<string, unknown>, number, string]>([
    ["a rate of a third of 3 answers", { answer_count: 3, excellent_rate: 33.3 }, 1, "33.3"],
    ["no answers", { answer_count: 0, excellent_rate: 50 }, 0, "0.0"],
    ["a rate above 100", { answer_count: 4, excellent_rate: 180 }, 4, "100.0"],
    ["a sent excellent count", { answer_count: 8, excellent_rate: 10, excellent: { count: 6 } }, 6, "75.0"],
  ])("excellent figures: %s", (_label, figures, excellentCount, pct) => {
    const reply = readDrilldown({ ...base, classes: [{ id: "c1", ...figures }] }, null);
    expect(reply.classes[0]).toMatchObject({ excellent_count: excellentCount, excellent_pct: pct });
  });

  test("enrolled counts come from the class list when it was read", () => {
    const classes = [{ id: "c1", student_count: 30 }];
    expect(readDrilldown({ ...base, classes }, new Map([["c1", 42]])).classes[0]?.enrolled_count).toBe(42);
    expect(readDrilldown({ ...base, classes }, null).classes[0]?.enrolled_count).toBe(30);
  });

  test.each<[string, Record<string, unknown>]>([
    ["tasks that are not a list", { tasks: {} }],
    ["a class that is not an object", { classes: ["c1"] }],
    ["grades that are text", { grades: "七年级" }],
  ])("%s fail the whole reply", (_label, change) => {
    expect(() => readDrilldown({ ...base, ...change }, null)).toThrow();
  });
});
