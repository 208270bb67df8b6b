// The edition table and the check of every sign-in and identity answer.
import { EDITION_ROLES, IDENTITY, USER_STATUS_ACTIVE } from "../contract";
import { invalidResponseError, isRecord, RoleSessionError } from "../errors";

export type AppId = keyof typeof EDITION_ROLES;

export function isAppId(value: unknown): value is AppId {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(EDITION_ROLES, value);
}

export function roleForApp(appId: AppId): string {
  return EDITION_ROLES[appId];
}

export interface SessionUser {
  readonly id: string;
  readonly name: string;
  readonly role: string;
  readonly school_id: string;
  readonly username?: string;
}

export interface SessionSchool {
  readonly id: string;
  readonly name: string;
  readonly school_timezone?: string;
}

export interface ConfirmedIdentity {
  readonly user: SessionUser;
  readonly school: SessionSchool;
}

export function invalidAppError(): RoleSessionError {
  return new RoleSessionError("configuration", "INVALID_APP", "应用身份无效");
}

export function appTokenMismatchError(): RoleSessionError {
  return new RoleSessionError("role", "APP_TOKEN_MISMATCH", "此登录不属于学校管理端，请重新登录");
}

export function roleMismatchError(): RoleSessionError {
  return new RoleSessionError("role", "ROLE_MISMATCH", "当前账号不是学校管理员账号");
}

export function accountInactiveError(): RoleSessionError {
  return new RoleSessionError("authentication", "ACCOUNT_INACTIVE", "账号当前不可用，请联系学校管理员");
}

export function checkIdentity(answer: unknown, appId: AppId): ConfirmedIdentity {
  if (!isRecord(answer)) throw invalidResponseError();
  const user = answer[IDENTITY.user];
  const school = answer[IDENTITY.school];
  if (!isRecord(user) || !isRecord(school)) throw invalidResponseError();
  if (answer[IDENTITY.edition] !== appId) throw appTokenMismatchError();
  const role = roleForApp(appId);
  if (user.role !== role) throw roleMismatchError();
  if (user[IDENTITY.userStatus] !== USER_STATUS_ACTIVE || Boolean(user[IDENTITY.userDisabled])) {
    throw accountInactiveError();
  }
  const { id, name, school_id: schoolId, username } = user;
  if (typeof id !== "string" || id === "" || typeof name !== "string") throw invalidResponseError();
  if (typeof schoolId !== "string" || schoolId === "") throw invalidResponseError();
  if (school.id !== schoolId || typeof school.name !== "string") throw invalidResponseError();

  const checkedUser: { id: string; name: string; role: string; school_id: string; username?: string } = {
    id,
    name,
    role,
    school_id: schoolId,
  };
  if (typeof username === "string") checkedUser.username = username;
  const checkedSchool: { id: string; name: string; school_timezone?: string } = { id: schoolId, name: school.name };
  const zone = school.school_timezone;
  if (typeof zone === "string" && zone !== "") checkedSchool.school_timezone = zone;
  return Object.freeze({ user: Object.freeze(checkedUser), school: Object.freeze(checkedSchool) });
}
