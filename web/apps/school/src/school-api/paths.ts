// Building request paths: an identifier is checked against the one identifier shape before it
// enters a path (nothing is sent otherwise) and then percent-encoded; queries go through
// URLSearchParams.
import { serviceContract } from "@quillbrook/core";
import { SCHOOL_ERRORS, schoolError } from "./errors";

const { SCHOOL_ID_PATTERN, UNSAFE_PATH_SUBJECT } = serviceContract;

export function idSegment(id: unknown): string {
  if (typeof id !== "string" || !SCHOOL_ID_PATTERN.test(id)) throw schoolError(SCHOOL_ERRORS.invalidId);
  return encodeURIComponent(id);
}

/** `base` + "/" + each checked id, with `suffix` after the first id. */
export function below(base: string, id: unknown, suffix = ""): string {
  return `${base}/${idSegment(id)}${suffix}`;
}

/** A subject that can travel in a path segment (and so can always be unassigned again). */
export function subjectSegment(subject: unknown): string {
  if (typeof subject !== "string" || subject.trim() === "" || UNSAFE_PATH_SUBJECT.test(subject)) {
    throw schoolError(SCHOOL_ERRORS.invalidSubject);
  }
  return encodeURIComponent(subject);
}

export type QueryValue = string | number | null | undefined;

/** `path` with the members whose value is given; an empty query adds nothing. */
export function withQuery(path: string, members: ReadonlyArray<readonly [string, QueryValue]>): string {
  const query = new URLSearchParams();
  for (const [name, value] of members) {
    if (value === null || value === undefined) continue;
    query.append(name, String(value));
  }
  const text = query.toString();
  return text === "" ? path : `${path}?${text}`;
}

/** A free-text member: trimmed, and left out when blank. */
export function trimmedOrNone(value: string | null | undefined): string | undefined {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? undefined : trimmed;
}
