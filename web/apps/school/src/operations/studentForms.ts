// The students panel's search, its create form's body, and the buttons a student's row offers.
import { accept, refuse, trimmedFields, type Checked } from "./fieldRules";

export interface SearchableStudent {
  readonly name: string;
  readonly username: string;
  readonly student_no: string;
}

const searchNeedle = (search: string) => search.trim().toLowerCase();

function holdsNeedle(student: SearchableStudent, needle: string): boolean {
  return (
    needle === "" ||
    student.name.toLowerCase().includes(needle) ||
    student.username.toLowerCase().includes(needle) ||
    student.student_no.toLowerCase().includes(needle)
  );
}

/** Trimmed, lower-case text found in the name, user name or student number; blank finds all. */
export function matchesSearch(student: SearchableStudent, search: string): boolean {
  return holdsNeedle(student, searchNeedle(search));
}

/** The students that `matchesSearch` finds, the search prepared once for the whole list. */
export function matchingStudents<T extends SearchableStudent>(students: readonly T[], search: string): T[] {
  const needle = searchNeedle(search);
  return needle === "" ? [...students] : students.filter((student) => holdsNeedle(student, needle));
}

export const STUDENT_LIMITS = { name: 80, username: 32, studentNo: 32 } as const;

export interface StudentFields {
  name: string;
  username: string;
  studentNo: string;
  classId: string;
}

export interface NewStudent {
  name: string;
  username: string;
  class_id: string;
  student_no?: string;
}

export function newStudentBody(fields: StudentFields): Checked<NewStudent> {
  const checked = trimmedFields([
    [fields.name, STUDENT_LIMITS.name, "姓名"],
    [fields.username, STUDENT_LIMITS.username, "登录名"],
    [fields.studentNo, STUDENT_LIMITS.studentNo, "学号"],
  ]);
  if (!checked.ok) return checked;
  const [name = "", username = "", studentNo = ""] = checked.value;
  if (name === "" || username === "" || fields.classId === "") return refuse();
  const body: NewStudent = { name, username, class_id: fields.classId };
  if (studentNo !== "") body.student_no = studentNo;
  return accept(body);
}

/** A code can be renewed for an account that is active but not yet activated. */
export const RENEWABLE_STATUS = "active";

export type StudentAction = "renew" | "restore" | "reset" | "toggle";

export interface ActionableStudent {
  readonly status: string;
  readonly activation_required: boolean;
}

/** The buttons of a student's row, in their order. */
export function studentActions(student: ActionableStudent): StudentAction[] {
  if (student.activation_required) {
    if (student.status === RENEWABLE_STATUS) return ["renew"];
    if (student.status === "disabled") return ["restore"];
    return [];
  }
  return student.status === "active" ? ["reset", "toggle"] : ["toggle"];
}

/** The import's body: a chosen class and a CSV text that is not blank, sent as typed. */
export function importBody(classId: string, csv: string): Checked<{ class_id: string; csv: string }> {
  if (classId === "" || csv.trim() === "") return refuse();
  return accept({ class_id: classId, csv });
}

/** An active account is disabled; any other is enabled. */
export function nextStudentStatus(status: string): "active" | "disabled" {
  return status === "active" ? "disabled" : "active";
}
