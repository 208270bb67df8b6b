// The fake service refuses the operations writes a real service would refuse, with the contract's
// codes, and lets the sound ones through to change the records.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import { contract } from "./contract.mjs";
import { DEMO_PASSWORD } from "./demo-data.mjs";
import { startFakeService } from "./server.mjs";

const { ENVELOPE, HEADERS, SCHOOL_PATHS: P, SCHOOL_WRITE_CODES: C, SERVICE_CODES } = contract;
const REQUEST_ID = `${contract.INVITATION_REQUEST_PREFIX}${"ab".repeat(16)}`;

let service;
let token;
before(async () => {
  service = await startFakeService();
});
after(() => service?.close());
beforeEach(async () => {
  service.reset();
  const answer = await fetch(`${service.httpOrigin}${contract.PATHS.login}`, {
    method: "POST",
    headers: { [HEADERS.appId]: "school", "Content-Type": "application/json" },
    body: JSON.stringify({ account: "admin", password: DEMO_PASSWORD }),
  }).then((response) => response.json());
  token = answer[ENVELOPE.payload].token;
});

async function send(method, path, body) {
  const response = await fetch(service.httpOrigin + path, {
    method,
    headers: { [HEADERS.appId]: "school", Authorization: `${contract.AUTH_SCHEME} ${token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  return { status: response.status, code: json[ENVELOPE.code] };
}

const profile = { name: "青溪实验中学", stage: "初中", region: "杭州", grades: ["七年级"], subjects: ["数学"], school_timezone: "Asia/Shanghai" };
const teacher = (fields = {}) => ({ name: "新老师", username: "new.t", password: "secret6", role: "teacher", ...fields });
const student = (fields = {}) => ({ name: "新同学", username: "new.s", class_id: "c7-1", role: "student", ...fields });

describe("refused writes", () => {
  const cases = [
    ["profile without a name", "PATCH", P.profile, { ...profile, name: " " }, 400, C.invalidName],
    ["profile in an unknown zone", "PATCH", P.profile, { ...profile, school_timezone: "Mars/Olympus" }, 400, C.invalidTimeZone],
    ["class name past 160 characters", "POST", P.classes, { name: "班".repeat(161), grade: "七年级" }, 400, C.invalidName],
    ["class with a disabled head teacher", "POST", P.classes, { name: "新班", grade: "七年级", headteacher_id: "t-zhao" }, 400, C.invalidTeacher],
    ["class of a name the grade has", "POST", P.classes, { name: "七年级（1）班", grade: "七年级" }, 409, C.duplicateClass],
    ["assignment of a teacher of no school", "POST", `${P.classes}/c7-1${P.classTeachersSuffix}`, { teacher_id: "t-none", subject: "数学" }, 400, C.invalidTeacher],
    ["assignment in another school's class", "POST", `${P.classes}/c-other-1${P.classTeachersSuffix}`, { teacher_id: "t-wang", subject: "数学" }, 400, C.invalidClass],
    ["assignment of a subject with a slash", "POST", `${P.classes}/c7-1${P.classTeachersSuffix}`, { teacher_id: "t-wang", subject: "a/b" }, 400, "INVALID_SUBJECT"],
    ["removal of a student of another class", "DELETE", `${P.classes}/c7-1${P.classStudentsSuffix}/s-003`, undefined, 409, C.notInClass],
    ["teacher of a taken user name", "POST", P.users, teacher({ username: "wang.t" }), 409, C.duplicateUsername],
    ["teacher of a taken user name in capitals", "POST", P.users, teacher({ username: "WANG.T" }), 409, C.duplicateUsername],
    ["teacher with a short password", "POST", P.users, teacher({ password: "12345" }), 400, C.invalidPassword],
    ["student in a class of no school", "POST", P.users, student({ class_id: "c-none" }), 400, C.invalidClass],
    ["student in another school's class", "POST", P.users, student({ class_id: "c-other-1" }), 400, C.invalidClass],
    ["user of an unknown role", "POST", P.users, student({ role: "admin" }), 400, C.invalidRole],
    ["import into another school's class", "POST", P.usersImport, { class_id: "c-other-1", csv: "甲,jia" }, 400, C.invalidClass],
    ["status with a stale expected status", "POST", `${P.users}/t-wang${P.userStatusSuffix}`, { status: "disabled", expected_status: "disabled" }, 409, C.statusConflict],
    ["status of an unknown word", "POST", `${P.users}/t-wang${P.userStatusSuffix}`, { status: "gone", expected_status: "active" }, 400, C.invalidStatus],
    ["renewal of an activated student", "POST", `${P.users}/s-001${P.userActivationSuffix}`, {}, 409, C.statusConflict],
    ["restore that expects the wrong status", "POST", `${P.users}/s-010${P.userActivationSuffix}`, { restore_disabled: true, expected_status: "active" }, 409, C.statusConflict],
    ["reset without confirmation", "POST", `${P.users}/s-001${P.userResetSuffix}`, {}, 400, C.confirmationRequired],
    ["reset of a student not yet activated", "POST", `${P.users}/s-009${P.userResetSuffix}`, { confirm: true }, 409, C.statusConflict],
    ["approval notice to a teacher never approved", "POST", `${P.users}/t-wang${P.teacherActionSuffix}`, {}, 409, C.statusConflict],
    ["batch of a malformed request id", "POST", P.invitationBatches, { request_id: "batch-1", entries: [{ name: "甲", username: "jia" }] }, 400, C.invalidRequestId],
    ["batch of no entries", "POST", P.invitationBatches, { request_id: REQUEST_ID, entries: [] }, 400, C.invalidEntries],
    ["batch of a taken user name", "POST", P.invitationBatches, { request_id: REQUEST_ID, entries: [{ name: "甲", username: "li.t" }] }, 409, C.duplicateUsername],
    ["batch inviting a pending invitation's user name", "POST", P.invitationBatches, { request_id: REQUEST_ID, entries: [{ name: "甲", username: "qian.t" }] }, 409, C.duplicateUsername],
    ["batch naming one user twice", "POST", P.invitationBatches, { request_id: REQUEST_ID, entries: [{ name: "甲", username: "jia" }, { name: "乙", username: "jia" }] }, 409, C.duplicateUsername],
    ["revoke of a stale revision", "POST", `${P.invitations}/inv-1${P.invitationRevokeSuffix}`, { expected_revision: 2 }, 409, C.staleRevision],
    ["revoke of a consumed invitation", "POST", `${P.invitations}/inv-2${P.invitationRevokeSuffix}`, { expected_revision: 2 }, 409, C.invitationNotPending],
    ["network printer without an address", "POST", P.devices, { type: "printer", model: "P", location: "" }, 400, C.addressRequired],
    ["device of an unknown kind", "POST", P.devices, { type: "plotter", model: "P", location: "" }, 400, C.invalidDeviceType],
    ["device model with spaces around it", "POST", P.devices, { type: "mfp", model: " P ", location: "" }, 400, C.invalidName],
    ["removal of a device of no school", "DELETE", `${P.devices}/dev-none`, undefined, 404, SERVICE_CODES.notFound],
    ["audit read of no entries", "GET", `${P.audit}?limit=0`, undefined, 400, contract.SCHOOL_READ_CODES.invalidLimit],
    ["audit read of a limit that is no number", "GET", `${P.audit}?limit=ten`, undefined, 400, contract.SCHOOL_READ_CODES.invalidLimit],
    ["audit export in another format", "GET", `${P.auditExport}?format=xlsx`, undefined, 400, contract.SCHOOL_READ_CODES.invalidFormat],
  ];
  for (const [label, method, path, body, status, code] of cases) {
    test(label, async () => {
      assert.deepEqual(await send(method, path, body), { status, code });
    });
  }
});

describe("sound writes", () => {
  test("a batch sent again under its request id is answered from the first send, not refused", async () => {
    const batch = { request_id: REQUEST_ID, entries: [{ name: "甲", username: "jia" }] };
    assert.equal((await send("POST", P.invitationBatches, batch)).status, 200);
    assert.equal((await send("POST", P.invitationBatches, batch)).status, 200);
  });

  test("writes that fit the records pass their checks", async () => {
    const writes = [
      ["PATCH", P.profile, profile],
      ["POST", P.classes, { name: "七年级（4）班", grade: "七年级", headteacher_id: "t-wang" }],
      ["POST", P.users, teacher()],
      ["POST", P.users, student({ student_no: "20269999" })],
      ["POST", `${P.users}/t-sun${P.userStatusSuffix}`, { status: "active", expected_status: "pending", reason: "资料齐全" }],
      ["POST", `${P.users}/s-009${P.userActivationSuffix}`, {}],
      ["POST", `${P.users}/s-010${P.userActivationSuffix}`, { restore_disabled: true, expected_status: "disabled" }],
      ["POST", `${P.users}/s-001${P.userResetSuffix}`, { confirm: true }],
      ["POST", `${P.invitations}/inv-1${P.invitationRevokeSuffix}`, { expected_revision: 1 }],
      ["POST", P.devices, { type: "mfp", model: "Canon", location: "" }],
      ["DELETE", `${P.classes}/c7-1${P.classStudentsSuffix}/s-001`, undefined],
    ];
    for (const [method, path, body] of writes) {
      const answer = await send(method, path, body);
      assert.equal(answer.status, 200, `${method} ${path}: ${answer.code}`);
    }
  });

  test("an import skips rows without a name, of a malformed or taken user name (any case), and of a name twice", async () => {
    const csv = "甲,jia.s,1\n,nobody\n乙,WANG.T\n丙,bad name\n丁,JIA.S\n\n戊,wu.s";
    const response = await fetch(service.httpOrigin + P.usersImport, {
      method: "POST",
      headers: { [HEADERS.appId]: "school", Authorization: `${contract.AUTH_SCHEME} ${token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ class_id: "c7-1", csv }),
    });
    const result = (await response.json())[ENVELOPE.payload];
    assert.equal(result.created, 2);
    assert.equal(result.total, 6);
    assert.deepEqual(result.skipped.map((row) => row.name), ["", "乙", "丙", "丁"]);
    assert.deepEqual(result.activations.map((item) => item.username), ["jia.s", "wu.s"]);
  });
});
