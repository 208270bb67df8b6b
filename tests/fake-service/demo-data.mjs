import { LARGE_STUDENTS, demoProfile, schoolData } from "./school-data.mjs";

// Demo accounts and schools of the fake service. Passwords are fixed demo texts for a
// loopback test server and never leave it.
export const DEMO_PASSWORD = "quillbrook-demo";
export const DEMO_SMS_CODE = "246810";

/** The data sets the service can start with: the demo school, or the large school in one size. */
export const DATA_SETS = ["demo", ...Object.keys(LARGE_STUDENTS)];

export function demoData(dataSet = "demo") {
  const schools = {
    "sch-qingxi": { id: "sch-qingxi", name: "青溪实验中学", school_timezone: "Asia/Shanghai" },
    "sch-other": { id: "sch-other", name: "远山小学", school_timezone: "Asia/Tokyo" },
  };
  const users = [
    { id: "u-admin", account: "admin", phone: "13800138000", name: "林校长", role: "admin", school_id: "sch-qingxi", status: "active", username: "admin" },
    { id: "u-admin2", account: "admin2", phone: "13900139000", name: "周主任", role: "admin", school_id: "sch-other", status: "active", username: "admin2" },
    { id: "u-teacher", account: "teacher", phone: "13700137000", name: "陈老师", role: "teacher", school_id: "sch-qingxi", status: "active", username: "teacher" },
    { id: "u-disabled", account: "disabled", phone: "13600136000", name: "停用账号", role: "admin", school_id: "sch-qingxi", status: "disabled", disabled: true, username: "disabled" },
  ];
  return {
    schools,
    users,
    passwords: new Map(users.map((user) => [user.id, DEMO_PASSWORD])),
    notifications: demoNotifications(),
    school: { ...schoolData(dataSet), profile: demoProfile() },
  };
}

// --- Inbox ------------------------------------------------------------------------------------

/** The administrators' notifications, newest first; three of the first account's are unread. */
export function demoNotifications() {
  const forAdmin = (fields) => ({ user_id: "u-admin", school_id: "sch-qingxi", body: "", link: null, read_at: null, task_id: null, ...fields });
  return [
    forAdmin({
      id: "n-approval-1",
      kind: "homework.approval",
      title: "七年级数学周练待审核发布",
      body: "王老师提交了七年级（3）班的数学周练，等待学校审核后发布。",
      link: "/operations/governance",
      created_at: "2026-12-30T08:10:00+08:00",
      task_id: "task-7-math-w52",
    }),
    forAdmin({
      id: "n-agent-2",
      kind: "print.agent",
      title: "教学楼打印代理已离线",
      body: "打印代理“教学楼 2F”超过 30 分钟没有响应。",
      created_at: "2026-12-29T17:45:00+08:00",
    }),
    forAdmin({
      id: "n-import-3",
      kind: "students.import",
      title: "学生名单导入完成",
      body: "八年级（1）班共导入 42 名学生，已生成激活码。",
      created_at: "2026-12-28T10:02:00+08:00",
    }),
    forAdmin({
      id: "n-welcome-4",
      kind: "system.welcome",
      title: "欢迎使用 Quillbrook 学校管理端",
      created_at: "2026-12-01T09:00:00+08:00",
      read_at: "2026-12-01T09:30:00+08:00",
    }),
    {
      id: "n-other-1",
      user_id: "u-admin2",
      school_id: "sch-other",
      kind: "system.welcome",
      title: "欢迎使用 Quillbrook 学校管理端",
      body: "",
      link: null,
      created_at: "2026-12-02T09:00:00+09:00",
      read_at: null,
      task_id: null,
    },
  ];
}
