// The page's side of the credential vault: one probe per session, one vault command at a time,
// and the vault's outcomes turned into what the session needs.
import { confirmHostIdentity, HOST_COMMANDS, invokeHost, isInsideHost } from "../http/hostBridge";
import { deviceStoreError, isRecord, RoleSessionError } from "../errors";

export const VAULT_CODES = ["absent", "locked", "denied", "corrupt", "write_failed", "unsupported"] as const;
export type VaultCode = (typeof VAULT_CODES)[number];

export interface VaultPutRecord {
  token: string;
  user_id: string;
  school_id: string;
}

export interface VaultOperations {
  get(): Promise<unknown>;
  put(record: VaultPutRecord): Promise<unknown>;
  delete(): Promise<unknown>;
}

export interface VaultHolder {
  readonly possible: boolean;
  get(): Promise<VaultOperations | null>;
  run<T>(job: () => Promise<T>): Promise<T>;
}

/** A stored sign-in that passed the record check. */
export interface StoredSignIn {
  readonly token: string;
  readonly user_id: string;
  readonly school_id: string;
}

export const TOKEN_PATTERN = /^[A-Za-z0-9_.-]{1,8192}$/;
const MAX_ID_LENGTH = 128;

function isVaultCode(value: unknown): value is VaultCode {
  return typeof value === "string" && (VAULT_CODES as readonly string[]).includes(value);
}

/** The vault code of a rejection: a code text, or a record whose `code` is one; else `fallback`. */
export function readVaultCode(reason: unknown): VaultCode | undefined;
export function readVaultCode(reason: unknown, fallback: VaultCode): VaultCode;
export function readVaultCode(reason: unknown, fallback?: VaultCode): VaultCode | undefined {
  if (isVaultCode(reason)) return reason;
  if (isRecord(reason) && isVaultCode(reason.code)) return reason.code;
  return fallback;
}

const hostVault: VaultOperations = {
  get: () => invokeHost(HOST_COMMANDS.vaultGet),
  put: (record) =>
    invokeHost(HOST_COMMANDS.vaultPut, { token: record.token, user_id: record.user_id, school_id: record.school_id }),
  delete: () => invokeHost(HOST_COMMANDS.vaultDelete),
};

export async function probeVault(appId: string): Promise<VaultOperations | null> {
  if (!isInsideHost()) return null;
  try {
    await confirmHostIdentity(appId);
  } catch {
    return null;
  }
  try {
    const status = await invokeHost(HOST_COMMANDS.vaultStatus);
    if (isRecord(status) && status.state === "unsupported") return null;
  } catch (reason) {
    if (readVaultCode(reason) === "unsupported") return null;
  }
  return hostVault;
}

export function createVaultHolder(appId: string, explicit?: VaultOperations | null): VaultHolder {
  const given = explicit !== undefined;
  let probe: Promise<VaultOperations | null> | undefined;
  let tail: Promise<unknown> = Promise.resolve();
  return {
    possible: given ? explicit !== null : isInsideHost(),
    get() {
      if (given) return Promise.resolve(explicit);
      probe ??= probeVault(appId).catch(() => null);
      return probe;
    },
    run<T>(job: () => Promise<T>): Promise<T> {
      const result = tail.then(() => job());
      tail = result.catch(() => undefined);
      return result;
    },
  };
}

/** Length in Unicode scalar values, or -1 for text with a lone surrogate. */
function scalarLength(text: string): number {
  let length = 0;
  for (const character of text) {
    const codePoint = character.codePointAt(0) ?? 0;
    if (codePoint >= 0xd800 && codePoint <= 0xdfff) return -1;
    length += 1;
  }
  return length;
}

export function isStoredId(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const length = scalarLength(value);
  return length >= 1 && length <= MAX_ID_LENGTH;
}

export function checkVaultRecord(value: unknown): StoredSignIn | undefined {
  if (!isRecord(value)) return undefined;
  const { token, user_id: userId, school_id: schoolId } = value;
  if (typeof token !== "string" || !TOKEN_PATTERN.test(token)) return undefined;
  if (!isStoredId(userId) || !isStoredId(schoolId)) return undefined;
  return Object.freeze({ token, user_id: userId, school_id: schoolId });
}

export const vaultErrors = {
  clearRequired: () => deviceStoreError("VAULT_CLEAR_REQUIRED", "无法清除本机保存的旧登录，请稍后重试"),
  notRemembered: () => deviceStoreError("VAULT_SAVE_FAILED", "已登录，但未能在本机记住此次登录"),
  cleanupFailed: () => deviceStoreError("VAULT_SAVE_CLEANUP_FAILED", "已登录，但未能在本机记住此次登录，本机可能仍留有旧的登录记录"),
  clearFailed: () => deviceStoreError("VAULT_CLEAR_FAILED", "已在此设备退出，但本机保存的登录未能清除"),
  corrupt: () => deviceStoreError("VAULT_RECORD_CORRUPT", "本机保存的登录已损坏，请重新登录"),
  locked: () => deviceStoreError("VAULT_LOCKED", "系统凭据存储已锁定，请解锁后重试"),
  readFailed: () => deviceStoreError("VAULT_READ_FAILED", "无法读取本机保存的登录，请稍后重试"),
  unreadable: () => deviceStoreError("VAULT_RECORD_INVALID", "已保存的登录无法读取，请重新登录"),
};

/** Before a sign-in: the old record must go, or the sign-in does not start. */
export async function clearBeforeSignIn(holder: VaultHolder, vault: VaultOperations): Promise<void> {
  try {
    await holder.run(() => vault.delete());
  } catch {
    throw vaultErrors.clearRequired();
  }
}

/**
 * After a sign-in: store it; a failure becomes a warning, never a failed sign-in. A store with
 * nowhere to keep the record (a desktop without a usable Secret Service) is no failure: the
 * token stays in memory only, as without a vault, and there is nothing to clear.
 */
export async function saveAfterSignIn(
  holder: VaultHolder,
  vault: VaultOperations,
  record: VaultPutRecord,
): Promise<RoleSessionError | null> {
  try {
    await holder.run(() => vault.put({ token: record.token, user_id: record.user_id, school_id: record.school_id }));
    return null;
  } catch (reason) {
    if (readVaultCode(reason) === "unsupported") return null;
    try {
      await holder.run(() => vault.delete());
      return vaultErrors.notRemembered();
    } catch {
      return vaultErrors.cleanupFailed();
    }
  }
}

/** On sign-out: resolves true when the record is gone, false when the delete failed. */
export async function clearOnSignOut(holder: VaultHolder, vault: VaultOperations): Promise<boolean> {
  try {
    await holder.run(() => vault.delete());
    return true;
  } catch {
    return false;
  }
}

/** After a session-ending failure: queue the delete and ignore how it ends. */
export function clearQuietly(holder: VaultHolder): void {
  holder
    .get()
    .then((vault) => (vault ? holder.run(() => vault.delete()) : undefined))
    .catch(() => undefined);
}

export type LaunchRead =
  | { readonly outcome: "nothing" }
  | { readonly outcome: "failed"; readonly error: RoleSessionError; readonly restorable: boolean }
  | { readonly outcome: "record"; readonly record: StoredSignIn };

/**
 * Reads the stored sign-in at launch. `isCurrent` tells whether the caller still wants the
 * answer; a superseded read deletes nothing.
 */
export async function readAtLaunch(
  holder: VaultHolder,
  vault: VaultOperations,
  isCurrent: () => boolean,
): Promise<LaunchRead> {
  let value: unknown;
  try {
    value = await holder.run(() => vault.get());
  } catch (reason) {
    const code = readVaultCode(reason, "denied");
    if (code === "absent" || code === "unsupported") return { outcome: "nothing" };
    if (code === "corrupt") {
      if (isCurrent()) await holder.run(() => vault.delete()).catch(() => undefined);
      return { outcome: "failed", error: vaultErrors.corrupt(), restorable: false };
    }
    if (code === "locked") return { outcome: "failed", error: vaultErrors.locked(), restorable: true };
    return { outcome: "failed", error: vaultErrors.readFailed(), restorable: true };
  }
  if (value === undefined || value === null) return { outcome: "nothing" };
  const record = checkVaultRecord(value);
  if (record === undefined) {
    if (isCurrent()) await holder.run(() => vault.delete()).catch(() => undefined);
    return { outcome: "failed", error: vaultErrors.unreadable(), restorable: false };
  }
  return { outcome: "record", record };
}
