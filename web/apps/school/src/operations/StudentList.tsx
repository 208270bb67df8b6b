// The student list of the students sub-page: its search and one row per matching student with the
// buttons the student's state offers. Rows are memoised so that a busy mark or a keystroke in the
// search redraws only what changed, even for a school of thousands.
import { Badge, BidiText, Button, EmptyState, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { memo, useDeferredValue, useMemo } from "react";
import type { SchoolUser } from "../school-api";
import { matchingStudents, studentActions, type StudentAction } from "./studentForms";

const UI = "sch.students";

export const STUDENT_ACTION_LABELS: Readonly<Record<Exclude<StudentAction, "toggle">, string>> = Object.freeze({
  renew: "重发激活码",
  restore: "恢复并重发激活码",
  reset: "重置密码",
});

/** The busy key of a student's action. */
export function studentActionKey(action: StudentAction, id: string): string {
  return `${action}-${id}`;
}

interface RowProps {
  student: SchoolUser;
  /** The action of this student that runs, if any. */
  running: StudentAction | null;
  onAction: (student: SchoolUser, action: StudentAction) => void;
}

const StudentRow = memo(function StudentRow({ student, running, onAction }: RowProps) {
  const active = student.status === "active";
  return (
    <HairlineItem
      data-ui-id={`${UI}.student.${student.id}`}
      title={student.name}
      subtitle={
        <>
          <BidiText variant="id">{student.student_no !== "" ? student.student_no : student.username}</BidiText>
          {student.activation_required ? " · 待激活" : null}
        </>
      }
      // The trailing part lays its items out in a row itself: no wrapper, one element less a row.
      trailing={
        <>
          {active ? (
            <span>已启用</span>
          ) : (
            <Badge variant={student.status === "pending" ? "in_progress" : "warning"}>{student.status === "pending" ? "待审批" : "已停用"}</Badge>
          )}
          {studentActions(student).map((action) => (
            <Button
              key={action}
              variant={action === "toggle" ? "secondary" : "ghost"}
              size="sm"
              loading={running === action}
              onClick={() => onAction(student, action)}
              data-ui-id={`${UI}.${action === "toggle" ? "toggleStatus" : action}.${student.id}`}
            >
              {action === "toggle" ? (active ? "停用" : "启用") : STUDENT_ACTION_LABELS[action]}
            </Button>
          ))}
        </>
      }
    />
  );
});

interface ListProps {
  students: readonly SchoolUser[];
  search: string;
  onSearch: (text: string) => void;
  busy: string | null;
  onAction: (student: SchoolUser, action: StudentAction) => void;
}

export function StudentList({ students, search, onSearch, busy, onAction }: ListProps) {
  const query = useDeferredValue(search);
  const matching = useMemo(() => matchingStudents(students, query), [students, query]);
  const runningOf = (student: SchoolUser): StudentAction | null =>
    busy === null ? null : (studentActions(student).find((action) => busy === studentActionKey(action, student.id)) ?? null);
  return (
    <section className="vq-stack" aria-labelledby="sch-students-list">
      <h2 className="vq-section-heading" id="sch-students-list">
        学生名册 ({matching.length})
      </h2>
      <div className="vq-field">
        <label className="vq-label" htmlFor="sch-stu-search">
          搜索学生
        </label>
        <input
          id="sch-stu-search"
          className="vq-input"
          type="search"
          placeholder="姓名、登录名或学号"
          value={search}
          onChange={(event) => onSearch(event.target.value)}
          data-ui-id={`${UI}.search`}
        />
      </div>
      {matching.length === 0 ? (
        <EmptyState title={students.length === 0 ? "还没有学生账号" : "没有符合条件的学生"} />
      ) : (
        <HairlineList data-ui-id={`${UI}.list`}>
          {matching.map((student) => (
            <StudentRow key={student.id} student={student} running={runningOf(student)} onAction={onAction} />
          ))}
        </HairlineList>
      )}
    </section>
  );
}
