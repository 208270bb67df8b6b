// The organisation sub-page: the school profile, new classes, the class list, and the class
// dialog with its name, subject teachers and roster. One component per section, each with its own
// state; the panel holds the load, the actions with their notice and error, and which class is open.
import { translate, type ShellContext } from "@quillbrook/core";
import { Button, Card, EmptyState, HairlineItem, HairlineList, Icon } from "@quillbrook/design-system";
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import {
  DEFAULT_FORM_SUBJECT,
  DEFAULT_TIME_ZONE,
  TIME_ZONES,
  type SchoolClass,
  type SchoolUser,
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
  type SchoolProfile,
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
import { aboutRecord, usePanelActions, type PanelActions } from "./usePanelActions";

const UI = "sch.org";
const ignore = () => undefined;

const emptyProfile = (): ProfileFields => ({ name: "", stage: "", region: "", grades: "", subjects: "", timezone: DEFAULT_TIME_ZONE });

/** What every section shares: the context, the panel's actions and a reload of its lists. */
interface SectionProps {
  ctx: ShellContext;
  actions: PanelActions;
  reload: () => void;
}

type Assignment = { teacherId: string; subject: string };

export function OrgAndClassesPanel({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const schoolId = ctx.user.school_id;
  const load = useLatestLoad((signal) => loadOrganisation(api, schoolId, signal), [api, schoolId], schoolId);
  const root = useRef<HTMLDivElement>(null);
  useFocusRescue(root);
  const actions = usePanelActions(locale);
  const { setNotice, setError } = actions;
  const [openClass, setOpenClass] = useState<SchoolClass | null>(null);
  // The subject-teacher choice is kept from one class's dialog to the next.
  const [assignment, setAssignment] = useState<Assignment>({ teacherId: "", subject: DEFAULT_FORM_SUBJECT });

  const data = load.data;
  const classes = data?.classes ?? [];
  const activeTeachers = (data?.teachers ?? []).filter((teacher) => teacher.status === "active");
  // The open class as the latest list has it (its name may just have changed).
  const shownClass = openClass === null ? null : (classes.find((item) => item.id === openClass.id) ?? openClass);
  const section: SectionProps = { ctx, actions, reload: load.reload };

  const open = (item: SchoolClass) => {
    setOpenClass(item);
    setNotice("");
    setError("");
  };

  return (
    <div className="vq-stack" ref={root} data-ui-id={`${UI}.panel`}>
      <PanelMessages notice={actions.notice} error={actions.error} errorLang={actions.errorLang} uiPrefix={UI} held={shownClass !== null} />
      <LoadGate locale={locale} loading={load.loading} error={load.error} hasData={data !== null} onRetry={load.reload} uiIds={{ retry: `${UI}.retry` }}>
        <SchoolProfile {...section} stored={data?.profile ?? null} />
        <NewClass {...section} activeTeachers={activeTeachers} />
        <ClassList classes={classes} onOpen={open} />
      </LoadGate>
      {/* Keyed by the class: opening another one starts afresh and aborts the read before. */}
      {shownClass !== null ? (
        <OpenClass
          key={shownClass.id}
          {...section}
          shownClass={shownClass}
          activeTeachers={activeTeachers}
          assignment={assignment}
          onAssignment={setAssignment}
          onClose={() => setOpenClass(null)}
        />
      ) : null}
    </div>
  );
}

function SchoolProfile({ ctx, actions, stored }: SectionProps & { stored: SchoolProfile | null }) {
  const { api, locale, session } = ctx;
  const schoolId = ctx.user.school_id;
  const { busy, run, setNotice, setError } = actions;
  const [profile, setProfile] = useState(emptyProfile);

  useEffect(() => {
    if (stored === null) return;
    setProfile({
      name: stored.name,
      stage: stored.stage,
      region: stored.region,
      grades: joinList(stored.grades),
      subjects: joinList(stored.subjects),
      timezone: stored.school_timezone,
    });
  }, [stored]);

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

  const profileField = (name: keyof ProfileFields) => (value: string) => setProfile((current) => ({ ...current, [name]: value }));

  return (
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
  );
}

function NewClass({ ctx, actions, reload, activeTeachers }: SectionProps & { activeTeachers: readonly SchoolUser[] }) {
  const { api } = ctx;
  const { busy, run, setNotice, setError } = actions;
  const [newClass, setNewClass] = useState({ name: "", grade: "", headteacherId: "" });

  const submitClass = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = classBody(newClass);
    if (!body.ok) return setError(body.error);
    const fields = newClass.headteacherId !== "" ? { ...body.value, headteacher_id: newClass.headteacherId } : body.value;
    void run("create-class", () => createClass(api, fields), () => {
      setNewClass({ name: "", grade: "", headteacherId: "" });
      setNotice("班级已创建");
      reload();
    });
  };

  return (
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
  );
}

function ClassList({ classes, onOpen }: { classes: readonly SchoolClass[]; onOpen: (item: SchoolClass) => void }) {
  return (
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
              onClick={() => onOpen(item)}
            />
          ))}
        </HairlineList>
      )}
    </section>
  );
}

interface OpenClassProps extends SectionProps {
  shownClass: SchoolClass;
  activeTeachers: readonly SchoolUser[];
  assignment: Assignment;
  onAssignment: (assignment: Assignment) => void;
  onClose: () => void;
}

/** The open class's dialog: its name, its subject teachers and its roster, read when it opens. */
function OpenClass({ ctx, actions, reload, shownClass, activeTeachers, assignment, onAssignment, onClose }: OpenClassProps) {
  const { api, locale } = ctx;
  const { busy, run, setNotice, setError, live, fail } = actions;
  const [edit, setEdit] = useState<ClassFields>({ name: shownClass.name, grade: shownClass.grade });
  const [members, setMembers] = useState<ClassMembers | null>(null);
  const [membersLoading, setMembersLoading] = useState(true);
  const [confirmingStudent, setConfirmingStudent] = useState<ClassStudent | null>(null);
  // The members read of this class; closing the dialog aborts it.
  const membersRead = useRef<AbortController | null>(null);
  const mounted = useRef(true);
  const classId = shownClass.id;

  const readMembers = useCallback(() => {
    // An action that ends after its dialog was closed (or another class opened) reads nothing.
    if (!mounted.current) return;
    membersRead.current?.abort();
    const controller = new AbortController();
    membersRead.current = controller;
    setMembersLoading(true);
    loadClassMembers(api, classId, controller.signal).then(
      (result) => {
        if (membersRead.current !== controller || !live()) return;
        setMembers(result);
        setMembersLoading(false);
      },
      (caught: unknown) => {
        if (membersRead.current !== controller || !live() || controller.signal.aborted) return;
        setMembersLoading(false);
        fail(caught);
      },
    );
  }, [api, classId, live, fail]);

  const firstRead = useRef(readMembers);
  useEffect(() => {
    mounted.current = true;
    firstRead.current();
    return () => {
      mounted.current = false;
      membersRead.current?.abort();
      membersRead.current = null;
    };
  }, []);

  const saveClass = () => {
    if (busy !== null) return;
    const body = classBody(edit);
    if (!body.ok) return setError(body.error);
    void run("edit-class", aboutRecord(shownClass.name, () => editClass(api, shownClass.id, body.value)), () => {
      setNotice("班级信息已保存");
      reload();
    });
  };

  const assign = () => {
    if (busy !== null || assignment.teacherId === "") return;
    const subject = assignmentSubject(assignment.subject);
    if (!subject.ok) return setError(subject.error);
    void run("assign-teacher", aboutRecord(shownClass.name, () => assignTeacher(api, classId, assignment.teacherId, subject.value)), () => {
      setNotice("任课教师已分配");
      readMembers();
    });
  };

  const unassign = (teacher: ClassTeacher) =>
    void run(`unassign-${teacher.teacher_id}`, aboutRecord(teacher.teacher_name, () => unassignTeacher(api, classId, teacher.teacher_id, teacher.subject)), () =>
      readMembers(),
    );

  const removeStudent = (student: ClassStudent) =>
    void run(`remove-student-${student.id}`, aboutRecord(student.name, () => removeStudentFromClass(api, classId, student.id)), () => {
      setConfirmingStudent(null);
      reload();
      readMembers();
    });

  return (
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
      onAssignment={onAssignment}
      onAssign={assign}
      onUnassign={unassign}
      confirmingStudent={confirmingStudent}
      onAskRemoveStudent={setConfirmingStudent}
      onRemoveStudent={removeStudent}
      busy={busy}
      onClose={onClose}
      notice={actions.notice}
      error={actions.error}
      errorLang={actions.errorLang}
    />
  );
}
