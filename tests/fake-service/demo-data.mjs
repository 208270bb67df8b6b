// Demo accounts and schools of the fake service. Passwords are fixed demo texts for a
// loopback test server and never leave it.
export const DEMO_PASSWORD = "quillbrook-demo";
export const DEMO_SMS_CODE = "246810";

export function demoData() {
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
  return { schools, users, passwords: new Map(users.map((user) => [user.id, DEMO_PASSWORD])) };
}
