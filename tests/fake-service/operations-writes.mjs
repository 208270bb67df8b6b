// The checks the school service makes before it carries out an operations write: required and
// bounded fields, user names that are already taken, classes and teachers of another school or of
// none, stale invitation revisions and statuses that changed since the caller read them. A write
// that passes goes on to its handler in school-api.mjs, which changes the records.
import { ApiError, requireUser } from "./api.mjs";
import { contract } from "./contract.mjs";
import { ownClasses, ownUsers, usernameTaken, USERNAME } from "./school-api.mjs";

const {
  SCHOOL_PATHS: P,
  SCHOOL_WRITE_CODES: CODES,
  DEVICE_TYPES,
  INVITATION_REQUEST_PREFIX,
  STUDENT_ROLE,
  TEACHER_ROLE,
  USER_STATUSES,
  SERVICE_CODES,
} = contract;

const REQUEST_ID = new RegExp(`^${INVITATION_REQUEST_PREFIX}[0-9a-f]{32}$`);
const NETWORK_DEVICE_TYPES = new Set(["printer", "scanner"]);
const MAX_BATCH_ENTRIES = 50;

const refuse = (status, code, message = code) => {
  throw new ApiError(status, code, message);
};
const invalid = (code, message) => refuse(400, code, message);
const conflict = (code, message) => refuse(409, code, message);

function fields(request) {
  const value = request.json;
  if (typeof value !== "object" || value === null || Array.isArray(value)) invalid("INVALID_BODY", "a JSON object is required");
  return value;
}

/** A text member that is trimmed already, between `min` and `max` characters. */
function boundedText(value, max, code, { min = 1 } = {}) {
  if (typeof value !== "string" || value !== value.trim() || [...value].length < min || [...value].length > max) invalid(code);
  return value;
}

function optionalText(value, max, code) {
  if (value === undefined) return;
  boundedText(value, max, code, { min: 0 });
}

function stringList(value, code) {
  if (!Array.isArray(value) || value.some((item) => typeof item !== "string" || item.trim() === "")) invalid(code);
}

function schoolIdOf(state, request) {
  return requireUser(state, request).user.school_id;
}

function ownClass(state, schoolId, id, code = CODES.invalidClass) {
  const found = ownClasses(state.data.school, schoolId).find((item) => item.id === id);
  if (!found) invalid(code, "no such class in this school");
  return found;
}

function ownUser(state, schoolId, id) {
  const found = ownUsers(state, schoolId).find((user) => user.id === id);
  if (!found) refuse(404, SERVICE_CODES.notFound, "no such user");
  return found;
}

function activeTeacher(state, schoolId, id) {
  const found = ownUsers(state, schoolId).find((user) => user.id === id);
  if (!found || found.role !== TEACHER_ROLE || found.status !== "active") invalid(CODES.invalidTeacher, "no such active teacher");
}

function freeUsername(state, value) {
  if (typeof value !== "string" || !USERNAME.test(value)) invalid(CODES.invalidUsername);
  if (usernameTaken(state, value)) conflict(CODES.duplicateUsername, "user name taken");
}

function expectedStatus(user, expected) {
  if (expected !== user.status) conflict(CODES.statusConflict, "the status changed meanwhile");
}

function validTimeZone(value) {
  if (typeof value !== "string") return false;
  try {
    new Intl.DateTimeFormat("en", { timeZone: value });
    return true;
  } catch {
    return false;
  }
}

/** `${method} ${path pattern}` of a school route: its check (state, request, params). */
export const writeChecks = {
  [`PATCH ${P.profile}`](state, request) {
    const body = fields(request);
    boundedText(body.name, 120, CODES.invalidName);
    optionalText(body.stage, 40, CODES.invalidText);
    optionalText(body.region, 80, CODES.invalidText);
    if (body.grades !== undefined) stringList(body.grades, CODES.invalidText);
    if (body.subjects !== undefined) stringList(body.subjects, CODES.invalidText);
    if (!validTimeZone(body.school_timezone)) invalid(CODES.invalidTimeZone);
  },

  [`POST ${P.classes}`](state, request) {
    const schoolId = schoolIdOf(state, request);
    const body = fields(request);
    boundedText(body.name, 160, CODES.invalidName);
    boundedText(body.grade, 80, CODES.invalidText);
    if (body.headteacher_id !== undefined) activeTeacher(state, schoolId, body.headteacher_id);
    if (ownClasses(state.data.school, schoolId).some((item) => item.grade === body.grade && item.name === body.name)) {
      conflict(CODES.duplicateClass, "a class of that name exists in the grade");
    }
  },

  [`PATCH ${P.classes}/:id`](state, request, { id }) {
    const schoolId = schoolIdOf(state, request);
    ownClass(state, schoolId, id);
    const body = fields(request);
    boundedText(body.name, 160, CODES.invalidName);
    boundedText(body.grade, 80, CODES.invalidText);
  },

  [`POST ${P.classes}/:id${P.classTeachersSuffix}`](state, request, { id }) {
    const schoolId = schoolIdOf(state, request);
    ownClass(state, schoolId, id);
    activeTeacher(state, schoolId, fields(request).teacher_id);
  },

  [`DELETE ${P.classes}/:id${P.classStudentsSuffix}/:studentId`](state, request, { id, studentId }) {
    const schoolId = schoolIdOf(state, request);
    ownClass(state, schoolId, id);
    const student = ownUser(state, schoolId, studentId);
    if (student.class_id !== id) conflict(CODES.notInClass, "the student is not in this class");
  },

  [`POST ${P.users}`](state, request) {
    const schoolId = schoolIdOf(state, request);
    const body = fields(request);
    if (body.role !== STUDENT_ROLE && body.role !== TEACHER_ROLE) invalid(CODES.invalidRole);
    boundedText(body.name, 80, CODES.invalidName);
    freeUsername(state, body.username);
    optionalText(body.phone, 32, CODES.invalidText);
    optionalText(body.student_no, 32, CODES.invalidText);
    if (body.role === STUDENT_ROLE) ownClass(state, schoolId, body.class_id);
    else if (typeof body.password !== "string" || body.password.length < 6 || body.password.length > 128) invalid(CODES.invalidPassword);
  },

  [`POST ${P.usersImport}`](state, request) {
    const schoolId = schoolIdOf(state, request);
    const body = fields(request);
    ownClass(state, schoolId, body.class_id);
    if (typeof body.csv !== "string" || body.csv.trim() === "") invalid(CODES.invalidText, "csv");
  },

  [`POST ${P.users}/:id${P.userStatusSuffix}`](state, request, { id }) {
    const user = ownUser(state, schoolIdOf(state, request), id);
    const body = fields(request);
    if (body.status !== "active" && body.status !== "disabled") invalid(CODES.invalidStatus);
    if (!USER_STATUSES.includes(body.expected_status)) invalid(CODES.invalidStatus);
    optionalText(body.reason, 1000, CODES.invalidText);
    expectedStatus(user, body.expected_status);
  },

  [`POST ${P.users}/:id${P.userActivationSuffix}`](state, request, { id }) {
    const user = ownUser(state, schoolIdOf(state, request), id);
    const body = fields(request);
    if (user.role !== STUDENT_ROLE || !user.activation_required) conflict(CODES.statusConflict, "no activation to renew");
    if (body.restore_disabled === true) expectedStatus(user, body.expected_status);
    else if (user.status !== "active") conflict(CODES.statusConflict, "only an active account gets a renewed code");
  },

  [`POST ${P.users}/:id${P.userResetSuffix}`](state, request, { id }) {
    const user = ownUser(state, schoolIdOf(state, request), id);
    if (fields(request).confirm !== true) invalid(CODES.confirmationRequired);
    if (user.role !== STUDENT_ROLE || user.activation_required || user.status !== "active") {
      conflict(CODES.statusConflict, "only an activated, active student's password is reset");
    }
  },

  [`POST ${P.users}/:id${P.teacherActionSuffix}`](state, request, { id }) {
    const user = ownUser(state, schoolIdOf(state, request), id);
    if (user.role !== TEACHER_ROLE || user.registration_application?.status !== "approved") {
      conflict(CODES.statusConflict, "no approval to announce");
    }
  },

  [`POST ${P.invitationBatches}`](state, request) {
    schoolIdOf(state, request);
    const body = fields(request);
    if (typeof body.request_id !== "string" || !REQUEST_ID.test(body.request_id)) invalid(CODES.invalidRequestId);
    // A batch sent again under its request id is answered from the first send.
    if (state.data.school.batches?.has(body.request_id)) return;
    const entries = body.entries;
    if (!Array.isArray(entries) || entries.length === 0 || entries.length > MAX_BATCH_ENTRIES) invalid(CODES.invalidEntries);
    const seen = new Set();
    for (const entry of entries) {
      if (typeof entry !== "object" || entry === null) invalid(CODES.invalidEntries);
      boundedText(entry.name, 80, CODES.invalidName);
      freeUsername(state, entry.username);
      if (seen.has(entry.username)) conflict(CODES.duplicateUsername, "user name twice in the batch");
      seen.add(entry.username);
    }
  },

  [`POST ${P.invitations}/:id${P.invitationRevokeSuffix}`](state, request, { id }) {
    schoolIdOf(state, request);
    const invitation = state.data.school.invitations.find((item) => item.id === id);
    if (!invitation) refuse(404, SERVICE_CODES.notFound, "no such invitation");
    if (fields(request).expected_revision !== invitation.revision) conflict(CODES.staleRevision, "the invitation changed meanwhile");
    if (invitation.state !== "pending") conflict(CODES.invitationNotPending, "only a pending invitation is revoked");
  },

  [`POST ${P.devices}`](state, request) {
    schoolIdOf(state, request);
    const body = fields(request);
    if (!DEVICE_TYPES.includes(body.type)) invalid(CODES.invalidDeviceType);
    boundedText(body.model, 120, CODES.invalidName);
    optionalText(body.location, 120, CODES.invalidText);
    if (body.ip !== undefined) boundedText(body.ip, 80, CODES.invalidAddress);
    else if (NETWORK_DEVICE_TYPES.has(body.type)) invalid(CODES.addressRequired);
  },

  [`DELETE ${P.devices}/:id`](state, request, { id }) {
    const schoolId = schoolIdOf(state, request);
    if (!state.data.school.devices.some((item) => item.id === id && item.school_id === schoolId)) {
      refuse(404, SERVICE_CODES.notFound, "no such device");
    }
  },
};

/** Throws the service's refusal when a school write does not pass its check. */
export function checkOperationsWrite(state, request, route, params) {
  writeChecks[`${route.method} ${route.pattern}`]?.(state, request, params);
}
