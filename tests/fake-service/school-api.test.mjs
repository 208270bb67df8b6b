// Checks of the fake service's school API: every read of the contract answers for the signed-in
// school, the large data set has its sizes, and ids of the wrong shape never reach a handler.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { contract } from "./contract.mjs";
import { DEMO_PASSWORD } from "./demo-data.mjs";
import { schoolData } from "./school-data.mjs";
import { startFakeService } from "./server.mjs";

const { ENVELOPE, HEADERS, SCHOOL_PATHS: P } = contract;

async function signedIn(service) {
  const login = await fetch(`${service.httpOrigin}${contract.PATHS.login}`, {
    method: "POST",
    headers: { [HEADERS.appId]: "school", "Content-Type": "application/json" },
    body: JSON.stringify({ account: "admin", password: DEMO_PASSWORD }),
  }).then((response) => response.json());
  const token = login[ENVELOPE.payload].token;
  return async (path, { method = "GET", body } = {}) => {
    const headers = { [HEADERS.appId]: "school", Authorization: `${contract.AUTH_SCHEME} ${token}` };
    if (body !== undefined) headers["Content-Type"] = "application/json";
    const response = await fetch(service.httpOrigin + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    return { status: response.status, json: await response.json() };
  };
}

describe("demo school", () => {
  let service;
  let call;
  before(async () => {
    service = await startFakeService();
    call = await signedIn(service);
  });
  after(() => service?.close());

  test("every read answers with the payload shape the client reads", async () => {
    const lists = [
      P.classes,
      `${P.users}?role=teacher`,
      `${P.users}?status=pending`,
      P.pendingRegistrations,
      `${P.invitations}?limit=100`,
      P.devices,
      P.audit,
      `${P.classes}/c7-1${P.classTeachersSuffix}`,
      `${P.classes}/c7-1${P.classStudentsSuffix}`,
    ];
    for (const path of lists) {
      const { status, json } = await call(path);
      assert.equal(status, 200, path);
      assert.ok(Array.isArray(json[ENVELOPE.payload]) && json[ENVELOPE.payload].length > 0, path);
    }
    for (const path of [P.dashboardSummary, P.adminDrilldown, P.profile, P.agentStatus, `${P.classes}/c7-1${P.classRosterExportSuffix}`, `${P.auditExport}?format=csv`]) {
      const { status, json } = await call(path);
      assert.equal(status, 200, path);
      assert.equal(typeof json[ENVELOPE.payload], "object", path);
    }
  });

  test("the class list holds only the signed-in school's classes", async () => {
    const { json } = await call(P.classes);
    assert.deepEqual(new Set(json[ENVELOPE.payload].map((item) => item.school_id)), new Set(["sch-qingxi"]));
  });

  test("the drill-down filters by grade and subject, decoded", async () => {
    const query = new URLSearchParams({ grade: "七年级", subject: "数学" });
    const { json } = await call(`${P.adminDrilldown}?${query}`);
    const reply = json[ENVELOPE.payload];
    assert.deepEqual(reply.selection, { grade: "七年级", subject: "数学" });
    assert.deepEqual(reply.tasks.map((item) => item.id), ["task-7-math-w52", "task-7-2-math"]);
    assert.deepEqual(reply.classes.map((item) => item.id), ["c7-1", "c7-2", "c7-3"]);
  });

  test("an id of the wrong shape is not found, and an assignment round-trips", async () => {
    assert.equal((await call(`${P.classes}/a%2Fb${P.classStudentsSuffix}`)).status, 404);
    const teachers = `${P.classes}/c9-1${P.classTeachersSuffix}`;
    assert.equal((await call(teachers, { method: "POST", body: { teacher_id: "t-li", subject: "历史" } })).status, 200);
    assert.equal((await call(teachers, { method: "POST", body: { teacher_id: "t-li", subject: "a/b" } })).status, 400);
    assert.equal((await call(teachers)).json[ENVELOPE.payload].length, 1);
    assert.equal((await call(`${teachers}/t-li/${encodeURIComponent("历史")}`, { method: "DELETE" })).status, 200);
    assert.equal((await call(teachers)).json[ENVELOPE.payload].length, 0);
  });

  test("an invitation batch sent twice is replayed without its codes", async () => {
    const request = { request_id: "tinv_0123456789abcdef0123456789abcdef", entries: [{ name: "钱老师", username: "qian2" }] };
    const first = (await call(P.invitationBatches, { method: "POST", body: request })).json[ENVELOPE.payload];
    assert.equal(first.secrets.length, 1);
    const again = (await call(P.invitationBatches, { method: "POST", body: request })).json[ENVELOPE.payload];
    assert.equal(again.replayed, true);
    assert.equal(again.secrets, undefined);
    const status = (await call(`${P.invitationBatches}/${request.request_id}`)).json[ENVELOPE.payload];
    assert.equal(status.status, contract.INVITATION_BATCH_STATUS.completed);
  });
});

test("the large school has its sizes", async () => {
  const service = await startFakeService({ dataSet: "large" });
  try {
    const call = await signedIn(service);
    const students = (await call(`${P.users}?role=student`)).json[ENVELOPE.payload];
    const teachers = (await call(`${P.users}?role=teacher`)).json[ENVELOPE.payload];
    const classes = (await call(P.classes)).json[ENVELOPE.payload];
    const drilldown = (await call(P.adminDrilldown)).json[ENVELOPE.payload];
    const audit = (await call(`${P.audit}?limit=5000`)).json[ENVELOPE.payload];
    assert.equal(students.length, 3000);
    // The sign-in accounts add the demo teacher to the generated 150.
    assert.equal(teachers.filter((user) => user.id.startsWith("t-")).length, 150);
    assert.equal(classes.length, 60);
    assert.equal(new Set(classes.map((item) => item.grade)).size, 6);
    assert.equal(drilldown.tasks.length, 800);
    assert.equal(audit.length, 2000);
  } finally {
    await service.close();
  }
});

test("the large school's other sizes change only the students", async () => {
  for (const [dataSet, count] of [["large-300", 300], ["large-30k", 30000]]) {
    const service = await startFakeService({ dataSet });
    try {
      const call = await signedIn(service);
      const students = (await call(`${P.users}?role=student`)).json[ENVELOPE.payload];
      const classes = (await call(P.classes)).json[ENVELOPE.payload];
      assert.equal(students.length, count, dataSet);
      assert.equal(new Set(students.map((student) => student.id)).size, count, dataSet);
      assert.equal(classes.length, 60, dataSet);
      // Spread evenly: every class has its share, none more.
      const perClass = new Map();
      for (const user of schoolData(dataSet).users.filter((one) => one.role === "student")) {
        perClass.set(user.class_id, (perClass.get(user.class_id) ?? 0) + 1);
      }
      assert.deepEqual(new Set(perClass.values()), new Set([count / 60]), dataSet);
      assert.equal(perClass.size, 60, dataSet);
    } finally {
      await service.close();
    }
  }
});
