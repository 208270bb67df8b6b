// One asynchronous operation per request of the administrator screens: each sends through the
// session's request client and turns the reply into checked records, or fails as a whole.
import { serviceContract, type RequestClient } from "@quillbrook/core";
import {
  readActivation,
  readAuditEntry,
  readImportResult,
  readInvitation,
  readInvitationBatch,
  type Activation,
  type AuditEntry,
  type ImportResult,
  type Invitation,
  type InvitationBatch,
} from "./accounts";
import { csvFile, type DownloadFile } from "./csv";
import { readAgentStatus, readDeviceList, readSchoolDevice, type AgentStatus, type DeviceType, type SchoolDevice } from "./devices";
import { readDrilldown, type Drilldown, type EnrolledCounts } from "./drilldown";
import { below, idSegment, subjectSegment, trimmedOrNone, withQuery } from "./paths";
import {
  readSchoolClass,
  readSchoolProfile,
  readSchoolUser,
  type ProfileFields,
  type SchoolClass,
  type SchoolProfile,
  type SchoolUser,
} from "./people";
import { count, flag, object, readList, requiredText, stringOrNull, text } from "./values";

const {
  SCHOOL_PATHS: P,
  SCHOOL_QUERY: Q,
  TEACHER_ROLE,
  STUDENT_ROLE,
  ACTIVATION_PURPOSES,
  INVITATION_BATCH_STATUS,
  INVITATION_LIST_LIMIT,
  INVITATION_REQUEST_PREFIX,
  AUDIT_EXPORT_FORMAT,
  CSV_EXPORT_FIELDS,
} = serviceContract;

type Signal = AbortSignal | null | undefined;

/** A read whose failure counts as absent. */
export function optional<T>(read: Promise<T>): Promise<T | null> {
  return read.catch(() => null);
}

// --- Shared reads -------------------------------------------------------------------------------

export async function readClasses(api: RequestClient, schoolId: string, signal?: Signal): Promise<SchoolClass[]> {
  return readList(await api.get(P.classes, signal), (item) => readSchoolClass(item, schoolId));
}

export function enrolledCounts(classes: readonly SchoolClass[] | null): EnrolledCounts {
  return classes === null ? null : new Map(classes.map((item) => [item.id, item.student_count]));
}

async function readUsers(api: RequestClient, schoolId: string, path: string, signal?: Signal): Promise<SchoolUser[]> {
  return readList(await api.get(path, signal), (item) => readSchoolUser(item, schoolId));
}

export function usersPath(member: "role" | "status", value: string): string {
  return withQuery(P.users, [[Q[member], value]]);
}

export async function readDevices(api: RequestClient, schoolId: string, signal?: Signal): Promise<SchoolDevice[]> {
  return readDeviceList(await api.get(P.devices, signal), schoolId);
}

export async function readPendingUsers(api: RequestClient, schoolId: string, signal?: Signal): Promise<SchoolUser[]> {
  return readUsers(api, schoolId, usersPath("status", "pending"), signal);
}

// --- Drill-down ---------------------------------------------------------------------------------

export interface DrilldownFilters {
  grade?: string | null;
  subject?: string | null;
}

export function drilldownPath(filters: DrilldownFilters = {}): string {
  const chosen = (value: string | null | undefined) => (value === null || value === undefined || value === "" ? undefined : value);
  return withQuery(P.adminDrilldown, [
    [Q.grade, chosen(filters.grade)],
    [Q.subject, chosen(filters.subject)],
  ]);
}

export async function loadDrilldown(
  api: RequestClient,
  schoolId: string,
  filters: DrilldownFilters,
  signal?: Signal,
): Promise<Drilldown> {
  const [reply, classes] = await Promise.all([api.get(drilldownPath(filters), signal), optional(readClasses(api, schoolId, signal))]);
  return readDrilldown(reply, enrolledCounts(classes));
}

// --- Agents and devices -------------------------------------------------------------------------

export async function loadDevices(
  api: RequestClient,
  schoolId: string,
  signal?: Signal,
): Promise<{ agentStatus: AgentStatus; devices: SchoolDevice[] }> {
  const [status, devices] = await Promise.all([api.get(P.agentStatus, signal), readDevices(api, schoolId, signal)]);
  return { agentStatus: readAgentStatus(status), devices };
}

export const DEFAULT_PAIRING_MINUTES = 15;

export async function createPairingCode(api: RequestClient): Promise<{ code: string; expireMinutes: number }> {
  const reply = object(await api.post(P.agentPairing, {}));
  return { code: requiredText(reply.code), expireMinutes: count(reply.expireMinutes, DEFAULT_PAIRING_MINUTES) };
}

export interface DeviceFields {
  type: DeviceType;
  model: string;
  location: string;
  ip?: string | null;
}

export async function addDevice(api: RequestClient, schoolId: string, fields: DeviceFields): Promise<SchoolDevice> {
  const body: Record<string, unknown> = { type: fields.type, model: fields.model, location: fields.location };
  if (fields.ip !== undefined && fields.ip !== null && fields.ip !== "") body.ip = fields.ip;
  return readSchoolDevice(await api.post(P.devices, body), schoolId);
}

export async function testDevice(api: RequestClient, id: string): Promise<{ online: boolean; error: string | null }> {
  const reply = object(await api.post(below(P.devices, id, P.deviceTestSuffix), {}));
  return { online: flag(reply.online), error: stringOrNull(reply.error) };
}

export async function removeDevice(api: RequestClient, id: string): Promise<void> {
  await api.del(below(P.devices, id));
}

// --- Organisation and classes -------------------------------------------------------------------

export async function readTeacherList(api: RequestClient, schoolId: string, signal?: Signal): Promise<SchoolUser[]> {
  return readUsers(api, schoolId, usersPath("role", TEACHER_ROLE), signal);
}

export async function loadOrganisation(
  api: RequestClient,
  schoolId: string,
  signal?: Signal,
): Promise<{ profile: SchoolProfile; classes: SchoolClass[]; teachers: SchoolUser[] }> {
  const [profile, classes, teachers] = await Promise.all([
    api.get(P.profile, signal),
    readClasses(api, schoolId, signal),
    readTeacherList(api, schoolId, signal),
  ]);
  return { profile: readSchoolProfile(profile, schoolId), classes, teachers };
}

export async function saveProfile(api: RequestClient, schoolId: string, fields: ProfileFields): Promise<SchoolProfile> {
  const { name, stage, region, grades, subjects, school_timezone } = fields;
  return readSchoolProfile(await api.patch(P.profile, { name, stage, region, grades, subjects, school_timezone }), schoolId);
}

function readCreated(reply: unknown): { id: string } {
  return { id: requiredText(object(reply).id) };
}

export async function createClass(
  api: RequestClient,
  fields: { name: string; grade: string; headteacher_id?: string | null },
): Promise<{ id: string }> {
  const body: Record<string, unknown> = { name: fields.name, grade: fields.grade };
  if (fields.headteacher_id) body.headteacher_id = fields.headteacher_id;
  return readCreated(await api.post(P.classes, body));
}

export async function editClass(api: RequestClient, id: string, fields: { name: string; grade: string }): Promise<void> {
  await api.patch(below(P.classes, id), { name: fields.name, grade: fields.grade });
}

export interface ClassTeacher {
  teacher_id: string;
  teacher_name: string;
  subject: string;
}

export interface ClassStudent {
  id: string;
  name: string;
  username: string;
  student_no: string;
  status: string;
  activation_required: boolean;
}

export async function loadClassMembers(
  api: RequestClient,
  classId: string,
  signal?: Signal,
): Promise<{ teachers: ClassTeacher[]; students: ClassStudent[] }> {
  const [teachers, students] = await Promise.all([
    api.get(below(P.classes, classId, P.classTeachersSuffix), signal),
    api.get(below(P.classes, classId, P.classStudentsSuffix), signal),
  ]);
  return {
    teachers: readList(teachers, (item) => {
      const fields = object(item);
      return {
        teacher_id: requiredText(fields.teacher_id),
        teacher_name: requiredText(fields.teacher_name),
        subject: requiredText(fields.subject),
      };
    }),
    students: readList(students, (item) => {
      const fields = object(item);
      return {
        id: text(fields.id),
        name: requiredText(fields.name),
        username: text(fields.username),
        student_no: text(fields.student_no),
        status: text(fields.status),
        activation_required: !!fields.activation_required,
      };
    }),
  };
}

export async function assignTeacher(api: RequestClient, classId: string, teacherId: string, subject: string): Promise<void> {
  const path = below(P.classes, classId, P.classTeachersSuffix);
  idSegment(teacherId);
  subjectSegment(subject);
  await api.post(path, { teacher_id: teacherId, subject });
}

export async function unassignTeacher(api: RequestClient, classId: string, teacherId: string, subject: string): Promise<void> {
  const path = `${below(P.classes, classId, P.classTeachersSuffix)}/${idSegment(teacherId)}/${subjectSegment(subject)}`;
  await api.del(path);
}

export async function removeStudentFromClass(api: RequestClient, classId: string, studentId: string): Promise<void> {
  await api.del(`${below(P.classes, classId, P.classStudentsSuffix)}/${idSegment(studentId)}`);
}

// --- Teachers and invitations -------------------------------------------------------------------

export async function loadTeachers(
  api: RequestClient,
  schoolId: string,
  signal?: Signal,
): Promise<{ teachers: SchoolUser[]; pending: SchoolUser[]; invitations: Invitation[] }> {
  const [teachers, pending, invitations] = await Promise.all([
    readTeacherList(api, schoolId, signal),
    readUsers(api, schoolId, P.pendingRegistrations, signal),
    api.get(withQuery(P.invitations, [[Q.limit, INVITATION_LIST_LIMIT]]), signal),
  ]);
  return {
    teachers: teachers.filter((user) => user.status !== "pending"),
    pending: pending.filter((user) => user.role === TEACHER_ROLE),
    invitations: readList(invitations, readInvitation),
  };
}

export async function createTeacher(
  api: RequestClient,
  fields: { name: string; username: string; password: string; phone?: string },
): Promise<{ id: string }> {
  return readCreated(await api.post(P.users, { ...fields, role: TEACHER_ROLE }));
}

export async function setUserStatus(
  api: RequestClient,
  id: string,
  body: { status: string; expected_status: string; reason?: string },
): Promise<void> {
  await api.post(below(P.users, id, P.userStatusSuffix), body);
}

export async function teacherAction(api: RequestClient, id: string): Promise<void> {
  await api.post(below(P.users, id, P.teacherActionSuffix), {});
}

export interface InvitationEntry {
  name: string;
  username: string;
}

export interface InvitationRequest {
  request_id: string;
  entries: InvitationEntry[];
}

/** The request id of a new batch: the prefix and 16 random bytes as lower-case hexadecimal. */
export function newBatchRequestId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return INVITATION_REQUEST_PREFIX + Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export async function issueInvitations(api: RequestClient, request: InvitationRequest): Promise<InvitationBatch> {
  return readInvitationBatch(await api.post(P.invitationBatches, { request_id: request.request_id, entries: request.entries }));
}

export type BatchStatus = { status: "completed"; receipt: InvitationBatch } | { status: "pending" };

export async function invitationBatchStatus(api: RequestClient, requestId: string, signal?: Signal): Promise<BatchStatus> {
  const reply = object(await api.get(below(P.invitationBatches, requestId), signal));
  if (reply.status !== INVITATION_BATCH_STATUS.completed) return { status: INVITATION_BATCH_STATUS.waiting };
  const { secrets: _codes, ...receipt } = readInvitationBatch(reply);
  return { status: INVITATION_BATCH_STATUS.completed, receipt: { ...receipt, replayed: true } };
}

export async function revokeInvitation(api: RequestClient, id: string, revision: number): Promise<Invitation> {
  return readInvitation(await api.post(below(P.invitations, id, P.invitationRevokeSuffix), { expected_revision: revision }));
}

// --- Students -----------------------------------------------------------------------------------

export async function loadStudents(
  api: RequestClient,
  schoolId: string,
  signal?: Signal,
): Promise<{ students: SchoolUser[]; classes: SchoolClass[] }> {
  const [students, classes] = await Promise.all([
    readUsers(api, schoolId, usersPath("role", STUDENT_ROLE), signal),
    readClasses(api, schoolId, signal),
  ]);
  return { students, classes };
}

export async function createStudent(
  api: RequestClient,
  fields: { name: string; username: string; class_id: string; student_no?: string },
): Promise<{ id: string; activation: Activation | null }> {
  const reply = object(await api.post(P.users, { ...fields, role: STUDENT_ROLE }));
  const activation = reply.activation === undefined || reply.activation === null ? null : readActivation(reply.activation);
  return { id: requiredText(reply.id), activation };
}

export async function importStudents(api: RequestClient, classId: string, csv: string): Promise<ImportResult> {
  return readImportResult(await api.post(P.usersImport, { class_id: classId, csv }));
}

export async function renewActivation(api: RequestClient, id: string, restore: boolean): Promise<Activation> {
  const body = restore ? { restore_disabled: true, expected_status: "disabled" } : {};
  return readActivation(await api.post(below(P.users, id, P.userActivationSuffix), body));
}

export async function resetStudentPassword(api: RequestClient, id: string): Promise<Activation> {
  return readActivation(await api.post(below(P.users, id, P.userResetSuffix), { confirm: true }), ACTIVATION_PURPOSES.reset);
}

// --- Exports and the audit log ------------------------------------------------------------------

export const ROSTER_FILE_PREFIX = "class-roster-";
export const ROSTER_FILE_SUFFIX = ".csv";
export const AUDIT_DEFAULT_FILENAME = "audit-log.csv";

/** An export's file, for the screen to save, and how many records it holds. */
export interface CsvExport {
  file: DownloadFile;
  count: number;
}

function readExport(reply: unknown, fallbackName: string): CsvExport {
  const fields = object(reply);
  const csv = requiredText(fields[CSV_EXPORT_FIELDS.csv]);
  return { file: csvFile(csv, text(fields[CSV_EXPORT_FIELDS.filename]), fallbackName), count: count(fields[CSV_EXPORT_FIELDS.count]) };
}

export async function exportClassRoster(api: RequestClient, classId: string, signal?: Signal): Promise<CsvExport> {
  const reply = await api.get(below(P.classes, classId, P.classRosterExportSuffix), signal);
  return readExport(reply, `${ROSTER_FILE_PREFIX}${classId}${ROSTER_FILE_SUFFIX}`);
}

export interface AuditQuery {
  q?: string | null;
  action?: string | null;
  limit?: number | null;
}

export function auditPath(query: AuditQuery = {}): string {
  return withQuery(P.audit, [
    [Q.q, trimmedOrNone(query.q)],
    [Q.action, trimmedOrNone(query.action)],
    [Q.limit, query.limit ?? undefined],
  ]);
}

export async function listAudit(api: RequestClient, query: AuditQuery, signal?: Signal): Promise<AuditEntry[]> {
  return readList(await api.get(auditPath(query), signal), readAuditEntry);
}

export function auditExportPath(query: Omit<AuditQuery, "limit"> = {}): string {
  return withQuery(P.auditExport, [
    [Q.format, AUDIT_EXPORT_FORMAT],
    [Q.q, trimmedOrNone(query.q)],
    [Q.action, trimmedOrNone(query.action)],
  ]);
}

export async function exportAudit(api: RequestClient, query: Omit<AuditQuery, "limit">, signal?: Signal): Promise<CsvExport> {
  const reply = await api.get(auditExportPath(query), signal);
  if (signal?.aborted) throw new DOMException("The operation was aborted", "AbortError");
  return readExport(reply, AUDIT_DEFAULT_FILENAME);
}
