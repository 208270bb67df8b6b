// Value readers shared by every school record reader: each takes one member of a reply and
// either gives a checked value, a default, or throws the client's shape error.
import { serviceContract } from "@quillbrook/core";
import { SCHOOL_ERRORS, schoolError } from "./errors";

export type Fields = Readonly<Record<string, unknown>>;

export function object(value: unknown): Fields {
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw schoolError(SCHOOL_ERRORS.notObject);
  return value as Fields;
}

export function list(value: unknown): readonly unknown[] {
  if (!Array.isArray(value)) throw schoolError(SCHOOL_ERRORS.notList);
  return value;
}

export function text(value: unknown, fallback = ""): string {
  return typeof value === "string" ? value : fallback;
}

export function requiredText(value: unknown): string {
  if (typeof value !== "string" || value === "") throw schoolError(SCHOOL_ERRORS.invalidResponse);
  return value;
}

/** A required text that must also have the identifier shape. */
export function requiredId(value: unknown): string {
  const id = requiredText(value);
  if (!serviceContract.SCHOOL_ID_PATTERN.test(id)) throw schoolError(SCHOOL_ERRORS.invalidResponse);
  return id;
}

export function count(value: unknown, fallback = 0): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : fallback;
}

export function rate(value: unknown, fallback = 0): number {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : fallback;
}

export function flag(value: unknown): boolean {
  return value === true;
}

export function stringOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function optionalString(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export function booleanOrNull(value: unknown): boolean | null {
  return typeof value === "boolean" ? value : null;
}

export function optionalBoolean(value: unknown): boolean | undefined {
  return typeof value === "boolean" ? value : undefined;
}

/** The strings of a list that are not blank after trimming; the list itself is required. */
export function nonBlankStrings(value: unknown): string[] {
  return list(value).filter((item): item is string => typeof item === "string" && item.trim() !== "");
}

/** The same-school rule: a record naming a school must name the signed-in one. */
export function sameSchool(value: unknown, schoolId: string): string {
  const id = requiredText(value);
  if (id !== schoolId) throw schoolError(SCHOOL_ERRORS.scopeMismatch);
  return id;
}

/** One of `allowed`, else the given error. */
export function oneOf<T extends string>(value: unknown, allowed: readonly T[], code: Parameters<typeof schoolError>[0]): T {
  if (typeof value !== "string" || !(allowed as readonly string[]).includes(value)) throw schoolError(code);
  return value as T;
}

/** Every element of a list through `read`; one bad element fails the whole list. */
export function readList<T>(value: unknown, read: (item: unknown) => T): T[] {
  return list(value).map(read);
}
