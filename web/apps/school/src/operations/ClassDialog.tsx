// The class dialog of the organisation panel: the class's name and grade, its subject teachers
// and its roster.
import { localeLanguageTag, translate, useVisualViewport } from "@quillbrook/core";
import { BidiText, Button, HairlineItem, HairlineList, Modal } from "@quillbrook/design-system";
import type { FormEvent } from "react";
import type { ClassStudent, ClassTeacher, SchoolClass, SchoolUser } from "../school-api";
import { ORG_LIMITS, type ClassFields } from "./orgForms";
import { DialogMessages, InterfaceText, SelectField, TextField } from "./panelParts";

const UI = "sch.org";

export interface ClassMembers {
  teachers: ClassTeacher[];
  students: ClassStudent[];
}

interface ClassDialogProps {
  locale: string;
  openClass: SchoolClass;
  edit: ClassFields;
  onEdit: (fields: ClassFields) => void;
  onSaveClass: () => void;
  members: ClassMembers | null;
  membersLoading: boolean;
  activeTeachers: readonly SchoolUser[];
  assignment: { teacherId: string; subject: string };
  onAssignment: (assignment: { teacherId: string; subject: string }) => void;
  onAssign: () => void;
  onUnassign: (teacher: ClassTeacher) => void;
  /** The student whose removal waits for confirmation inside the dialog, if any. */
  confirmingStudent: ClassStudent | null;
  onAskRemoveStudent: (student: ClassStudent | null) => void;
  onRemoveStudent: (student: ClassStudent) => void;
  busy: string | null;
  onClose: () => void;
  /** The panel's notice and action error, shown here while the dialog is open. */
  notice: string;
  error: string;
  errorLang: string | undefined;
}

export function ClassDialog(props: ClassDialogProps) {
  const { locale, openClass, edit, members, membersLoading, busy, assignment } = props;
  // Only the open dialog needs the keyboard inset; watching it from here spares the panel a
  // forced layout each time it is drawn.
  const { keyboardInset } = useVisualViewport();
  const submit = (handler: () => void) => (event: FormEvent) => {
    event.preventDefault();
    handler();
  };
  const teachers = members?.teachers ?? [];
  const students = members?.students ?? [];
  return (
    <Modal
      open
      onClose={props.onClose}
      title={`${openClass.name} · 班级详情`}
      closeAriaLabel={translate(locale, "common.close")}
      vvOffsetPx={keyboardInset}
      data-ui-id={`${UI}.classDialog`}
    >
      <div className="vq-stack-lg">
        <form className="vq-stack" onSubmit={submit(props.onSaveClass)} data-ui-id={`${UI}.editClassForm`}>
          <TextField
            id="sch-edit-cls-grade"
            label="年级"
            required
            maxLength={ORG_LIMITS.grade}
            value={edit.grade}
            onValue={(grade) => props.onEdit({ ...edit, grade })}
          />
          <TextField
            id="sch-edit-cls-name"
            label="班级名称"
            required
            maxLength={ORG_LIMITS.className}
            value={edit.name}
            onValue={(name) => props.onEdit({ ...edit, name })}
          />
          <div>
            <Button type="submit" size="sm" loading={busy === "edit-class"} data-ui-id={`${UI}.saveClass`}>
              保存班级
            </Button>
          </div>
        </form>

        <section className="vq-stack" aria-labelledby="sch-org-class-teachers">
          <h3 className="vq-section-heading" id="sch-org-class-teachers">
            任课教师
          </h3>
          <form className="vq-stack" onSubmit={submit(props.onAssign)} data-ui-id={`${UI}.assignForm`}>
            <SelectField
              id="sch-org-assign-teacher"
              label="选择教师"
              value={assignment.teacherId}
              onValue={(teacherId) => props.onAssignment({ ...assignment, teacherId })}
              choices={[{ value: "", label: "选择教师" }, ...props.activeTeachers.map((teacher) => ({ value: teacher.id, label: teacher.name }))]}
              data-ui-id={`${UI}.assignTeacherSelect`}
            />
            <TextField
              id="sch-org-assign-subject"
              label="任课科目"
              placeholder="科目"
              value={assignment.subject}
              onValue={(subject) => props.onAssignment({ ...assignment, subject })}
              data-ui-id={`${UI}.assignSubject`}
            />
            <div>
              <Button type="submit" size="sm" loading={busy === "assign-teacher"} data-ui-id={`${UI}.assignTeacher`}>
                分配任课
              </Button>
            </div>
          </form>
          {membersLoading ? (
            <p role="status" className="vq-text-secondary" lang={localeLanguageTag(locale)} data-ui-id={`${UI}.membersLoading`}>
              {translate(locale, "common.loading")}
            </p>
          ) : teachers.length === 0 ? (
            <p className="vq-text-muted">尚未分配任课教师</p>
          ) : (
            <HairlineList data-ui-id={`${UI}.classTeachers`}>
              {teachers.map((teacher) => (
                <HairlineItem
                  key={`${teacher.teacher_id}\u0000${teacher.subject}`}
                  title={teacher.teacher_name}
                  subtitle={teacher.subject}
                  trailing={
                    <Button
                      variant="secondary"
                      size="sm"
                      loading={busy === `unassign-${teacher.teacher_id}`}
                      onClick={() => props.onUnassign(teacher)}
                      data-ui-id={`${UI}.unassign.${teacher.teacher_id}`}
                    >
                      解除
                    </Button>
                  }
                />
              ))}
            </HairlineList>
          )}
        </section>

        <section className="vq-stack" aria-labelledby="sch-org-class-roster">
          <h3 className="vq-section-heading" id="sch-org-class-roster">
            班级花名册 ({students.length})
          </h3>
          {props.confirmingStudent !== null ? (
            // Asked inside the dialog: a second dialog on top would fight it for Escape and Tab.
            <div className="vq-card vq-card--tint vq-card--padded vq-stack-sm" role="group" aria-label="确认移出" data-ui-id={`${UI}.confirmRemoveStudent`}>
              <p>确定将“{props.confirmingStudent.name}”移出本班吗？</p>
              <div className="vq-row">
                <Button variant="secondary" size="sm" autoFocus onClick={() => props.onAskRemoveStudent(null)} data-ui-id={`${UI}.confirmRemoveStudent.cancel`}>
                  <InterfaceText locale={locale}>{translate(locale, "common.cancel")}</InterfaceText>
                </Button>
                <Button
                  variant="danger"
                  size="sm"
                  loading={busy === `remove-student-${props.confirmingStudent.id}`}
                  onClick={() => props.confirmingStudent !== null && props.onRemoveStudent(props.confirmingStudent)}
                  data-ui-id={`${UI}.confirmRemoveStudent.confirm`}
                >
                  移出
                </Button>
              </div>
            </div>
          ) : null}
          {membersLoading ? null : students.length === 0 ? (
            <p className="vq-text-muted">班级暂无学生</p>
          ) : (
            <HairlineList tabIndex={-1} data-ui-id={`${UI}.classRoster`}>
              {students.map((student) => (
                <HairlineItem
                  key={student.id}
                  title={student.name}
                  subtitle={<BidiText variant="id">{student.student_no !== "" ? student.student_no : student.username}</BidiText>}
                  trailing={
                    <Button
                      variant="secondary"
                      size="sm"
                      disabled={busy !== null}
                      onClick={() => props.onAskRemoveStudent(student)}
                      data-ui-id={`${UI}.removeStudent.${student.id}`}
                    >
                      移出
                    </Button>
                  }
                />
              ))}
            </HairlineList>
          )}
        </section>
      </div>
      <DialogMessages notice={props.notice} error={props.error} errorLang={props.errorLang} uiPrefix={UI} />
    </Modal>
  );
}
