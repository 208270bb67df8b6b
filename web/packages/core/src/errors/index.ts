// The one error type that the core hands to screens, the mapping of failed service answers to it,
// and the text a screen shows for any thrown value.
import { ENVELOPE, SERVICE_CODE_PATTERN, SERVICE_CODES } from "../contract";
import { translate } from "../i18n";

export type ErrorKind =
  | "role"
  | "authentication"
  | "forbidden"
  | "rate-limit"
  | "network"
  | "server"
  | "validation"
  | "cancelled"
  | "approval"
  | "configuration"
  | "protocol";

export class RoleSessionError extends Error {
  override readonly name = "RoleSessionError";
  readonly kind: ErrorKind;
  readonly code: string;
  readonly status: number | undefined;

  constructor(kind: ErrorKind, code: string, message: string, status?: number) {
    super(message);
    this.kind = kind;
    this.code = code;
    this.status = status;
  }
}

export interface ErrorRecord {
  readonly kind: ErrorKind;
  readonly code: string;
  readonly message: string;
  readonly status?: number;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function isRoleSessionError(value: unknown): value is RoleSessionError {
  return value instanceof RoleSessionError;
}

export function errorRecord(error: RoleSessionError | ErrorRecord): ErrorRecord {
  const record: { kind: ErrorKind; code: string; message: string; status?: number } = {
    kind: error.kind,
    code: error.code,
    message: error.message,
  };
  if (typeof error.status === "number" && error.status !== 0) record.status = error.status;
  return Object.freeze(record);
}

/** The kind of every failure of the device's own credential store. */
export const DEVICE_STORE_KIND: ErrorKind = "configuration";

export function supersededError(): RoleSessionError {
  return new RoleSessionError("cancelled", "SESSION_SUPERSEDED", "登录状态已变化，本次操作已取消");
}

export function invalidResponseError(): RoleSessionError {
  return new RoleSessionError("protocol", "INVALID_RESPONSE", "服务返回的数据无法识别，请稍后重试");
}

export function deviceStoreError(code: string, message: string): RoleSessionError {
  return new RoleSessionError(DEVICE_STORE_KIND, code, message);
}

/** Prefix of the code given to a failed answer whose body names no usable code. */
export const STATUS_CODE_PREFIX = "HTTP_";

const ROLE_CODES = new Set<string>([
  SERVICE_CODES.appMismatch,
  SERVICE_CODES.appTokenMismatch,
  SERVICE_CODES.roleMismatch,
]);
const RATE_CODES = new Set<string>([SERVICE_CODES.rateLimited, SERVICE_CODES.smsTooFrequent]);

export function errorFromResponse(status: number, body: unknown): RoleSessionError {
  const bodyCode = isRecord(body) ? body[ENVELOPE.code] : undefined;
  const code =
    typeof bodyCode === "string" && SERVICE_CODE_PATTERN.test(bodyCode)
      ? bodyCode
      : `${STATUS_CODE_PREFIX}${status}`;
  const make = (kind: ErrorKind, message: string) => new RoleSessionError(kind, code, message, status);

  if (code === SERVICE_CODES.tokenExpired) return make("authentication", "登录已过期，请重新登录");
  if (code === SERVICE_CODES.invalidCredentials) return make("validation", "账号或密码错误");
  if (code === SERVICE_CODES.approvalRequired) return make("approval", "该操作需要审批，请等待审批完成");
  if (RATE_CODES.has(code)) return make("rate-limit", "操作过于频繁，请稍后再试");
  if (ROLE_CODES.has(code)) return make("role", "当前账号不能使用学校管理端");
  if (status === 401) return make("authentication", "登录已失效，请重新登录");
  if (status === 403) return make("forbidden", "当前账号没有执行此操作的权限");
  if (status === 429) return make("rate-limit", "请求过于频繁，请稍后重试");
  if (status >= 500) return make("server", "服务暂时不可用，请稍后重试");
  return make("validation", "请求未完成，请检查输入后重试");
}

/** Codes whose catalog texts say more than the text of their kind. */
const CODE_TEXT_KEYS: Readonly<Record<string, string>> = {
  [SERVICE_CODES.consentRequired]: "auth.consentRequired",
  [SERVICE_CODES.notFound]: "common.error.notFoundDesc",
};

/** The local phone check's code and the service's refusal of a number. */
export const PHONE_ERROR_CODES: ReadonlySet<string> = new Set(["INVALID_PHONE", SERVICE_CODES.phoneNotSupported]);

const KIND_TEXT_KEYS: Readonly<Partial<Record<string, string>>> = {
  role: "common.error.forbidden",
  authentication: "common.error.auth",
  forbidden: "common.error.forbidden",
  "rate-limit": "common.error.rateLimit",
  network: "common.error.network",
  server: "common.error.server",
  validation: "common.error.validation",
};

export function errorText(thrown: unknown, locale: string): string {
  let key = "common.error.generic";
  try {
    const value: Record<string, unknown> = isRecord(thrown) ? thrown : {};
    const code = typeof value.code === "string" ? value.code : undefined;
    const kind = typeof value.kind === "string" ? value.kind : undefined;
    if (code !== undefined && Object.prototype.hasOwnProperty.call(CODE_TEXT_KEYS, code)) {
      key = CODE_TEXT_KEYS[code] as string;
    } else if (code !== undefined && PHONE_ERROR_CODES.has(code)) {
      key = "auth.smsPhoneHint";
    } else if (kind !== undefined && Object.prototype.hasOwnProperty.call(KIND_TEXT_KEYS, kind)) {
      key = KIND_TEXT_KEYS[kind] as string;
    }
  } catch {
    // A hostile getter on a thrown value still gets the generic text.
  }
  try {
    return translate(locale, key);
  } catch {
    return key;
  }
}
