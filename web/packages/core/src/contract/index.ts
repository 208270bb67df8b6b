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
