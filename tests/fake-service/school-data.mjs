// The school records of the fake service: a fixed demo school (several grades and classes,
// teachers, students, devices, print agents, registrations, invitations and audit entries) and a
// large school generated from a fixed seed, so that every run sees the same figures.
export const DEMO_SCHOOL_ID = "sch-qingxi";
const OTHER_SCHOOL_ID = "sch-other";

/** The school profile members beyond the identity's school record. */
export function demoProfile() {
  return {
    stage: "初中",
    region: "浙江省杭州市",
    grades: ["七年级", "八年级", "九年级"],
    subjects: ["语文", "数学", "英语", "物理", "化学"],
    created_at: "2024-08-20T09:00:00+08:00",
  };
}

const klass = (id, name, grade, studentCount, headteacherId = null, schoolId = DEMO_SCHOOL_ID) => ({
  id,
  school_id: schoolId,
  name,
  grade,
  headteacher_id: headteacherId,
  student_count: studentCount,
});

const person = (fields) => ({
  school_id: DEMO_SCHOOL_ID,
  username: fields.id,
  phone: "",
  email: "",
  student_no: "",
  activation_required: false,
  subjects: [],
  registration_application: null,
  ...fields,
});

const task = (id, name, classId, grade, subject, status, answers, avg, pass, excellent, extra = {}) => ({
  id,
  name,
  class_id: classId,
  grade,
  subject,
  status,
  created_at: "2026-12-31T08:00:00+08:00",
  answer_count: answers,
  avg_rate: avg,
  pass_rate: pass,
  excellent_rate: excellent,
  ...extra,
});

function demoSchool() {
  const classes = [
    klass("c7-1", "七年级（1）班", "七年级", 40, "u-teacher"),
    klass("c7-2", "七年级（2）班", "七年级", 40, "t-wang"),
    klass("c7-3", "七年级（3）班", "七年级", 38),
    klass("c8-1", "八年级（1）班", "八年级", 42, "t-li"),
    klass("c8-2", "八年级（2）班", "八年级", 41),
    klass("c9-1", "九年级（1）班", "九年级", 35),
    klass("c9-2", "九年级（2）班", "九年级", 36),
    klass("c-other-1", "远山一班", "一年级", 30, null, OTHER_SCHOOL_ID),
  ];
  const teachers = [
    person({ id: "t-wang", name: "王老师", role: "teacher", status: "active", username: "wang.t", phone: "13700001111", subjects: ["数学"] }),
    person({ id: "t-li", name: "李老师", role: "teacher", status: "active", username: "li.t", subjects: ["语文", "历史"] }),
    person({ id: "t-zhao", name: "赵老师", role: "teacher", status: "disabled", username: "zhao.t", subjects: ["英语"] }),
    person({
      id: "t-sun",
      name: "孙老师",
      role: "teacher",
      status: "pending",
      username: "sun.t",
      registration_application: {
        status: "pending",
        reason: "",
        submitted_at: "2026-12-30T19:20:00+08:00",
        notification_sent: null,
        requested_class_name: "",
        requested_student_name: "",
        requested_student_account: null,
      },
    }),
    person({
      id: "p-liu",
      name: "刘家长",
      role: "parent",
      status: "pending",
      username: "liu.parent",
      registration_application: {
        status: "pending",
        reason: "",
        submitted_at: "2026-12-30T21:05:00+08:00",
        notification_sent: null,
        requested_class_name: "七年级（2）班",
        requested_student_name: "刘小雨",
        requested_student_account: "liu.xy",
      },
    }),
  ];
  const studentNames = ["张一鸣", "李思雨", "王浩然", "陈可欣", "赵子涵", "刘小雨", "周雨桐", "吴俊杰", "郑佳怡", "孙博文"];
  const studentClasses = ["c7-1", "c7-1", "c7-2", "c7-2", "c7-3", "c7-2", "c8-1", "c8-2", "c9-1", "c9-2"];
  const students = studentNames.map((name, index) =>
    person({
      id: `s-${String(index + 1).padStart(3, "0")}`,
      name,
      role: "student",
      status: index === 9 ? "disabled" : "active",
      username: `stu${2026000 + index + 1}`,
      student_no: `2026${String(index + 1).padStart(4, "0")}`,
      activation_required: index >= 8,
      class_id: studentClasses[index],
    }),
  );
  const tasks = [
    task("task-7-math-w52", "七年级数学周练", "c7-1", "七年级", "数学", "pending_review", 36, 76.4, 86, 25),
    task("task-7-1-chinese", "阅读理解练习", "c7-1", "七年级", "语文", "published", 38, 82.5, 92, 30),
    task("task-7-2-math", "一元一次方程", "c7-2", "七年级", "数学", "published", 29, 73.2, 82, 20),
    task("task-7-3-english", "Unit 6 单词测验", "c7-3", "七年级", "英语", "published", 36, 64.9, 80, 12.5),
    task("task-8-1-physics", "光的折射", "c8-1", "八年级", "物理", "collecting", 35, 78, 88, 22),
    task("task-8-2-math", "全等三角形", "c8-2", "八年级", "数学", "reviewing", 40, 71, 85, 15),
    task("task-9-1-chemistry", "化学方程式配平", "c9-1", "九年级", "化学", "published", 30, 88, 95, 33.3),
  ];
  const assignments = [
    { class_id: "c7-1", teacher_id: "t-wang", subject: "数学" },
    { class_id: "c7-1", teacher_id: "t-li", subject: "语文" },
    { class_id: "c7-2", teacher_id: "t-wang", subject: "数学" },
    { class_id: "c8-1", teacher_id: "u-teacher", subject: "物理" },
  ];
  const devices = [
    { id: "dev-printer-1", school_id: DEMO_SCHOOL_ID, type: "printer", model: "HP LaserJet M406", location: "行政楼 1F", ip: "10.0.1.21", status: "online", calibration_status: "ok", last_checked_at: "2026-12-31T07:50:00+08:00", check_error: null, created_at: "2025-09-01T10:00:00+08:00" },
    { id: "dev-scanner-2", school_id: DEMO_SCHOOL_ID, type: "scanner", model: "Fujitsu fi-8170", location: "教学楼 2F", ip: "10.0.2.31", status: "offline", calibration_status: "ok", last_checked_at: "2026-12-31T07:20:00+08:00", check_error: "连接超时", created_at: "2025-09-01T10:05:00+08:00" },
    { id: "dev-mfp-3", school_id: DEMO_SCHOOL_ID, type: "mfp", model: "Brother MFC-L8900", location: "", ip: null, status: "online", calibration_status: "pending", last_checked_at: null, check_error: null, created_at: "2026-03-12T14:30:00+08:00" },
  ];
  const agents = [
    {
      agentId: "agent-admin",
      online: true,
      lastPollAt: 1767139200000,
      agentName: "行政楼",
      platform: "linux",
      version: "2.1.1",
      printers: [{ localDeviceId: "lp-1", name: "M406", model: "HP LaserJet M406", status: "idle", workOffline: false, queueReady: true }],
      scanners: [{ localDeviceId: "sane-1", name: "fi-8170", model: "Fujitsu fi-8170", status: "ready", available: true }],
    },
    {
      agentId: "agent-teaching-2f",
      online: false,
      lastPollAt: 1767135600000,
      agentName: "教学楼 2F",
      platform: "windows",
      version: "2.0.4",
      printers: [{ localDeviceId: "lp-2", name: "MFC-L8900", model: "Brother MFC-L8900", status: "offline", workOffline: true }],
      scanners: [],
      scannerProbeError: "扫描服务未响应",
    },
  ];
  const invitations = [
    { id: "inv-1", name: "钱老师", username: "qian.t", state: "pending", revision: 1, created_at: "2026-12-29T10:00:00+08:00", expires_at: "2027-01-05T10:00:00+08:00" },
    { id: "inv-2", name: "冯老师", username: "feng.t", state: "consumed", revision: 2, created_at: "2026-12-20T10:00:00+08:00", expires_at: "2026-12-27T10:00:00+08:00" },
    { id: "inv-3", name: "何老师", username: "he.t", state: "expired", revision: 1, created_at: "2026-11-01T10:00:00+08:00", expires_at: "2026-11-08T10:00:00+08:00" },
  ];
  const auditActions = ["user.create", "user.status", "class.create", "invitation.issue", "device.test", "profile.update"];
  const actors = [
    ["u-admin", "林校长"],
    ["t-wang", "王 老师"],
    ["u-admin", "林校长"],
  ];
  const audit = Array.from({ length: 12 }, (_, index) => {
    const [userId, userName] = actors[index % actors.length];
    return {
      id: `audit-${String(12 - index).padStart(3, "0")}`,
      user_id: userId,
      user_name: userName,
      action: auditActions[index % auditActions.length],
      target: index % 2 === 0 ? `c7-${(index % 3) + 1}` : "sch-qingxi",
      detail: index === 1 ? "王 老师#1 修改了班级名称" : "",
      created_at: new Date(Date.UTC(2026, 11, 31, 1, 0) - index * 3_600_000).toISOString(),
    };
  });
  return { classes, users: [...teachers, ...students], tasks, assignments, devices, agents, invitations, audit };
}

// --- The large school ---------------------------------------------------------------------------

/** A small linear congruential generator: the same seed gives the same school every time. */
function seeded(seed) {
  let value = seed >>> 0;
  return () => {
    value = (Math.imul(value, 1664525) + 1013904223) >>> 0;
    return value / 2 ** 32;
  };
}

const FAMILY = ["王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭"];
const GIVEN = ["子涵", "一鸣", "思雨", "浩然", "可欣", "雨桐", "俊杰", "佳怡", "博文", "欣怡", "宇轩", "梓萱"];
const GRADES = ["七年级", "八年级", "九年级", "高一", "高二", "高三"];
const SUBJECTS = ["语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理", "政治"];

/**
 * 3,000 students (or `studentCount`, spread evenly over the classes), 150 teachers, 60 classes
 * over 6 grades, 800 tasks and 2,000 audit entries.
 */
export function largeSchool(studentCount = 3000) {
  const random = seeded(20261231);
  const pick = (items) => items[Math.floor(random() * items.length)];
  const classes = [];
  GRADES.forEach((grade, gradeIndex) => {
    for (let number = 1; number <= 10; number += 1) {
      classes.push(klass(`g${gradeIndex + 1}-c${number}`, `${grade}（${number}）班`, grade, 50, `t-${String(gradeIndex * 10 + number).padStart(3, "0")}`));
    }
  });
  const teachers = Array.from({ length: 150 }, (_, index) =>
    person({
      id: `t-${String(index + 1).padStart(3, "0")}`,
      name: `${pick(FAMILY)}老师`,
      role: "teacher",
      status: index % 37 === 36 ? "disabled" : "active",
      username: `teacher${index + 1}`,
      subjects: [SUBJECTS[index % SUBJECTS.length]],
    }),
  );
  const perClass = studentCount / classes.length;
  const students = Array.from({ length: studentCount }, (_, index) =>
    person({
      id: `s-${String(index + 1).padStart(4, "0")}`,
      name: `${pick(FAMILY)}${pick(GIVEN)}`,
      role: "student",
      status: index % 97 === 0 ? "disabled" : "active",
      username: `stu${100000 + index}`,
      student_no: `S${String(index + 1).padStart(5, "0")}`,
      activation_required: index % 13 === 0,
      class_id: classes[Math.floor(index / perClass)].id,
    }),
  );
  const statuses = ["published", "published", "published", "collecting", "reviewing", "pending_review"];
  const tasks = Array.from({ length: 800 }, (_, index) => {
    const target = classes[index % classes.length];
    const subject = SUBJECTS[Math.floor(index / classes.length) % SUBJECTS.length];
    const answers = 30 + Math.floor(random() * 21);
    const avg = Math.round((55 + random() * 40) * 10) / 10;
    return task(
      `task-${String(index + 1).padStart(4, "0")}`,
      `${subject}练习 ${index + 1}`,
      target.id,
      target.grade,
      subject,
      pick(statuses),
      answers,
      avg,
      Math.round(Math.min(100, avg + 10) * 10) / 10,
      Math.round(random() * 400) / 10,
    );
  });
  const assignments = classes.flatMap((target, index) => [
    { class_id: target.id, teacher_id: teachers[index % 150].id, subject: "数学" },
    { class_id: target.id, teacher_id: teachers[(index + 60) % 150].id, subject: "语文" },
  ]);
  const audit = Array.from({ length: 2000 }, (_, index) => {
    const actor = teachers[index % 150];
    return {
      id: `audit-${String(2000 - index).padStart(5, "0")}`,
      user_id: actor.id,
      user_name: actor.name,
      action: pick(["user.create", "user.status", "class.create", "task.publish", "device.test"]),
      target: classes[index % 60].id,
      detail: "",
      created_at: new Date(Date.UTC(2026, 11, 31, 1, 0) - index * 600_000).toISOString(),
    };
  });
  const demo = demoSchool();
  return { ...demo, classes, users: [...teachers, ...students], tasks, assignments, audit };
}

/** Students in each size of the large school, by data set: a tenth of it and ten times it too. */
export const LARGE_STUDENTS = { large: 3000, "large-300": 300, "large-30k": 30000 };

/** The school records of one data set: "demo" (default) or one of the large ones. */
export function schoolData(dataSet = "demo") {
  const students = LARGE_STUDENTS[dataSet];
  return students === undefined ? demoSchool() : largeSchool(students);
}
