// The sign-in forms' own input rules and errors, and how the sign-in screen words an error.
import { translatePair } from "../i18n";
import { errorText, RoleSessionError } from "../errors";

export const PHONE_PATTERN = /^1[3-9]\d{9}$/;
export const SMS_CODE_PATTERN = /^\d{6}$/;
export const SMS_CODE_LENGTH = 6;
export const PHONE_LENGTH = 11;
export const MIN_NEW_PASSWORD_LENGTH = 6;
export const MAX_NEW_PASSWORD_LENGTH = 128;
export const MAX_ACCOUNT_LENGTH = 254;
export const MAX_PASSWORD_LENGTH = 128;

/** Code of the local phone check; the error texts show the mobile-number hint for it. */
export const INVALID_PHONE = "INVALID_PHONE";
export const INVALID_SMS_CODE = "INVALID_SMS_CODE";
export const INVALID_NEW_PASSWORD = "INVALID_NEW_PASSWORD";
export const PASSWORD_MISMATCH = "PASSWORD_MISMATCH";
export const ANONYMOUS_ONLY = "ANONYMOUS_ONLY";
/** Code that the session gives an account or password out of bounds. */
export const INVALID_CREDENTIALS_INPUT = "INVALID_CREDENTIALS_INPUT";

export function phoneError(): RoleSessionError {
  return new RoleSessionError("validation", INVALID_PHONE, "请输入有效的中国大陆手机号");
}

export function smsCodeError(): RoleSessionError {
  return new RoleSessionError("validation", INVALID_SMS_CODE, "请输入 6 位数字验证码");
}

export function newPasswordLengthError(): RoleSessionError {
  return new RoleSessionError("validation", INVALID_NEW_PASSWORD, "密码须为 6 至 128 位");
}

export function passwordMismatchError(): RoleSessionError {
  return new RoleSessionError("validation", PASSWORD_MISMATCH, "两次输入的新密码不一致");
}

export function anonymousOnlyError(): RoleSessionError {
  return new RoleSessionError("validation", ANONYMOUS_ONLY, "当前登录状态下无法执行此操作");
}

/** The trimmed number when it is a mainland-China mobile number; a phone error otherwise. */
export function checkedPhone(phone: unknown): string {
  const trimmed = typeof phone === "string" ? phone.trim() : "";
  if (!PHONE_PATTERN.test(trimmed)) throw phoneError();
  return trimmed;
}

export function checkedSmsCode(code: unknown): string {
  if (typeof code !== "string" || !SMS_CODE_PATTERN.test(code)) throw smsCodeError();
  return code;
}

export function checkedNewPassword(password: unknown): string {
  if (
    typeof password !== "string" ||
    password.length < MIN_NEW_PASSWORD_LENGTH ||
    password.length > MAX_NEW_PASSWORD_LENGTH
  ) {
    throw newPasswordLengthError();
  }
  return password;
}

/** What the SMS code field keeps of a typed or pasted value. */
export function smsCodeInput(value: string): string {
  return value.replace(/\D/g, "").slice(0, SMS_CODE_LENGTH);
}

// The kind's catalog text would only say "something is wrong"; these input errors say what.
const INPUT_ERROR_PAIRS: Readonly<Record<string, readonly [string, string]>> = {
  [INVALID_CREDENTIALS_INPUT]: ["请输入有效的账号和密码", "Enter a valid account and password"],
  [INVALID_SMS_CODE]: ["请输入 6 位数字验证码", "Enter the 6-digit verification code"],
  [INVALID_NEW_PASSWORD]: ["密码须为 6 至 128 位", "The password must be 6 to 128 characters long"],
  [PASSWORD_MISMATCH]: ["两次输入的新密码不一致", "The two new passwords do not match"],
};

/** The text that the sign-in screen shows for an error or error record. */
export function authErrorText(error: unknown, locale: string): string {
  let code: unknown;
  try {
    code = typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;
  } catch {
    // A hostile getter gets the generic text from errorText below.
  }
  if (typeof code === "string" && Object.prototype.hasOwnProperty.call(INPUT_ERROR_PAIRS, code)) {
    return translatePair(locale, INPUT_ERROR_PAIRS[code] as readonly [string, string]);
  }
  return errorText(error, locale);
}
