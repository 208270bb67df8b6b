// The admin drill-down: tasks and classes of the school's homework, filtered by grade and subject.
import { serviceContract } from "@quillbrook/core";
import { excellentCountOf, excellentPctText } from "./figures";
import { count, list, nonBlankStrings, object, rate, readList, stringOrNull, text, type Fields } from "./values";

const { EXCELLENT_FIELD, EXCELLENT_COUNT_FIELD, TASK_PUBLISH_FIELD } = serviceContract;

export interface DrilldownTask {
  id: string;
  name: string;
  class_id: string;
  class_name: string;
  grade: string;
  subject: string;
  status: string;
  created_at: string;
  answer_count: number;
  student_count: number;
  avg_rate: number;
  pass_rate: number;
  excellent_rate: number;
  /** The task's second status field, which marks a publication waiting for review. */
  publish_status: string;
}

export interface DrilldownClass {
  id: string;
  name: string;
  grade: string;
  task_count: number;
  answer_count: number;
  student_count: number;
  enrolled_count: number;
  avg_rate: number;
  pass_rate: number;
  excellent_rate: number;
  excellent_count: number;
  excellent_pct: string;
}

export interface Drilldown {
  grades: string[];
  subjects: string[];
  selection: { grade: string | null; subject: string | null };
  tasks: DrilldownTask[];
  classes: DrilldownClass[];
}

/** Class id to the class list's student count; null when the class list was not read. */
export type EnrolledCounts = ReadonlyMap<string, number> | null;

function readTask(value: unknown): DrilldownTask {
  const fields = object(value);
  return {
    id: text(fields.id),
    name: text(fields.name),
    class_id: text(fields.class_id),
    class_name: text(fields.class_name),
    grade: text(fields.grade),
    subject: text(fields.subject),
    status: text(fields.status),
    created_at: text(fields.created_at),
    answer_count: count(fields.answer_count),
    student_count: count(fields.student_count),
    avg_rate: rate(fields.avg_rate),
    pass_rate: rate(fields.pass_rate),
    excellent_rate: rate(fields.excellent_rate),
    publish_status: text(fields[TASK_PUBLISH_FIELD]),
  };
}

function sentExcellentCount(fields: Fields): number | null {
  const excellent = fields[EXCELLENT_FIELD];
  if (typeof excellent !== "object" || excellent === null || Array.isArray(excellent)) return null;
  const sent = (excellent as Fields)[EXCELLENT_COUNT_FIELD];
  return typeof sent === "number" && Number.isFinite(sent) ? Math.max(0, Math.round(sent)) : null;
}

function readClass(value: unknown, enrolled: EnrolledCounts): DrilldownClass {
  const fields = object(value);
  const id = text(fields.id);
  const answers = count(fields.answer_count);
  const students = count(fields.student_count);
  const excellentRate = rate(fields.excellent_rate);
  const excellentCount = sentExcellentCount(fields) ?? excellentCountOf(excellentRate, answers);
  return {
    id,
    name: text(fields.name),
    grade: text(fields.grade),
    task_count: count(fields.task_count),
    answer_count: answers,
    student_count: students,
    enrolled_count: enrolled?.get(id) ?? students,
    avg_rate: rate(fields.avg_rate),
    pass_rate: rate(fields.pass_rate),
    excellent_rate: excellentRate,
    excellent_count: excellentCount,
    excellent_pct: excellentPctText(excellentCount, answers),
  };
}

export function readDrilldown(value: unknown, enrolled: EnrolledCounts): Drilldown {
  const fields = object(value);
  const selection = fields.selection === undefined || fields.selection === null ? {} : object(fields.selection);
  return {
    grades: fields.grades === undefined ? [] : nonBlankStrings(fields.grades),
    subjects: fields.subjects === undefined ? [] : nonBlankStrings(fields.subjects),
    selection: { grade: stringOrNull(selection.grade), subject: stringOrNull(selection.subject) },
    tasks: readList(list(fields.tasks), readTask),
    classes: readList(list(fields.classes), (item) => readClass(item, enrolled)),
  };
}

/** The enrolled count of a task: its class's count from the class list, else its own. */
export function taskEnrolled(task: DrilldownTask, enrolled: EnrolledCounts): number {
  return enrolled?.get(task.class_id) ?? task.student_count;
}
