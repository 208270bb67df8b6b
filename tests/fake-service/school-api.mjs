// The fake service's school administration API, on the demo school (or the large one): every
// read of the administrator screens, and the writes as plain successes that change the records
// the way the service would. Paths with ids are matched as patterns (":name" is one segment).
import { randomBytes } from "node:crypto";
import { ApiError, requireUser, success } from "./api.mjs";
import { contract } from "./contract.mjs";

const {
  SCHOOL_PATHS: P,
  SCHOOL_QUERY: Q,
  SCHOOL_ID_PATTERN,
  UNSAFE_PATH_SUBJECT,
  TEACHER_ROLE,
  STUDENT_ROLE,
  SUMMARY_COUNTS,
  INVITATION_BATCH_STATUS,
  ACTIVATION_PURPOSES,
  AUDIT_EXPORT_FORMAT,
  CSV_EXPORT_FIELDS,
  TASK_STATUS,
  DEVICE_TYPES,
  SCHOOL_READ_CODES,
} = contract;

/** The audit entries one read returns when it names no limit. */
const AUDIT_DEFAULT_LIMIT = 100;

const SUBJECT_ORDER = ["语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理", "政治"];

function schoolOf(state, request) {
  const { user } = requireUser(state, request);
  return { user, school: state.data.school, schoolId: user.school_id };
}

function body(request) {
  const value = request.json;
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new ApiError(400, "INVALID_BODY", "a JSON object is required");
  return value;
}

function found(item, what = "not found") {
  if (!item) throw new ApiError(404, contract.SERVICE_CODES.notFound, what);
  return item;
}

const average = (values) => (values.length === 0 ? 0 : values.reduce((sum, value) => sum + value, 0) / values.length);
const tenth = (value) => Math.round(value * 10) / 10;

/** A rate over tasks, weighted by their answers. */
function weighted(tasks, member) {
  const answers = tasks.reduce((sum, item) => sum + item.answer_count, 0);
  if (answers === 0) return 0;
  return tenth(tasks.reduce((sum, item) => sum + item[member] * item.answer_count, 0) / answers);
}

export function ownClasses(school, schoolId) {
  return school.classes.filter((item) => item.school_id === schoolId);
}

function listedUser(user) {
  const { class_id: _classId, account: _account, ...shown } = user;
  return { ...shown };
}

export function ownUsers(state, schoolId) {
  return [...state.data.users.filter((user) => user.school_id === schoolId && user.role !== "admin"), ...state.data.school.users.filter((user) => user.school_id === schoolId)];
}

/** A user name: a letter or digit, then up to 31 letters, digits, ".", "_" or "-". */
export const USERNAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,31}$/;

/** Every user name in the service is taken once, whatever its case, pending invitations included. */
export function usernameTaken(state, username) {
  const wanted = username.toLowerCase();
  const users = [...state.data.users, ...state.data.school.users];
  return (
    users.some((user) => user.username?.toLowerCase() === wanted) ||
    state.data.school.invitations.some((item) => item.username.toLowerCase() === wanted && item.state === "pending")
  );
}

function findUser(state, schoolId, id) {
  return found(ownUsers(state, schoolId).find((user) => user.id === id), "no such user");
}

function stamp(state) {
  return new Date(Date.now() + state.clockOffsetMs).toISOString();
}

function newId(prefix) {
  return `${prefix}-${randomBytes(6).toString("hex")}`;
}

function activationOf(user, purpose = ACTIVATION_PURPOSES.activation) {
  return {
    student_id: user.id,
    name: user.name,
    username: user.username,
    activation_code: randomBytes(4).toString("hex").toUpperCase(),
    expires_at: "2027-01-07T00:00:00+08:00",
    purpose,
  };
}

function audit(state, actor, action, target, detail = "") {
  state.data.school.audit.unshift({
    id: newId("audit"),
    user_id: actor.id,
    user_name: actor.name,
    action,
    target,
    detail,
    created_at: stamp(state),
  });
}

function csvField(value) {
  const textValue = String(value ?? "");
  return /[",\n\r]/.test(textValue) ? `"${textValue.replaceAll('"', '""')}"` : textValue;
}

function csvOf(header, rows) {
  return [header, ...rows].map((row) => row.map(csvField).join(",")).join("\r\n") + "\r\n";
}

// --- Reads --------------------------------------------------------------------------------------

function summary(state, request) {
  const { school, schoolId } = schoolOf(state, request);
  const users = ownUsers(state, schoolId);
  const tasks = school.tasks;
  const published = tasks.filter((item) => item.status === TASK_STATUS.published);
  const counts = {
    teachers: users.filter((user) => user.role === TEACHER_ROLE && user.status !== "pending").length,
    students: ownClasses(school, schoolId).reduce((sum, item) => sum + item.student_count, 0),
    classes: ownClasses(school, schoolId).length,
    papers: tasks.length,
    tasks: tasks.length,
    gradedAnswers: published.reduce((sum, item) => sum + item.answer_count, 0),
    devices: school.devices.length,
    reports: published.length,
  };
  const byKey = (key) => {
    const groups = new Map();
    for (const item of tasks) groups.set(item[key], [...(groups.get(item[key]) ?? []), item.avg_rate]);
    return [...groups].map(([name, rates]) => ({ [key]: name, rate: tenth(average(rates)) }));
  };
  return success({
    counts: Object.fromEntries(SUMMARY_COUNTS.map((name) => [name, counts[name]])),
    gradeCompare: byKey("grade"),
    subjectRank: byKey("subject").sort((left, right) => right.rate - left.rate),
  });
}

function drilldown(state, request) {
  const { school, schoolId } = schoolOf(state, request);
  const grade = request.search.get(Q.grade);
  const subject = request.search.get(Q.subject);
  const classes = ownClasses(school, schoolId);
  const classById = new Map(classes.map((item) => [item.id, item]));
  const tasks = school.tasks
    .filter((item) => classById.has(item.class_id))
    .filter((item) => (grade === null || item.grade === grade) && (subject === null || item.subject === subject))
    .map((item) => ({ ...item, class_name: classById.get(item.class_id).name, student_count: classById.get(item.class_id).student_count }));
  const grades = [...new Set(classes.map((item) => item.grade))];
  const subjects = SUBJECT_ORDER.filter((name) => school.tasks.some((item) => item.subject === name));
  const shownClasses = classes
    .filter((item) => grade === null || item.grade === grade)
    .map((item) => {
      const own = tasks.filter((entry) => entry.class_id === item.id);
      return {
        id: item.id,
        name: item.name,
        grade: item.grade,
        task_count: own.length,
        answer_count: own.reduce((sum, entry) => sum + entry.answer_count, 0),
        student_count: Math.min(item.student_count, Math.max(0, ...own.map((entry) => entry.answer_count))),
        avg_rate: weighted(own, "avg_rate"),
        pass_rate: weighted(own, "pass_rate"),
        excellent_rate: weighted(own, "excellent_rate"),
      };
    });
  return success({ grades, subjects, selection: { grade, subject }, tasks, classes: shownClasses });
}

function usersList(state, request) {
  const { schoolId } = schoolOf(state, request);
  const role = request.search.get(Q.role);
  const status = request.search.get(Q.status);
  return success(
    ownUsers(state, schoolId)
      .filter((user) => (role === null || user.role === role) && (status === null || user.status === status))
      .map(listedUser),
  );
}

function auditMatches(request, entries) {
  const q = request.search.get(Q.q)?.toLowerCase();
  const action = request.search.get(Q.action);
  return entries.filter(
    (entry) =>
      (action === null || entry.action === action) &&
      (q === undefined || [entry.user_name, entry.action, entry.target, entry.detail].some((field) => field.toLowerCase().includes(q))),
  );
}

function classRoster(state, schoolId, classId) {
  return ownUsers(state, schoolId).filter((user) => user.role === STUDENT_ROLE && user.class_id === classId);
}

function ownClass(school, schoolId, id) {
  return found(ownClasses(school, schoolId).find((item) => item.id === id), "no such class");
}

// --- Routes -------------------------------------------------------------------------------------

/** [method, path pattern, handler(state, request, params)]. */
export const schoolRoutes = [
  ["GET", P.dashboardSummary, summary],
  ["GET", P.adminDrilldown, drilldown],

  ["GET", P.profile, (state, request) => {
    const { schoolId } = schoolOf(state, request);
    return success({ ...state.data.schools[schoolId], ...state.data.school.profile });
  }],
  ["PATCH", P.profile, (state, request) => {
    const { user, schoolId } = schoolOf(state, request);
    const fields = body(request);
    const { name, ...rest } = fields;
    if (typeof name === "string" && name.trim() !== "") state.data.schools[schoolId].name = name;
    if (typeof rest.school_timezone === "string") state.data.schools[schoolId].school_timezone = rest.school_timezone;
    Object.assign(state.data.school.profile, rest);
    audit(state, user, "profile.update", schoolId);
    return success({ ...state.data.schools[schoolId], ...state.data.school.profile });
  }],

  ["GET", P.classes, (state, request) => {
    const { school, schoolId } = schoolOf(state, request);
    return success(ownClasses(school, schoolId).map((item) => ({ ...item })));
  }],
  ["POST", P.classes, (state, request) => {
    const { user, school, schoolId } = schoolOf(state, request);
    const fields = body(request);
    const id = newId("c");
    school.classes.push({ id, school_id: schoolId, name: String(fields.name ?? ""), grade: String(fields.grade ?? ""), headteacher_id: fields.headteacher_id ?? null, student_count: 0 });
    audit(state, user, "class.create", id);
    return success({ id });
  }],
  ["PATCH", `${P.classes}/:id`, (state, request, { id }) => {
    const { school, schoolId } = schoolOf(state, request);
    const target = ownClass(school, schoolId, id);
    const fields = body(request);
    if (typeof fields.name === "string") target.name = fields.name;
    if (typeof fields.grade === "string") target.grade = fields.grade;
    return success(null);
  }],
  ["GET", `${P.classes}/:id${P.classTeachersSuffix}`, (state, request, { id }) => {
    const { school, schoolId } = schoolOf(state, request);
    ownClass(school, schoolId, id);
    const users = ownUsers(state, schoolId);
    return success(
      school.assignments
        .filter((item) => item.class_id === id)
        .map((item) => ({ teacher_id: item.teacher_id, teacher_name: users.find((user) => user.id === item.teacher_id)?.name ?? item.teacher_id, subject: item.subject })),
    );
  }],
  ["POST", `${P.classes}/:id${P.classTeachersSuffix}`, (state, request, { id }) => {
    const { school, schoolId } = schoolOf(state, request);
    ownClass(school, schoolId, id);
    const fields = body(request);
    if (typeof fields.subject !== "string" || fields.subject.trim() === "" || UNSAFE_PATH_SUBJECT.test(fields.subject)) {
      throw new ApiError(400, "INVALID_SUBJECT", "subject");
    }
    findUser(state, schoolId, fields.teacher_id);
    if (!school.assignments.some((item) => item.class_id === id && item.teacher_id === fields.teacher_id && item.subject === fields.subject)) {
      school.assignments.push({ class_id: id, teacher_id: fields.teacher_id, subject: fields.subject });
    }
    return success(null);
  }],
  ["DELETE", `${P.classes}/:id${P.classTeachersSuffix}/:teacherId/:subject`, (state, request, { id, teacherId, subject }) => {
    const { school } = schoolOf(state, request);
    school.assignments = school.assignments.filter((item) => !(item.class_id === id && item.teacher_id === teacherId && item.subject === subject));
    return success(null);
  }],
  ["GET", `${P.classes}/:id${P.classStudentsSuffix}`, (state, request, { id }) => {
    const { school, schoolId } = schoolOf(state, request);
    ownClass(school, schoolId, id);
    return success(
      classRoster(state, schoolId, id).map((user) => ({
        id: user.id,
        name: user.name,
        username: user.username,
        student_no: user.student_no,
        status: user.status,
        activation_required: user.activation_required,
      })),
    );
  }],
  ["DELETE", `${P.classes}/:id${P.classStudentsSuffix}/:studentId`, (state, request, { id, studentId }) => {
    const { school, schoolId } = schoolOf(state, request);
    const target = ownClass(school, schoolId, id);
    const student = classRoster(state, schoolId, id).find((user) => user.id === studentId);
    if (student) {
      student.class_id = null;
      target.student_count = Math.max(0, target.student_count - 1);
    }
    return success(null);
  }],
  ["GET", `${P.classes}/:id${P.classRosterExportSuffix}`, (state, request, { id }) => {
    const { school, schoolId } = schoolOf(state, request);
    const target = ownClass(school, schoolId, id);
    const roster = classRoster(state, schoolId, id);
    const csv = csvOf(["姓名", "登录名", "学号", "状态"], roster.map((user) => [user.name, user.username, user.student_no, user.status]));
    return success({ [CSV_EXPORT_FIELDS.csv]: csv, [CSV_EXPORT_FIELDS.filename]: `roster-${target.id}.csv`, [CSV_EXPORT_FIELDS.count]: roster.length });
  }],

  ["GET", P.users, usersList],
  ["POST", P.users, (state, request) => {
    const { user: actor, school, schoolId } = schoolOf(state, request);
    const fields = body(request);
    const user = {
      id: newId(fields.role === STUDENT_ROLE ? "s" : "t"),
      school_id: schoolId,
      name: String(fields.name ?? ""),
      username: String(fields.username ?? ""),
      role: fields.role === STUDENT_ROLE ? STUDENT_ROLE : TEACHER_ROLE,
      status: "active",
      phone: typeof fields.phone === "string" ? fields.phone : "",
      email: "",
      student_no: typeof fields.student_no === "string" ? fields.student_no : "",
      activation_required: fields.role === STUDENT_ROLE,
      subjects: [],
      registration_application: null,
      class_id: typeof fields.class_id === "string" ? fields.class_id : null,
    };
    school.users.push(user);
    const target = school.classes.find((item) => item.id === user.class_id);
    if (target) target.student_count += 1;
    audit(state, actor, "user.create", user.id);
    return success(user.role === STUDENT_ROLE ? { id: user.id, activation: activationOf(user) } : { id: user.id });
  }],
  ["POST", P.usersImport, (state, request) => {
    const { user: actor, school, schoolId } = schoolOf(state, request);
    const fields = body(request);
    const target = ownClass(school, schoolId, fields.class_id);
    const rows = String(fields.csv ?? "").split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== "");
    const skipped = [];
    const activations = [];
    for (const row of rows) {
      const [name = "", username = "", studentNo = ""] = row.split(",").map((cell) => cell.trim());
      const reason =
        name === "" || username === "" ? "缺少姓名或登录名"
        : [...name].length > 80 || !USERNAME.test(username) || [...studentNo].length > 32 ? "姓名、登录名或学号不合规"
        : usernameTaken(state, username) ? "登录名已存在"
        : "";
      if (reason !== "") {
        skipped.push({ name, reason });
        continue;
      }
      const user = { id: newId("s"), school_id: schoolId, name, username, role: STUDENT_ROLE, status: "active", phone: "", email: "", student_no: studentNo, activation_required: true, subjects: [], registration_application: null, class_id: target.id };
      school.users.push(user);
      target.student_count += 1;
      activations.push(activationOf(user));
    }
    audit(state, actor, "user.import", target.id, `${activations.length}/${rows.length}`);
    return success({ created: activations.length, total: rows.length, skipped, activations });
  }],
  ["POST", `${P.users}/:id${P.userStatusSuffix}`, (state, request, { id }) => {
    const { user: actor, schoolId } = schoolOf(state, request);
    const user = findUser(state, schoolId, id);
    const fields = body(request);
    user.status = fields.status;
    if (user.registration_application) user.registration_application.status = fields.status === "active" ? "approved" : "rejected";
    audit(state, actor, "user.status", id, typeof fields.reason === "string" ? fields.reason : "");
    return success(null);
  }],
  ["POST", `${P.users}/:id${P.userActivationSuffix}`, (state, request, { id }) => {
    const { user: actor, schoolId } = schoolOf(state, request);
    const user = findUser(state, schoolId, id);
    if (body(request).restore_disabled === true) user.status = "active";
    user.activation_required = true;
    audit(state, actor, "user.activation", id);
    return success(activationOf(user));
  }],
  ["POST", `${P.users}/:id${P.userResetSuffix}`, (state, request, { id }) => {
    const { user: actor, schoolId } = schoolOf(state, request);
    const user = findUser(state, schoolId, id);
    user.activation_required = true;
    audit(state, actor, "user.reset", id);
    return success(activationOf(user, ACTIVATION_PURPOSES.reset));
  }],
  ["POST", `${P.users}/:id${P.teacherActionSuffix}`, (state, request, { id }) => {
    const { schoolId } = schoolOf(state, request);
    const user = findUser(state, schoolId, id);
    if (user.registration_application) user.registration_application.notification_sent = true;
    return success(null);
  }],
  ["GET", P.pendingRegistrations, (state, request) => {
    const { schoolId } = schoolOf(state, request);
    return success(ownUsers(state, schoolId).filter((user) => user.status === "pending" && user.registration_application).map(listedUser));
  }],

  ["GET", P.invitations, (state, request) => {
    schoolOf(state, request);
    const limit = Number(request.search.get(Q.limit) ?? 100);
    return success(state.data.school.invitations.slice(0, limit).map((item) => ({ ...item })));
  }],
  ["POST", P.invitationBatches, (state, request) => {
    const { school } = schoolOf(state, request);
    const fields = body(request);
    const requestId = String(fields.request_id ?? "");
    const earlier = school.batches?.get(requestId);
    if (earlier) return success({ ...earlier, replayed: true, secrets: undefined });
    const entries = Array.isArray(fields.entries) ? fields.entries : [];
    const invitations = entries.map((entry) => ({
      id: newId("inv"),
      name: String(entry?.name ?? ""),
      username: String(entry?.username ?? ""),
      state: "pending",
      revision: 1,
      created_at: stamp(state),
      expires_at: "2027-01-07T00:00:00+08:00",
    }));
    school.invitations.unshift(...invitations);
    const batch = { request_id: requestId, count: invitations.length, replayed: false, invitations };
    school.batches = school.batches ?? new Map();
    school.batches.set(requestId, batch);
    const secrets = invitations.map((item) => ({ invitation_id: item.id, invitation_code: randomBytes(5).toString("hex").toUpperCase() }));
    return success({ ...batch, secrets });
  }],
  ["GET", `${P.invitationBatches}/:requestId`, (state, request, { requestId }) => {
    const { school } = schoolOf(state, request);
    const batch = school.batches?.get(requestId);
    return success(batch ? { status: INVITATION_BATCH_STATUS.completed, ...batch } : { status: INVITATION_BATCH_STATUS.waiting });
  }],
  ["POST", `${P.invitations}/:id${P.invitationRevokeSuffix}`, (state, request, { id }) => {
    const { school } = schoolOf(state, request);
    const invitation = found(school.invitations.find((item) => item.id === id), "no such invitation");
    invitation.state = "revoked";
    invitation.revision += 1;
    return success({ ...invitation });
  }],

  ["GET", P.devices, (state, request) => {
    const { schoolId } = schoolOf(state, request);
    return success(state.data.school.devices.filter((item) => item.school_id === schoolId).map((item) => ({ ...item })));
  }],
  ["POST", P.devices, (state, request) => {
    const { schoolId } = schoolOf(state, request);
    const fields = body(request);
    const device = {
      id: newId("dev"),
      school_id: schoolId,
      type: DEVICE_TYPES.includes(fields.type) ? fields.type : DEVICE_TYPES[0],
      model: String(fields.model ?? ""),
      location: String(fields.location ?? ""),
      ip: typeof fields.ip === "string" ? fields.ip : null,
      status: "offline",
      calibration_status: "pending",
      last_checked_at: null,
      check_error: null,
      created_at: stamp(state),
    };
    state.data.school.devices.push(device);
    return success({ ...device });
  }],
  ["POST", `${P.devices}/:id${P.deviceTestSuffix}`, (state, request, { id }) => {
    schoolOf(state, request);
    const device = found(state.data.school.devices.find((item) => item.id === id), "no such device");
    device.last_checked_at = stamp(state);
    return success({ online: device.status === "online", error: device.status === "online" ? null : device.check_error });
  }],
  ["DELETE", `${P.devices}/:id`, (state, request, { id }) => {
    schoolOf(state, request);
    state.data.school.devices = state.data.school.devices.filter((item) => item.id !== id);
    return success(null);
  }],
  ["GET", P.agentStatus, (state, request) => {
    schoolOf(state, request);
    const agents = state.data.school.agents;
    const first = agents.find((agent) => agent.online) ?? agents[0];
    return success({
      online: agents.some((agent) => agent.online),
      lastPollAt: first?.lastPollAt ?? null,
      agentName: first?.agentName,
      platform: first?.platform,
      agents,
    });
  }],
  ["POST", P.agentPairing, (state, request) => {
    schoolOf(state, request);
    return success({ code: randomBytes(3).toString("hex").toUpperCase(), expireMinutes: 15 });
  }],

  ["GET", P.audit, (state, request) => {
    schoolOf(state, request);
    const given = request.search.get(Q.limit) ?? String(AUDIT_DEFAULT_LIMIT);
    if (!/^[1-9][0-9]{0,5}$/.test(given)) throw new ApiError(400, SCHOOL_READ_CODES.invalidLimit, "limit");
    return success(auditMatches(request, state.data.school.audit).slice(0, Number(given)));
  }],
  ["GET", P.auditExport, (state, request) => {
    schoolOf(state, request);
    if (request.search.get(Q.format) !== AUDIT_EXPORT_FORMAT) throw new ApiError(400, SCHOOL_READ_CODES.invalidFormat, "format");
    const entries = auditMatches(request, state.data.school.audit);
    const csv = csvOf(["时间", "操作人", "动作", "对象", "详情"], entries.map((entry) => [entry.created_at, entry.user_name, entry.action, entry.target, entry.detail]));
    return success({ [CSV_EXPORT_FIELDS.csv]: csv, [CSV_EXPORT_FIELDS.filename]: "audit-log.csv", [CSV_EXPORT_FIELDS.count]: entries.length });
  }],
].map(([method, pattern, handler]) => {
  const names = [];
  const source = pattern.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/:([A-Za-z]+)/g, (_match, name) => {
    names.push(name);
    return "([^/]+)";
  });
  return { method, pattern, matcher: new RegExp(`^${source}$`), names, handler };
});

/** The school route of a request and its decoded path parameters, or undefined. */
export function matchSchoolRoute(method, pathname) {
  for (const route of schoolRoutes) {
    if (route.method !== method) continue;
    const match = route.matcher.exec(pathname);
    if (!match) continue;
    const params = {};
    try {
      route.names.forEach((name, index) => {
        params[name] = decodeURIComponent(match[index + 1]);
      });
    } catch {
      return undefined;
    }
    // The service refuses an id of the wrong shape, as the client does before sending.
    if (Object.entries(params).some(([name, value]) => name !== "subject" && !SCHOOL_ID_PATTERN.test(value))) return undefined;
    return { route, params };
  }
  return undefined;
}
