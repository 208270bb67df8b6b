// Readers of the school's own records: classes, users and the school profile.
import { serviceContract } from "@quillbrook/core";
import { DEFAULT_TIME_ZONE } from "./lists";
import { SCHOOL_ERRORS } from "./errors";
import {
  booleanOrNull,
  count,
  nonBlankStrings,
  object,
  oneOf,
  requiredId,
  requiredText,
  sameSchool,
  stringOrNull,
  text,
} from "./values";

const { SCHOOL_ROLES, USER_STATUSES } = serviceContract;

export type SchoolRole = (typeof SCHOOL_ROLES)[number];
export type UserStatus = (typeof USER_STATUSES)[number];

export interface SchoolClass {
  id: string;
  school_id: string;
  name: string;
  grade: string;
  headteacher_id: string | null;
  student_count: number;
}

export function readSchoolClass(value: unknown, schoolId: string): SchoolClass {
  const fields = object(value);
  return {
    id: requiredId(fields.id),
    school_id: sameSchool(fields.school_id, schoolId),
    name: requiredText(fields.name),
    grade: text(fields.grade),
    headteacher_id: stringOrNull(fields.headteacher_id),
    student_count: count(fields.student_count),
  };
}

export interface RegistrationApplication {
  status: string;
  reason: string;
  submitted_at: string | null;
  notification_sent: boolean | null;
  requested_class_name: string;
  requested_student_name: string;
  requested_student_account: string | null;
}

export interface TeachingAssignment {
  class_id: string;
  class_name: string;
  subject: string;
}

export interface SchoolUser {
  id: string;
  name: string;
  username: string;
  role: SchoolRole;
  status: UserStatus;
  phone: string;
  email: string;
  student_no: string;
  activation_required: boolean;
  applied_at: string;
  subjects: string[];
  assignments: TeachingAssignment[];
  registration_application: RegistrationApplication | null;
}

function readApplication(value: unknown): RegistrationApplication | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const fields = value as Record<string, unknown>;
  return {
    status: text(fields.status),
    reason: text(fields.reason),
    submitted_at: stringOrNull(fields.submitted_at),
    notification_sent: booleanOrNull(fields.notification_sent),
    requested_class_name: text(fields.requested_class_name),
    requested_student_name: text(fields.requested_student_name),
    requested_student_account: stringOrNull(fields.requested_student_account),
  };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function readSchoolUser(value: unknown, schoolId: string): SchoolUser {
  const fields = object(value);
  if (fields.school_id !== undefined) sameSchool(fields.school_id, schoolId);
  const application = readApplication(fields.registration_application);
  const id = requiredText(fields.id);
  const name = requiredText(fields.name);
  const username = text(fields.username);
  const role = oneOf(requiredText(fields.role), SCHOOL_ROLES, SCHOOL_ERRORS.invalidRole);
  const status = oneOf(requiredText(fields.status), USER_STATUSES, SCHOOL_ERRORS.invalidStatus);
  return {
    id,
    name,
    username,
    role,
    status,
    phone: text(fields.phone),
    email: text(fields.email),
    student_no: text(fields.student_no),
    activation_required: !!fields.activation_required,
    applied_at: text(fields.applied_at, application?.submitted_at ?? ""),
    subjects: Array.isArray(fields.subjects) ? fields.subjects.filter((item): item is string => typeof item === "string") : [],
    assignments: Array.isArray(fields.assignments)
      ? fields.assignments.filter(isObject).map((item) => ({
          class_id: text(item.class_id),
          class_name: text(item.class_name),
          subject: text(item.subject),
        }))
      : [],
    registration_application: application,
  };
}

/** What the administrator edits of the school profile, as it is sent. */
export interface ProfileFields {
  name: string;
  stage: string;
  region: string;
  grades: string[];
  subjects: string[];
  school_timezone: string;
}

export interface SchoolProfile extends ProfileFields {
  id: string;
  created_at: string;
}

export function readSchoolProfile(value: unknown, schoolId: string): SchoolProfile {
  const fields = object(value);
  return {
    id: sameSchool(fields.id, schoolId),
    name: requiredText(fields.name),
    stage: text(fields.stage),
    region: text(fields.region),
    grades: fields.grades === undefined ? [] : nonBlankStrings(fields.grades),
    subjects: fields.subjects === undefined ? [] : nonBlankStrings(fields.subjects),
    school_timezone: text(fields.school_timezone, DEFAULT_TIME_ZONE),
    created_at: text(fields.created_at),
  };
}

