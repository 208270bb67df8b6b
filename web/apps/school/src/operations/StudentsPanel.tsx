// The students sub-page: new accounts one by one or by CSV import, the one-time activation codes
// they get, renewed and restored codes, password resets, enabling and disabling, the roster export
// and the searchable student list.
import type { ShellContext } from "@quillbrook/core";
import { BidiText, Button, Card, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import {
  createStudent,
  exportClassRoster,
  importStudents,
  loadStudents,
  renewActivation,
  resetStudentPassword,
  setUserStatus,
  type Activation,
  type SchoolUser,
} from "../school-api";
import { saveFile } from "../saveFile";
import { LoadGate } from "../LoadGate";
import { useLatestLoad } from "../useLatestLoad";
import { useOneTimeCodesOnShow } from "../useOneTimeCodes";
import { ConfirmDialog } from "./ConfirmDialog";
import { PanelMessages, SelectField, TextAreaField, TextField } from "./panelParts";
import { StudentList, studentActionKey } from "./StudentList";
import { importBody, newStudentBody, nextStudentStatus, STUDENT_LIMITS, type StudentAction, type StudentFields } from "./studentForms";
import { aboutRecord, usePanelActions } from "./usePanelActions";

const UI = "sch.students";

const emptyStudent = (): StudentFields => ({ name: "", username: "", studentNo: "", classId: "" });

export function StudentsPanel({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const schoolId = ctx.user.school_id;
  const load = useLatestLoad((signal) => loadStudents(api, schoolId, signal), [api, schoolId], schoolId);
  const actions = usePanelActions(locale);
  const { busy, run, setNotice, setError } = actions;

  const [search, setSearch] = useState("");
  const [student, setStudent] = useState(emptyStudent);
  const [importClassId, setImportClassId] = useState("");
  const [csv, setCsv] = useState("");
  const [exportClassId, setExportClassId] = useState("");
  // One-time codes: only in memory, and gone with the panel.
  const [credentials, setCredentials] = useState<Activation[]>([]);
  useOneTimeCodesOnShow(ctx, credentials.length > 0);
  const [confirmingReset, setConfirmingReset] = useState<SchoolUser | null>(null);
  const exportRead = useRef<AbortController | null>(null);
  useEffect(() => () => exportRead.current?.abort(), []);

  const data = load.data;
  const students = data?.students ?? [];
  const classes = data?.classes ?? [];
  const classChoices = classes.map((item) => ({ value: item.id, label: item.name }));
  const firstClassId = classes[0]?.id ?? "";
  useEffect(() => {
    if (firstClassId === "") return;
    setStudent((current) => (current.classId === "" ? { ...current, classId: firstClassId } : current));
    setImportClassId((current) => (current === "" ? firstClassId : current));
    setExportClassId((current) => (current === "" ? firstClassId : current));
  }, [firstClassId]);

  const submitStudent = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = newStudentBody(student);
    if (!body.ok) return setError(body.error);
    void run("create-student", () => createStudent(api, body.value), (created) => {
      setStudent((current) => ({ ...emptyStudent(), classId: current.classId }));
      if (created.activation !== null) setCredentials([created.activation]);
      setNotice("学生账号已创建");
      load.reload();
    });
  };

  const submitImport = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = importBody(importClassId, csv);
    if (!body.ok) return setError(body.error);
    void run("import-students", () => importStudents(api, body.value.class_id, body.value.csv), (result) => {
      setCredentials(result.activations);
      setCsv("");
      setNotice(`已导入 ${result.created} 名学生，跳过 ${result.skipped.length} 行`);
      load.reload();
    });
  };

  const exportRoster = () => {
    if (busy !== null || exportClassId === "") return;
    exportRead.current?.abort();
    const controller = new AbortController();
    exportRead.current = controller;
    const exportAndSave = async () => {
      const saved = await exportClassRoster(api, exportClassId, controller.signal);
      saveFile(saved.file);
      return saved;
    };
    void run("export-roster", exportAndSave, (saved) => setNotice(`已导出班级花名册：${saved.file.name}`));
  };

  const resetPassword = (target: SchoolUser) =>
    void run(
      studentActionKey("reset", target.id),
      aboutRecord(target.name, () => resetStudentPassword(api, target.id)),
      (activation) => {
        setConfirmingReset(null);
        setCredentials([activation]);
        setNotice(`已重置 ${target.name} 的密码，请交付新的一次性激活码`);
        load.reload();
      },
    );

  const act = (target: SchoolUser, action: StudentAction) => {
    if (busy !== null) return;
    const key = studentActionKey(action, target.id);
    switch (action) {
      case "renew":
      case "restore":
        return void run(key, aboutRecord(target.name, () => renewActivation(api, target.id, action === "restore")), (activation) => {
          setCredentials([activation]);
          setNotice(action === "restore" ? "账号已恢复，并生成了新的一次性激活码" : "已生成新的一次性激活码");
          load.reload();
        });
      case "reset":
        return setConfirmingReset(target);
      case "toggle": {
        const status = nextStudentStatus(target.status);
        return void run(key, aboutRecord(target.name, () => setUserStatus(api, target.id, { status, expected_status: target.status })), () => {
          setNotice(status === "active" ? "学生账号已启用" : "学生账号已停用");
          load.reload();
        });
      }
    }
  };
  // The rows are memoised: they get one callback that always runs the latest `act`.
  const actRef = useRef(act);
  actRef.current = act;
  const onAction = useCallback((target: SchoolUser, action: StudentAction) => actRef.current(target, action), []);

  const studentField = (name: keyof StudentFields) => (value: string) => setStudent((current) => ({ ...current, [name]: value }));
  const noClasses = classes.length === 0;

  return (
    <div className="vq-stack" data-ui-id={`${UI}.panel`}>
      <PanelMessages notice={actions.notice} error={actions.error} errorLang={actions.errorLang} uiPrefix={UI} held={confirmingReset !== null} />
      <LoadGate locale={locale} loading={load.loading} error={load.error} hasData={data !== null} onRetry={load.reload} uiIds={{ retry: `${UI}.retry` }}>
        {credentials.length > 0 ? (
          <Card variant="tint" data-ui-id={`${UI}.credentials`}>
            <div className="vq-stack">
              <div className="vq-row-between">
                <h2 className="vq-section-heading">一次性学生凭证（请逐人交付）</h2>
                <Button variant="ghost" size="sm" onClick={() => setCredentials([])} data-ui-id={`${UI}.clearCredentials`}>
                  清除
                </Button>
              </div>
              <HairlineList>
                {credentials.map((credential) => (
                  <HairlineItem
                    key={`${credential.student_id}:${credential.activation_code}`}
                    data-ui-id={`${UI}.credential.${credential.username}`}
                    title={credential.name}
                    subtitle={<BidiText variant="id">{credential.username}</BidiText>}
                    trailing={
                      <strong>
                        <BidiText variant="id" data-ui-id={`${UI}.code.${credential.username}`}>
                          {credential.activation_code}
                        </BidiText>
                      </strong>
                    }
                  />
                ))}
              </HairlineList>
            </div>
          </Card>
        ) : null}

        <Card>
          <form className="vq-stack" onSubmit={submitStudent} data-ui-id={`${UI}.createForm`}>
            <h2 className="vq-section-heading">新建学生账号</h2>
            <SelectField id="sch-stu-class" label="班级" required value={student.classId} onValue={studentField("classId")} choices={classChoices} data-ui-id={`${UI}.createClass`} />
            <TextField id="sch-stu-name" label="姓名" required maxLength={STUDENT_LIMITS.name} value={student.name} onValue={studentField("name")} data-ui-id={`${UI}.createName`} />
            <TextField
              id="sch-stu-user"
              label="登录名"
              required
              maxLength={STUDENT_LIMITS.username}
              value={student.username}
              onValue={studentField("username")}
              dir="ltr"
              data-ui-id={`${UI}.createUsername`}
            />
            <TextField
              id="sch-stu-no"
              label="学号（可选）"
              maxLength={STUDENT_LIMITS.studentNo}
              value={student.studentNo}
              onValue={studentField("studentNo")}
              dir="ltr"
              data-ui-id={`${UI}.createNo`}
            />
            <div>
              <Button type="submit" disabled={noClasses} loading={busy === "create-student"} data-ui-id={`${UI}.createSubmit`}>
                创建学生
              </Button>
            </div>
          </form>
        </Card>

        <Card>
          <form className="vq-stack" onSubmit={submitImport} data-ui-id={`${UI}.importForm`}>
            <h2 className="vq-section-heading">从 CSV 导入学生</h2>
            <SelectField id="sch-stu-import-class" label="目标班级" required value={importClassId} onValue={setImportClassId} choices={classChoices} data-ui-id={`${UI}.importClass`} />
            <TextAreaField
              id="sch-stu-import-csv"
              label="CSV 内容（每行：姓名,登录名,学号）"
              rows={5}
              value={csv}
              onValue={setCsv}
              dir="ltr"
              data-ui-id={`${UI}.importCsv`}
            />
            <div>
              <Button type="submit" disabled={noClasses || csv.trim() === ""} loading={busy === "import-students"} data-ui-id={`${UI}.importSubmit`}>
                导入学生
              </Button>
            </div>
          </form>
        </Card>

        <div className="vq-row" data-ui-id={`${UI}.exportRow`}>
          <SelectField id="sch-stu-export-class" label="导出班级" value={exportClassId} onValue={setExportClassId} choices={classChoices} data-ui-id={`${UI}.exportClass`} />
          <Button variant="secondary" size="sm" disabled={exportClassId === ""} loading={busy === "export-roster"} onClick={exportRoster} data-ui-id={`${UI}.exportRoster`}>
            导出花名册 CSV
          </Button>
        </div>

        <StudentList students={students} search={search} onSearch={setSearch} busy={busy} onAction={onAction} />
      </LoadGate>

      <ConfirmDialog
        locale={locale}
        question={
          confirmingReset !== null ? (
            <>
              重置 {confirmingReset.name}（<BidiText variant="id">{confirmingReset.username}</BidiText>）的密码？原密码将失效，学生需要用新的一次性激活码重新激活。
            </>
          ) : null
        }
        title="重置学生密码"
        confirmLabel="重置密码"
        busy={confirmingReset !== null && busy === studentActionKey("reset", confirmingReset.id)}
        onConfirm={() => confirmingReset !== null && resetPassword(confirmingReset)}
        onCancel={() => setConfirmingReset(null)}
        uiId={`${UI}.confirmReset`}
        messages={{ notice: actions.notice, error: actions.error, errorLang: actions.errorLang, uiPrefix: UI }}
      />
    </div>
  );
}
