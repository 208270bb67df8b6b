// The organisation panel's forms: list texts, time-zone choices, and the bodies of the profile,
// class and assignment writes.
import { serviceContract } from "@quillbrook/core";
import type { ProfileFields as ProfileBody } from "../school-api";
import { accept, refuse, trimmedFields, type Checked } from "./fieldRules";

export const LIST_JOINER = "、";

/** Splits at ",", "，", "、" and line breaks; trims; drops empty pieces and repeats (first kept). */
export function splitList(text: string): string[] {
  const seen = new Set<string>();
  for (const piece of text.split(/[,，、\r\n]/)) {
    const trimmed = piece.trim();
    if (trimmed !== "") seen.add(trimmed);
  }
  return [...seen];
}

export function joinList(items: readonly string[]): string {
  return items.join(LIST_JOINER);
}

/** The fixed zones, then the field's own value when it is none of them. */
export function timeZoneChoices(zones: readonly string[], current: string): string[] {
  const choices = [...zones];
  if (current !== "" && !choices.includes(current)) choices.push(current);
  return choices;
}

export const ORG_LIMITS = { name: 120, stage: 40, region: 80, grade: 80, className: 160 } as const;

export interface ProfileFields {
  name: string;
  stage: string;
  region: string;
  grades: string;
  subjects: string;
  timezone: string;
}

export function profileBody(fields: ProfileFields, defaultTimeZone: string): Checked<ProfileBody> {
  const checked = trimmedFields([
    [fields.name, ORG_LIMITS.name, "学校名称"],
    [fields.stage, ORG_LIMITS.stage, "学段"],
    [fields.region, ORG_LIMITS.region, "地区"],
  ]);
  if (!checked.ok) return checked;
  const [name = "", stage = "", region = ""] = checked.value;
  if (name === "") return refuse();
  const timezone = fields.timezone.trim();
  return accept({
    name,
    stage,
    region,
    grades: splitList(fields.grades),
    subjects: splitList(fields.subjects),
    school_timezone: timezone === "" ? defaultTimeZone : timezone,
  });
}

export interface ClassFields {
  name: string;
  grade: string;
}

/** The trimmed name and grade of a new or edited class; both are required. */
export function classBody(fields: ClassFields): Checked<{ name: string; grade: string }> {
  const checked = trimmedFields([
    [fields.grade, ORG_LIMITS.grade, "年级"],
    [fields.name, ORG_LIMITS.className, "班级名称"],
  ]);
  if (!checked.ok) return checked;
  const [grade = "", name = ""] = checked.value;
  if (name === "" || grade === "") return refuse();
  return accept({ name, grade });
}

export const SUBJECT_REFUSED_TEXT = "科目名称不能含有 /、\\ 或 %，也不能是 . 或 ..";

/** The trimmed subject of an assignment, refused when its removal path could not carry it. */
export function assignmentSubject(raw: string): Checked<string> {
  const subject = raw.trim();
  if (subject === "") return refuse();
  if (serviceContract.UNSAFE_PATH_SUBJECT.test(subject)) return refuse(SUBJECT_REFUSED_TEXT);
  return accept(subject);
}
