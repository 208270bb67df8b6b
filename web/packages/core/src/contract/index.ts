// The school service's wire names, decided once. The web client and the fake service used by
// the tests both import this file, so it must stay plain data with no imports of its own.

/** Prefix of every service path that the client may call. */
export const API_PREFIX = "/api/";

/** Members of the JSON envelope that wraps every ordinary answer. */
export const ENVELOPE = {
  ok: "ok",
  payload: "data",
  code: "code",
  message: "message",
} as const;

export const MEDIA_TYPES = {
  json: "application/json",
  eventStream: "text/event-stream",
  images: ["image/jpeg", "image/png", "image/webp"],
} as const;

export const HEADERS = {
  appId: "X-Quillbrook-App-Id",
  clientVersion: "X-Client-Version",
  authorization: "Authorization",
  guestDevice: "X-Quillbrook-Guest-Device",
  serverNow: "X-Server-Now",
} as const;

/** Scheme word in front of the token in the Authorization header. */
export const AUTH_SCHEME = "Bearer";

/** Requests that carry a guest device id must stay below this prefix. */
export const GUEST_PREFIX = "/api/guest/";

export const PATHS = {
  login: "/api/auth/login",
  me: "/api/auth/me",
  logout: "/api/auth/logout",
  smsSendCode: "/api/auth/sms/send-code",
  smsLogin: "/api/auth/sms/login",
  passwordForgot: "/api/auth/password/forgot",
  passwordReset: "/api/auth/password/reset",
} as const;

/** Members of the sign-in and identity answers. */
export const IDENTITY = {
  token: "token",
  edition: "app_id",
  user: "user",
  school: "school",
  userStatus: "status",
  userDisabled: "disabled",
} as const;

/** The one user status that may sign in. */
export const USER_STATUS_ACTIVE = "active";

/** The role that the service reports for the users of each edition. */
export const EDITION_ROLES = {
  teacher: "teacher",
  student: "student",
  parent: "parent",
  school: "admin",
} as const;

/** Words of the SMS requests and the member that confirms a code was sent. */
export const SMS = {
  channel: "sms",
  loginPurpose: "login",
  sentFlag: "sent",
  resetFlag: "reset",
} as const;

/** Codes that the service writes into the code member of its error envelope. */
export const SERVICE_CODES = {
  tokenExpired: "TOKEN_EXPIRED",
  accountDisabled: "ACCOUNT_DISABLED",
  approvalRequired: "APPROVAL_REQUIRED",
  rateLimited: "RATE_LIMITED",
  smsTooFrequent: "SMS_TOO_FREQUENT",
  appMismatch: "APP_MISMATCH",
  appTokenMismatch: "APP_TOKEN_MISMATCH",
  roleMismatch: "ROLE_MISMATCH",
  invalidCredentials: "INVALID_CREDENTIALS",
  consentRequired: "CONSENT_REQUIRED",
  notFound: "NOT_FOUND",
  phoneNotSupported: "PHONE_NOT_SUPPORTED",
  smsCodeInvalid: "SMS_CODE_INVALID",
} as const;

/** Code pattern that the client accepts from an error body. */
export const SERVICE_CODE_PATTERN = /^[A-Z][A-Z0-9_]{0,63}$/;

// --- Inbox ------------------------------------------------------------------------------------

/** The signed-in user's notifications: the list read (GET) and the mark-read write (POST). */
export const INBOX_PATHS = {
  list: "/api/notifications",
  markRead: "/api/notifications/read",
} as const;

/** Query member and value of the list read: the client never asks for more items than this. */
export const INBOX_LIMIT_PARAM = "limit";
export const INBOX_LIMIT = 200;

/** Members of the inbox answers and of the mark-read body. */
export const INBOX_FIELDS = {
  items: "items",
  unread: "unread",
  receipts: "receipts",
  ids: "ids",
} as const;

/** Members of one notification of the list answer. */
export const INBOX_ITEM = {
  id: "id",
  kind: "kind",
  title: "title",
  body: "body",
  link: "link",
  createdAt: "created_at",
  readAt: "read_at",
  taskId: "task_id",
  userId: "user_id",
  schoolId: "school_id",
} as const;

/** Members of one read receipt: the snake-case name first, else the camel-case one. */
export const READ_RECEIPT = {
  messageId: ["message_id", "messageId"],
  eventId: ["event_id", "eventId"],
  serverTime: ["server_time", "serverTime"],
  contentHash: ["content_hash", "contentHash"],
} as const;

// --- School administration ----------------------------------------------------------------------
//
// Every list read answers a bare JSON array as its payload. Identifiers that enter a path match
// SCHOOL_ID_PATTERN and are percent-encoded; queries are built with URLSearchParams.

/** Shape of every identifier that the school client places in a path. */
export const SCHOOL_ID_PATTERN = /^[A-Za-z0-9_-]{1,128}$/;

/**
 * Service paths of the school administration. A `…Suffix` follows "/" and an id below its base;
 * reads are GET, `del` is DELETE, profile and class edits are PATCH, every other write is POST.
 */
export const SCHOOL_PATHS = {
  /** GET: the school's dashboard summary (counts, rates, alerts). */
  dashboardSummary: "/api/dashboard/school-summary",
  /** GET with the drill-down query (grade, subject). */
  adminDrilldown: "/api/dashboard/admin-drilldown",
  /** GET the school profile; PATCH it. */
  profile: "/api/org/school",
  /** GET the class list; POST a new class. `classes/{id}`: PATCH edits the class. */
  classes: "/api/org/classes",
  /** `classes/{id}/teachers`: GET assignments, POST one; DELETE `…/teachers/{teacher id}/{subject}`. */
  classTeachersSuffix: "/teachers",
  /** `classes/{id}/students`: GET the roster; DELETE `…/students/{student id}` removes one. */
  classStudentsSuffix: "/students",
  /** `classes/{id}/roster-export`: GET the roster as CSV inside the envelope. */
  classRosterExportSuffix: "/roster-export",
  /** GET with role or status query; POST a new user. */
  users: "/api/org/users",
  /** POST {class_id, csv}. */
  usersImport: "/api/org/users/import",
  /** `users/{id}/status`: POST {status, expected_status, reason?}. */
  userStatusSuffix: "/status",
  /** `users/{id}/activation`: POST renews (or restores) the one-time activation code. */
  userActivationSuffix: "/activation",
  /** `users/{id}/reset-password`: POST {confirm: true}. */
  userResetSuffix: "/reset-password",
  /** `users/{id}/approval-notice`: POST {} sends an approved applicant's notice again. */
  teacherActionSuffix: "/approval-notice",
  /** GET the registration applications that wait for review. */
  pendingRegistrations: "/api/org/registrations/pending",
  /** GET with `limit`; `teacher-invitations/{id}/revoke`: POST {expected_revision}. */
  invitations: "/api/teacher-invitations",
  invitationRevokeSuffix: "/revoke",
  /** POST {request_id, entries}; GET `…/batches/{request id}` for a batch's outcome. */
  invitationBatches: "/api/teacher-invitations/batches",
  /** GET the device list; POST a new device; `devices/{id}`: DELETE; `devices/{id}/test`: POST {}. */
  devices: "/api/devices",
  deviceTestSuffix: "/test",
  /** GET the print agents' status. */
  agentStatus: "/api/print-agents/status",
  /** POST {} for a new pairing code. */
  agentPairing: "/api/print-agents/pairing-codes",
  /** GET with q, action, limit. */
  audit: "/api/audit-logs",
  /** GET with format, q, action: the matching entries as CSV inside the envelope. */
  auditExport: "/api/audit-logs/export",
} as const;

/** Query members of the school reads. */
export const SCHOOL_QUERY = {
  grade: "grade",
  subject: "subject",
  role: "role",
  status: "status",
  limit: "limit",
  q: "q",
  action: "action",
  format: "format",
} as const;

/** The `format` value of the audit export. */
export const AUDIT_EXPORT_FORMAT = "csv";
/** How many invitations the teachers panel reads. */
export const INVITATION_LIST_LIMIT = 100;

/** Role values of school users. */
export const SCHOOL_ROLES = ["admin", "teacher", "student", "parent", "staff"] as const;
export const TEACHER_ROLE = "teacher";
export const STUDENT_ROLE = "student";
/** User statuses; "disabled" is also the reject decision of a review. */
export const USER_STATUSES = ["active", "pending", "disabled"] as const;

/** Invitation states and the batch status words. */
export const INVITATION_STATES = ["pending", "expired", "revoked", "consumed"] as const;
export const INVITATION_BATCH_STATUS = { completed: "completed", waiting: "pending" } as const;
/** A batch request id: this prefix and 32 lower-case hexadecimal digits. */
export const INVITATION_REQUEST_PREFIX = "tinv_";

/** Activation purposes: a new account's (or renewed) code, or the code of a password reset. */
export const ACTIVATION_PURPOSES = { activation: "activation", reset: "password_reset" } as const;

/** Device kinds (the first is the default for an unknown kind) and status words. */
export const DEVICE_TYPES = ["printer", "scanner", "mfp"] as const;
export const DEVICE_STATUS = { online: "online", offline: "offline" } as const;
export const DEFAULT_CALIBRATION_STATUS = "unknown";

/**
 * A subject that cannot travel inside a path segment: the assignment of such a subject is
 * refused (client and service), so every assignment can also be removed.
 */
export const UNSAFE_PATH_SUBJECT = /[\\/%]|^\.{1,2}$/;

/** Members of the dashboard summary. */
export const SUMMARY_FIELDS = {
  counts: "counts",
  submissionRate: "submissionRate",
  pendingReviewTasks: "pendingReviewTasks",
  anomalies: "anomalies",
  gradeCompare: "gradeCompare",
  subjectRank: "subjectRank",
} as const;
/** The count names inside `counts`; the fallback rate is graded answers of students. */
export const SUMMARY_COUNTS = ["teachers", "students", "classes", "papers", "tasks", "gradedAnswers", "devices", "reports"] as const;
export const FALLBACK_RATE_COUNTS = { numerator: "gradedAnswers", denominator: "students", capWhenEmpty: "tasks" } as const;
/** Service alert severities: one is dropped, one marks a pending approval, others are warnings. */
export const ALERT_SEVERITY = { ignorable: "info", pendingApproval: "pending_approval" } as const;

/** Task status words of the drill-down. */
export const TASK_STATUS = {
  collecting: "collecting",
  underReview: "reviewing",
  reviewPending: "pending_review",
  published: "published",
} as const;
/** The task's second status field and its value for a publication that waits for review. */
export const TASK_PUBLISH_FIELD = "publish_status";
export const TASK_PUBLISH_PENDING = "pending";
/** The drill-down class's excellent-count object and its count member. */
export const EXCELLENT_FIELD = "excellent";
export const EXCELLENT_COUNT_FIELD = "count";

/** Members of the CSV exports' payloads. */
export const CSV_EXPORT_FIELDS = { csv: "csv", filename: "filename", count: "count" } as const;

/** Codes of the service's refusals of the operations writes (all but the not-found of a missing record). */
export const SCHOOL_WRITE_CODES = {
  invalidName: "INVALID_NAME",
  invalidText: "INVALID_TEXT",
  invalidTimeZone: "INVALID_TIMEZONE",
  invalidClass: "INVALID_CLASS",
  duplicateClass: "DUPLICATE_CLASS",
  invalidTeacher: "INVALID_TEACHER",
  notInClass: "NOT_IN_CLASS",
  invalidRole: "INVALID_ROLE",
  invalidUsername: "INVALID_USERNAME",
  duplicateUsername: "DUPLICATE_USERNAME",
  invalidPassword: "INVALID_PASSWORD",
  invalidStatus: "INVALID_STATUS",
  /** The record's status is no longer the one the request expected, or the action does not fit it. */
  statusConflict: "STATUS_CONFLICT",
  confirmationRequired: "CONFIRMATION_REQUIRED",
  invalidRequestId: "INVALID_REQUEST_ID",
  invalidEntries: "INVALID_ENTRIES",
  staleRevision: "STALE_REVISION",
  invitationNotPending: "INVITATION_NOT_PENDING",
  invalidDeviceType: "INVALID_DEVICE_TYPE",
  invalidAddress: "INVALID_ADDRESS",
  addressRequired: "ADDRESS_REQUIRED",
} as const;

/** The codes of reads the service refuses: a list limit out of range, an unknown export format. */
export const SCHOOL_READ_CODES = {
  invalidLimit: "INVALID_LIMIT",
  invalidFormat: "INVALID_FORMAT",
} as const;
