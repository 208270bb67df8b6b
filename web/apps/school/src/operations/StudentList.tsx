// The student list of the students sub-page: its search and one row per matching student with the
// buttons the student's state offers. A list of a few hundred rows is drawn whole; a longer one
// (a school has thousands of students) only in and near the window, each row telling assistive
// technology its place in the whole list. Rows are memoised so that a busy mark or a keystroke in
// the search redraws only what changed.
import { Badge, BidiText, Button, EmptyState, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { useWindowVirtualizer } from "@tanstack/react-virtual";
import { memo, useDeferredValue, useLayoutEffect, useMemo, useState } from "react";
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
  /** The row's place in the matching students, from 0. */
  index?: number;
  count?: number;
  measure?: (row: HTMLLIElement | null) => void;
  /** The action of this student that runs, if any. */
  running: StudentAction | null;
  onAction: (student: SchoolUser, action: StudentAction) => void;
}

const StudentRow = memo(function StudentRow({ student, index, count, measure, running, onAction }: RowProps) {
  const active = student.status === "active";
  return (
    <HairlineItem
      ref={measure}
      data-index={index}
      aria-setsize={count}
      aria-posinset={index === undefined ? undefined : index + 1}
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
            "已启用"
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

/** The longest list drawn whole: longer ones take long to draw and to lay out at every resize. */
const WHOLE_LIST_ROWS = 200;
/** A row's height before it is measured: a title and a subtitle line. */
const ROW_ESTIMATE = 65;
/** Rows drawn beyond each edge of the window, so that the Tab key and the wheel meet drawn rows. */
const OVERSCAN = 8;

/** How far down the page the list starts, kept current as the content above it changes height. */
function useListTop(list: HTMLElement | null): number {
  const [top, setTop] = useState(0);
  useLayoutEffect(() => {
    if (list === null) return undefined;
    const update = () => setTop(list.getBoundingClientRect().top + window.scrollY);
    update();
    const observer = new ResizeObserver(update);
    observer.observe(document.body);
    return () => observer.disconnect();
  }, [list]);
  return top;
}

interface RowsProps {
  matching: readonly SchoolUser[];
  running: (student: SchoolUser) => StudentAction | null;
  onAction: RowProps["onAction"];
}

function WholeRows({ matching, running, onAction }: RowsProps) {
  return (
    <HairlineList data-ui-id={`${UI}.list`}>
      {matching.map((student) => (
        <StudentRow key={student.id} student={student} running={running(student)} onAction={onAction} />
      ))}
    </HairlineList>
  );
}

function WindowRows({ matching, running, onAction }: RowsProps) {
  const [list, setList] = useState<HTMLUListElement | null>(null);
  const top = useListTop(list);
  const rows = useWindowVirtualizer({
    count: matching.length,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    scrollMargin: top,
    getItemKey: (index) => matching[index]?.id ?? index,
  });
  const shown = rows.getVirtualItems();
  const first = shown[0];
  const last = shown[shown.length - 1];
  // The rows not drawn keep their place as padding, so the page scrolls as over the whole list.
  const before = first === undefined ? 0 : first.start - top;
  const after = last === undefined ? 0 : Math.max(0, rows.getTotalSize() - (last.end - top));
  return (
    <HairlineList ref={setList} data-ui-id={`${UI}.list`} style={{ paddingTop: before, paddingBottom: after }}>
      {shown.map((row) => {
        const student = matching[row.index] as SchoolUser;
        return (
          <StudentRow
            key={row.key}
            student={student}
            index={row.index}
            count={matching.length}
            measure={rows.measureElement}
            running={running(student)}
            onAction={onAction}
          />
        );
      })}
    </HairlineList>
  );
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
      ) : matching.length <= WHOLE_LIST_ROWS ? (
        <WholeRows matching={matching} running={runningOf} onAction={onAction} />
      ) : (
        <WindowRows matching={matching} running={runningOf} onAction={onAction} />
      )}
    </section>
  );
}
