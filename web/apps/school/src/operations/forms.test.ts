import { describe, expect, test } from "vitest";
import { IP_REQUIRED_TEXT, newDeviceBody, type DeviceFormFields } from "./deviceForm";
import {
  INCOMPLETE_ROWS_TEXT,
  batchToSend,
  inviteEntries,
  pendingAfterFailure,
  type InviteRow,
} from "./invitationBatch";
import {
  assignmentSubject,
  classBody,
  profileBody,
  splitList,
  SUBJECT_REFUSED_TEXT,
  timeZoneChoices,
} from "./orgForms";
import { subPageOfRoute } from "./subPages";
import { importBody, matchesSearch, newStudentBody, studentActions } from "./studentForms";
import { newTeacherBody, REJECT_REASON_TEXT, reviewBody, statusSwitch } from "./teacherForms";

describe("sub-page of a route", () => {
  test.each([
    ["#/operations", "agents"],
    ["#/operations/devices", "devices"],
    ["#/operations/devices?x=1", "devices"],
    ["#/operations/org", "org"],
    ["#/operations/teachers", "teachers"],
    ["#/operations/students", "students"],
    ["#/operations/governance", "governance"],
    ["#/operations/elsewhere", "agents"],
    ["#/operations/devices/more", "agents"],
  ])("%s shows %s", (route, page) => {
    expect(subPageOfRoute(route)).toBe(page);
  });
});

describe("device form", () => {
  const fields = (over: Partial<DeviceFormFields>): DeviceFormFields => ({ type: "mfp", model: "M1", location: "", ip: "", ...over });
  test.each<[string, Partial<DeviceFormFields>, unknown]>([
    ["model of spaces is ignored", { model: "   " }, { ok: false, error: "" }],
    ["fields are trimmed, blank ip left out", { model: " M1 ", location: " 2F ", ip: "  " }, { ok: true, value: { type: "mfp", model: "M1", location: "2F" } }],
    ["network printer needs an address", { type: "printer", ip: "   " }, { ok: false, error: IP_REQUIRED_TEXT }],
    ["network scanner needs an address", { type: "scanner" }, { ok: false, error: IP_REQUIRED_TEXT }],
    ["address is trimmed", { type: "scanner", ip: " 10.0.0.9 " }, { ok: true, value: { type: "scanner", model: "M1", location: "", ip: "10.0.0.9" } }],
    ["120-character model is accepted", { model: "m".repeat(120) }, { ok: true, value: { type: "mfp", model: "m".repeat(120), location: "" } }],
    ["121-character model is refused", { model: "m".repeat(121) }, { ok: false, error: "型号不能超过 120 个字符" }],
    ["81-character address is refused", { ip: "1".repeat(81) }, { ok: false, error: "IP 地址不能超过 80 个字符" }],
  ])("%s", (_label, over, expected) => {
    expect(newDeviceBody(fields(over))).toEqual(expected);
  });
});

describe("organisation forms", () => {
  test("a list text splits at every separator, trims and keeps first occurrences", () => {
    expect(splitList(" 七年级 ,八年级，九年级、 十年级\n七年级")).toEqual(["七年级", "八年级", "九年级", "十年级"]);
    expect(splitList("一年级,一年级 ，二年级、一年级")).toEqual(["一年级", "二年级"]);
    expect(splitList(" , ，\n")).toEqual([]);
  });

  test("a zone outside the fixed ones is offered once more, a fixed one is not repeated", () => {
    const zones = ["Asia/Shanghai", "Asia/Tokyo"];
    expect(timeZoneChoices(zones, "Europe/Paris")).toEqual([...zones, "Europe/Paris"]);
    expect(timeZoneChoices(zones, "Asia/Tokyo")).toEqual(zones);
    expect(timeZoneChoices(zones, "")).toEqual(zones);
  });

  test("the profile body trims, splits and falls back to the default zone", () => {
    const body = profileBody(
      { name: " 青溪 ", stage: " 初中 ", region: " 杭州 ", grades: "七年级,八年级", subjects: "数学、 语文", timezone: "  " },
      "Asia/Shanghai",
    );
    expect(body).toEqual({
      ok: true,
      value: { name: "青溪", stage: "初中", region: "杭州", grades: ["七年级", "八年级"], subjects: ["数学", "语文"], school_timezone: "Asia/Shanghai" },
    });
    expect(profileBody({ name: "  ", stage: "", region: "", grades: "", subjects: "", timezone: "" }, "Z")).toEqual({ ok: false, error: "" });
    expect(profileBody({ name: "x", stage: "s".repeat(41), region: "", grades: "", subjects: "", timezone: "" }, "Z")).toEqual({
      ok: false,
      error: "学段不能超过 40 个字符",
    });
  });

  test("a class needs both name and grade", () => {
    expect(classBody({ name: " 1班 ", grade: " 七年级 " })).toEqual({ ok: true, value: { name: "1班", grade: "七年级" } });
    expect(classBody({ name: "1班", grade: " " })).toEqual({ ok: false, error: "" });
    expect(classBody({ name: "n".repeat(161), grade: "七年级" })).toEqual({ ok: false, error: "班级名称不能超过 160 个字符" });
  });

  test.each([
    [" 数学 ", { ok: true, value: "数学" }],
    ["   ", { ok: false, error: "" }],
    ["a/b", { ok: false, error: SUBJECT_REFUSED_TEXT }],
    ["a\\b", { ok: false, error: SUBJECT_REFUSED_TEXT }],
    ["100%", { ok: false, error: SUBJECT_REFUSED_TEXT }],
    [" . ", { ok: false, error: SUBJECT_REFUSED_TEXT }],
    ["..", { ok: false, error: SUBJECT_REFUSED_TEXT }],
    ["...", { ok: true, value: "..." }],
    ["C++ 与 #编程?", { ok: true, value: "C++ 与 #编程?" }],
  ])("assignment subject %j", (subject, expected) => {
    expect(assignmentSubject(subject)).toEqual(expected);
  });
});

describe("teacher forms", () => {
  test.each([
    ["rejection with one character is not sent", "disabled", " 否 ", { ok: false, error: REJECT_REASON_TEXT }],
    ["rejection with two characters is sent trimmed", "disabled", " 不符 ", { ok: true, value: { status: "disabled", expected_status: "pending", reason: "不符" } }],
    ["approval with an empty reason has no reason", "active", "  ", { ok: true, value: { status: "active", expected_status: "pending" } }],
    ["reason past 1,000 characters is refused", "active", "r".repeat(1001), { ok: false, error: "原因不能超过 1000 个字符" }],
  ] as const)("%s", (_label, decision, reason, expected) => {
    expect(reviewBody(decision, "pending", reason)).toEqual(expected);
  });

  test("a teacher is created with trimmed names, the password as typed and the phone only when given", () => {
    expect(newTeacherBody({ name: " 王 ", username: " wang ", password: " pass6 ", phone: "  " })).toEqual({
      ok: true,
      value: { name: "王", username: "wang", password: " pass6 " },
    });
    expect(newTeacherBody({ name: "王", username: "wang", password: "12345", phone: "" })).toEqual({ ok: false, error: "" });
    expect(newTeacherBody({ name: "王", username: "wang", password: "123456", phone: " 138 " })).toMatchObject({ value: { phone: "138" } });
  });

  test("an applicant is reviewed, any other teacher is switched", () => {
    expect(statusSwitch({ status: "active", registration_application: { status: "approved" } })).toEqual({ review: "disabled" });
    expect(statusSwitch({ status: "disabled", registration_application: { status: "rejected" } })).toEqual({ review: "active" });
    expect(statusSwitch({ status: "active", registration_application: null })).toEqual({ status: "disabled" });
    expect(statusSwitch({ status: "pending", registration_application: null })).toEqual({ status: "active" });
  });
});

describe("invitation batch", () => {
  const rows = (...pairs: [string, string][]): InviteRow[] => pairs.map(([name, username]) => ({ name, username }));
  let counter = 0;
  const newId = () => `batch-${++counter}`;

  test("user names go in lower case; empty rows are dropped; incomplete rows are refused", () => {
    expect(inviteEntries(rows([" 王 ", " WangLi "]))).toEqual({ ok: true, value: [{ name: "王", username: "wangli" }] });
    expect(inviteEntries(rows(["", ""], [" ", " "], ["", ""], ["李", "li"]))).toEqual({ ok: true, value: [{ name: "李", username: "li" }] });
    expect(inviteEntries(rows(["王", ""]))).toEqual({ ok: false, error: INCOMPLETE_ROWS_TEXT });
    expect(inviteEntries(rows(["", ""]))).toEqual({ ok: false, error: INCOMPLETE_ROWS_TEXT });
    expect(inviteEntries(rows(["王", "u".repeat(33)]))).toEqual({ ok: false, error: "登录名不能超过 32 个字符" });
  });

  test("a pending batch is resent as it was, whatever the rows now hold", () => {
    const first = batchToSend(null, rows(["王", "wang"]), newId);
    if (!first.ok) throw new Error("refused");
    const again = batchToSend(first.value, rows(["李", "li"]), newId);
    expect(again).toEqual({ ok: true, value: first.value });
    expect(batchToSend(first.value, rows(["李", ""]), newId)).toEqual({ ok: false, error: INCOMPLETE_ROWS_TEXT });
  });

  test.each([
    ["network failure keeps it", { kind: "network", code: "NETWORK" }, true],
    ["time-out keeps it", { kind: "network", code: "REQUEST_TIMEOUT" }, true],
    ["service failure keeps it", { kind: "server", code: "HTTP_502" }, true],
    ["validation refusal clears it", { kind: "validation", code: "DUPLICATE_USERNAME" }, false],
    ["forbidden clears it", { kind: "forbidden", code: "HTTP_403" }, false],
    ["a thrown text clears it", "boom", false],
  ])("%s", (_label, error, kept) => {
    const sent = { request_id: "r", entries: [{ name: "王", username: "wang" }] };
    expect(pendingAfterFailure(sent, error)).toBe(kept ? sent : null);
  });
});

describe("students", () => {
  const student = { name: "张三", username: "ZhangSan", student_no: "S-001" };
  test.each([
    ["zhangsan", true],
    [" ZHANGSAN ", true],
    ["s-00", true],
    ["张", true],
    ["   ", true],
    ["李", false],
  ])("search %j finds the student: %s", (search, found) => {
    expect(matchesSearch(student, search)).toBe(found);
  });

  test("create sends trimmed fields, the student number only when given, and needs a class", () => {
    expect(newStudentBody({ name: " 张三 ", username: " zs ", studentNo: " ", classId: "c1" })).toEqual({
      ok: true,
      value: { name: "张三", username: "zs", class_id: "c1" },
    });
    expect(newStudentBody({ name: "张三", username: "zs", studentNo: " 7 ", classId: "c1" })).toMatchObject({ value: { student_no: "7" } });
    expect(newStudentBody({ name: "张三", username: "zs", studentNo: "", classId: "" })).toEqual({ ok: false, error: "" });
  });

  test.each([
    [{ status: "active", activation_required: true }, ["renew"]],
    [{ status: "disabled", activation_required: true }, ["restore"]],
    [{ status: "pending", activation_required: true }, []],
    [{ status: "active", activation_required: false }, ["reset", "toggle"]],
    [{ status: "disabled", activation_required: false }, ["toggle"]],
  ])("%o offers %o", (state, actions) => {
    expect(studentActions(state)).toEqual(actions);
  });

  test("an import needs a class and a CSV that is not blank, and sends the text as typed", () => {
    expect(importBody("c1", " 甲,jia \n")).toEqual({ ok: true, value: { class_id: "c1", csv: " 甲,jia \n" } });
    expect(importBody("c1", " \n\t")).toMatchObject({ ok: false });
    expect(importBody("", "甲,jia")).toMatchObject({ ok: false });
  });
});
