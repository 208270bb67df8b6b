// The organisation sub-page: the school profile, new classes, the class list, and the class
// dialog with its name, subject teachers and roster.
import { translate, type ShellContext } from "@quillbrook/core";
import { Button, Card, EmptyState, HairlineItem, HairlineList, Icon } from "@quillbrook/design-system";
import { useEffect, useRef, useState, type FormEvent } from "react";
import {
  DEFAULT_FORM_SUBJECT,
  DEFAULT_TIME_ZONE,
  TIME_ZONES,
  type SchoolClass,
  assignTeacher,
  createClass,
  editClass,
  loadClassMembers,
  loadOrganisation,
  removeStudentFromClass,
  saveProfile,
  unassignTeacher,
  type ClassStudent,
  type ClassTeacher,
} from "../school-api";
import { useFocusRescue } from "../useFocusRescue";
import { LoadGate } from "../LoadGate";
import { useLatestLoad } from "../useLatestLoad";
import { ClassDialog, type ClassMembers } from "./ClassDialog";
import {
  assignmentSubject,
  classBody,
  joinList,
  ORG_LIMITS,
  profileBody,
  timeZoneChoices,
  type ClassFields,
  type ProfileFields,
} from "./orgForms";
import { InterfaceText, PanelMessages, SelectField, TextField } from "./panelParts";
import { aboutRecord, usePanelActions } from "./usePanelActions";

const UI = "sch.org";
const ignore = () => undefined;

const emptyProfile = (): ProfileFields => ({ name: "", stage: "", region: "", grades: "", subjects: "", timezone: DEFAULT_TIME_ZONE });

export function OrgAndClassesPanel({ ctx }: { ctx: ShellContext }) {
  const { api, locale, session } = ctx;
  const schoolId = ctx.user.school_id;
  const load = useLatestLoad((signal) => loadOrganisation(api, schoolId, signal), [api, schoolId], schoolId);
  const root = useRef<HTMLDivElement>(null);
  useFocusRescue(root);
  const actions = usePanelActions(locale);
  const { busy, run, setNotice, setError, live, fail } = actions;

  const [profile, setProfile] = useState(emptyProfile);
  const [newClass, setNewClass] = useState({ name: "", grade: "", headteacherId: "" });
  const [openClass, setOpenClass] = useState<SchoolClass | null>(null);
  const [edit, setEdit] = useState<ClassFields>({ name: "", grade: "" });
  const [members, setMembers] = useState<ClassMembers | null>(null);
  const [membersLoading, setMembersLoading] = useState(false);
  const [assignment, setAssignment] = useState({ teacherId: "", subject: DEFAULT_FORM_SUBJECT });
  const [confirmingStudent, setConfirmingStudent] = useState<ClassStudent | null>(null);
  // The members read of the class that is open; closing the dialog or opening another aborts it.
  const membersRead = useRef<{ classId: string; controller: AbortController } | null>(null);
  const openClassId = useRef<string | null>(null);

  const data = load.data;
  useEffect(() => {
    if (data === null) return;
    const { profile: stored } = data;
    setProfile({
      name: stored.name,
      stage: stored.stage,
      region: stored.region,
      grades: joinList(stored.grades),
      subjects: joinList(stored.subjects),
      timezone: stored.school_timezone,
    });
  }, [data]);
  useEffect(() => () => membersRead.current?.controller.abort(), []);

  const classes = data?.classes ?? [];
  const activeTeachers = (data?.teachers ?? []).filter((teacher) => teacher.status === "active");
  // The open class as the latest list has it (its name may just have changed).
  const shownClass = openClass === null ? null : (classes.find((item) => item.id === openClass.id) ?? openClass);

  const readMembers = (classId: string) => {
    // An action that ends after its dialog was closed (or another class opened) reads nothing.
    if (openClassId.current !== classId) return;
    membersRead.current?.controller.abort();
    const controller = new AbortController();
    const read = { classId, controller };
    membersRead.current = read;
    setMembersLoading(true);
    loadClassMembers(api, classId, controller.signal).then(
      (result) => {
        if (membersRead.current !== read || !live()) return;
        setMembers(result);
        setMembersLoading(false);
      },
      (caught: unknown) => {
        if (membersRead.current !== read || !live() || controller.signal.aborted) return;
        setMembersLoading(false);
        fail(caught);
      },
    );
  };

  const open = (item: SchoolClass) => {
    openClassId.current = item.id;
    setOpenClass(item);
    setEdit({ name: item.name, grade: item.grade });
    setMembers(null);
    setConfirmingStudent(null);
    setNotice("");
    setError("");
    readMembers(item.id);
  };

  const close = () => {
    openClassId.current = null;
    membersRead.current?.controller.abort();
    membersRead.current = null;
    setOpenClass(null);
    setMembers(null);
    setMembersLoading(false);
    setConfirmingStudent(null);
  };

  const submitProfile = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = profileBody(profile, DEFAULT_TIME_ZONE);
    if (!body.ok) return setError(body.error);
    void run("profile", () => saveProfile(api, schoolId, body.value), (saved) => {
      setProfile((current) => ({ ...current, timezone: saved.school_timezone }));
      setNotice("学校资料与时区已保存");
      // The whole application shows times in the school's zone; the session brings the new one.
      session.revalidate().catch(ignore);
    });
  };

  const submitClass = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = classBody(newClass);
    if (!body.ok) return setError(body.error);
    const fields = newClass.headteacherId !== "" ? { ...body.value, headteacher_id: newClass.headteacherId } : body.value;
    void run("create-class", () => createClass(api, fields), () => {
      setNewClass({ name: "", grade: "", headteacherId: "" });
      setNotice("班级已创建");
      load.reload();
    });
  };

  const saveClass = () => {
    if (busy !== null || shownClass === null) return;
    const body = classBody(edit);
    if (!body.ok) return setError(body.error);
    void run("edit-class", aboutRecord(shownClass.name, () => editClass(api, shownClass.id, body.value)), () => {
      setNotice("班级信息已保存");
      load.reload();
    });
  };

  const assign = () => {
    if (busy !== null || shownClass === null || assignment.teacherId === "") return;
    const subject = assignmentSubject(assignment.subject);
    if (!subject.ok) return setError(subject.error);
    const classId = shownClass.id;
    void run("assign-teacher", aboutRecord(shownClass.name, () => assignTeacher(api, classId, assignment.teacherId, subject.value)), () => {
      setNotice("任课教师已分配");
      readMembers(classId);
    });
  };

  const unassign = (teacher: ClassTeacher) => {
    if (shownClass === null) return;
    const classId = shownClass.id;
    void run(`unassign-${teacher.teacher_id}`, aboutRecord(teacher.teacher_name, () => unassignTeacher(api, classId, teacher.teacher_id, teacher.subject)), () =>
      readMembers(classId),
    );
  };

  const removeStudent = (student: ClassStudent) => {
    if (shownClass === null) return;
    const classId = shownClass.id;
    void run(`remove-student-${student.id}`, aboutRecord(student.name, () => removeStudentFromClass(api, classId, student.id)), () => {
      setConfirmingStudent(null);
      load.reload();
      readMembers(classId);
    });
  };

  const profileField = (name: keyof ProfileFields) => (value: string) => setProfile((current) => ({ ...current, [name]: value }));

  return (
    <div className="vq-stack" ref={root} data-ui-id={`${UI}.panel`}>
      <PanelMessages notice={actions.notice} error={actions.error} errorLang={actions.errorLang} uiPrefix={UI} held={shownClass !== null} />
      <LoadGate locale={locale} loading={load.loading} error={load.error} hasData={data !== null} onRetry={load.reload} uiIds={{ retry: `${UI}.retry` }}>
        <Card>
          <form className="vq-stack" onSubmit={submitProfile} data-ui-id={`${UI}.profileForm`}>
            <h2 className="vq-section-heading">学校资料</h2>
            <TextField
              id="sch-org-name"
              label="学校名称"
              required
              maxLength={ORG_LIMITS.name}
              value={profile.name}
              onValue={profileField("name")}
              data-ui-id={`${UI}.nameInput`}
            />
            <SelectField
              id="sch-org-timezone"
              label="学校时区 (IANA)"
              value={profile.timezone}
              onValue={profileField("timezone")}
              choices={timeZoneChoices(TIME_ZONES, profile.timezone).map((zone) => ({ value: zone, label: zone }))}
              data-ui-id={`${UI}.timezoneSelect`}
            />
            <TextField id="sch-org-stage" label="学段" maxLength={ORG_LIMITS.stage} value={profile.stage} onValue={profileField("stage")} data-ui-id={`${UI}.stageInput`} />
            <TextField id="sch-org-region" label="地区" maxLength={ORG_LIMITS.region} value={profile.region} onValue={profileField("region")} data-ui-id={`${UI}.regionInput`} />
            <TextField id="sch-org-grades" label="开设年级（逗号或顿号分隔）" value={profile.grades} onValue={profileField("grades")} data-ui-id={`${UI}.gradesInput`} />
            <TextField id="sch-org-subjects" label="开设学科（逗号或顿号分隔）" value={profile.subjects} onValue={profileField("subjects")} data-ui-id={`${UI}.subjectsInput`} />
            <div>
              <Button type="submit" loading={busy === "profile"} data-ui-id={`${UI}.saveProfile`}>
                <InterfaceText locale={locale}>{translate(locale, "common.save")}</InterfaceText>
              </Button>
            </div>
          </form>
        </Card>

        <Card>
          <form className="vq-stack" onSubmit={submitClass} data-ui-id={`${UI}.newClassForm`}>
            <h2 className="vq-section-heading">新建班级</h2>
            <TextField
              id="sch-new-class-grade"
              label="年级"
              required
              maxLength={ORG_LIMITS.grade}
              value={newClass.grade}
              onValue={(grade) => setNewClass((current) => ({ ...current, grade }))}
              data-ui-id={`${UI}.newClassGrade`}
            />
            <TextField
              id="sch-new-class-name"
              label="班级名称"
              required
              maxLength={ORG_LIMITS.className}
              value={newClass.name}
              onValue={(name) => setNewClass((current) => ({ ...current, name }))}
              data-ui-id={`${UI}.newClassName`}
            />
            <SelectField
              id="sch-new-class-head"
              label="班主任"
              value={newClass.headteacherId}
              onValue={(headteacherId) => setNewClass((current) => ({ ...current, headteacherId }))}
              choices={[{ value: "", label: "暂不指定" }, ...activeTeachers.map((teacher) => ({ value: teacher.id, label: teacher.name }))]}
              data-ui-id={`${UI}.newClassHead`}
            />
            <div>
              <Button type="submit" loading={busy === "create-class"} data-ui-id={`${UI}.createClass`}>
                创建班级
              </Button>
            </div>
          </form>
        </Card>

        <section className="vq-stack" aria-labelledby="sch-org-classes">
          <h2 className="vq-section-heading" id="sch-org-classes">
            班级 ({classes.length})
          </h2>
          {classes.length === 0 ? (
            <EmptyState title="尚未创建班级" description="在上方填写年级和班级名称即可创建。" />
          ) : (
            <HairlineList data-ui-id={`${UI}.classList`}>
              {classes.map((item) => (
                <HairlineItem
                  key={item.id}
                  data-ui-id={`${UI}.class.${item.id}`}
                  title={item.name}
                  subtitle={`${item.grade !== "" ? item.grade : "未设年级"} · 在班学生 ${item.student_count} 人`}
                  trailing={<Icon name="chevron-right" size={20} />}
                  onClick={() => open(item)}
                />
              ))}
            </HairlineList>
          )}
        </section>
      </LoadGate>
      {shownClass !== null ? (
        <ClassDialog
          locale={locale}
          openClass={shownClass}
          edit={edit}
          onEdit={setEdit}
          onSaveClass={saveClass}
          members={members}
          membersLoading={membersLoading}
          activeTeachers={activeTeachers}
          assignment={assignment}
          onAssignment={setAssignment}
          onAssign={assign}
          onUnassign={unassign}
          confirmingStudent={confirmingStudent}
          onAskRemoveStudent={setConfirmingStudent}
          onRemoveStudent={removeStudent}
          busy={busy}
          onClose={close}
          notice={actions.notice}
          error={actions.error}
          errorLang={actions.errorLang}
        />
      ) : null}
    </div>
  );
}
