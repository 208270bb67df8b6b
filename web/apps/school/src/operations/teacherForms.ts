// The teachers panel's forms: the review of an application, the direct creation of a teacher,
// and what the enable/disable button does for a teacher.
import { accept, refuse, trimmedFields, trimmedWithin, type Checked } from "./fieldRules";

export const APPROVE = "active";
export const REJECT = "disabled";
export type ReviewDecision = typeof APPROVE | typeof REJECT;

export const REVIEW_REASON_MAX = 1000;
export const REJECT_REASON_MIN = 2;
export const REJECT_REASON_TEXT = `拒绝原因至少 ${REJECT_REASON_MIN} 个字`;

export interface ReviewBody {
  status: ReviewDecision;
  expected_status: string;
  reason?: string;
}

export function reviewBody(decision: ReviewDecision, currentStatus: string, rawReason: string): Checked<ReviewBody> {
  const checked = trimmedWithin(rawReason, REVIEW_REASON_MAX, "原因");
  if (!checked.ok) return checked;
  const reason = checked.value;
  if (decision === REJECT && [...reason].length < REJECT_REASON_MIN) return refuse(REJECT_REASON_TEXT);
  const body: ReviewBody = { status: decision, expected_status: currentStatus };
  if (reason !== "") body.reason = reason;
  return accept(body);
}

export const TEACHER_LIMITS = { name: 80, username: 32, phone: 32 } as const;
export const PASSWORD_MIN = 6;

export interface TeacherFields {
  name: string;
  username: string;
  password: string;
  phone: string;
}

export interface NewTeacher {
  name: string;
  username: string;
  password: string;
  phone?: string;
}

/** Name and user name trimmed, the password as typed, the phone only when given. */
export function newTeacherBody(fields: TeacherFields): Checked<NewTeacher> {
  const checked = trimmedFields([
    [fields.name, TEACHER_LIMITS.name, "姓名"],
    [fields.username, TEACHER_LIMITS.username, "登录名"],
    [fields.phone, TEACHER_LIMITS.phone, "手机号"],
  ]);
  if (!checked.ok) return checked;
  const [name = "", username = "", phone = ""] = checked.value;
  if (name === "" || username === "" || fields.password.length < PASSWORD_MIN) return refuse();
  const body: NewTeacher = { name, username, password: fields.password };
  if (phone !== "") body.phone = phone;
  return accept(body);
}

export interface StatusTarget {
  readonly status: string;
  readonly registration_application: unknown;
}

/**
 * What the enable/disable button does: a teacher who came in through an application is reviewed
 * (rejected while active, approved otherwise); any other gets the opposite status written at once.
 */
export function statusSwitch(teacher: StatusTarget): { review: ReviewDecision } | { status: ReviewDecision } {
  const next: ReviewDecision = teacher.status === APPROVE ? REJECT : APPROVE;
  return teacher.registration_application !== null && teacher.registration_application !== undefined
    ? { review: next }
    : { status: next };
}
