// Access to the desktop host's command bridge. Its presence on the page is the sign that the
// page runs inside the host.
import { RoleSessionError } from "../errors";

export type HostArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface HostBridge {
  invoke(cmd: string, args?: HostArgs): Promise<unknown>;
}

export const EDITION_IDENTIFIER_PREFIX = "com.tovin.quillbrook.";

export const HOST_COMMANDS = {
  identifier: "plugin:app|identifier",
  httpFetch: "plugin:http|fetch",
  httpSend: "plugin:http|fetch_send",
  httpReadBody: "plugin:http|fetch_read_body",
  httpCancel: "plugin:http|fetch_cancel",
  httpCancelBody: "plugin:http|fetch_cancel_body",
  systemPrepare: "plugin:system-http|prepare",
  systemFetch: "plugin:system-http|fetch",
  systemStream: "plugin:system-http|stream",
  systemCancel: "plugin:system-http|cancel",
  vaultStatus: "plugin:vault|vault_status",
  vaultGet: "plugin:vault|vault_get",
  vaultPut: "plugin:vault|vault_put",
  vaultDelete: "plugin:vault|vault_delete",
} as const;

interface HostGlobal {
  __QB_HOST__?: unknown;
  __QB_SYSTEM_HTTP__?: unknown;
}

/** True when the host marker is on the page's global object. */
export function isInsideHost(): boolean {
  const marker = (globalThis as HostGlobal).__QB_HOST__;
  return marker !== undefined && marker !== null;
}

/** The page's switch for the optional system-HTTP transport. */
export function systemHttpEnabled(): boolean {
  return (globalThis as HostGlobal).__QB_SYSTEM_HTTP__ === true;
}

/** Calls one host command; a missing or broken bridge rejects like a failed command. */
export function invokeHost(cmd: string, args?: HostArgs): Promise<unknown> {
  const bridge = (globalThis as HostGlobal).__QB_HOST__ as Partial<HostBridge> | undefined;
  if (bridge === undefined || bridge === null || typeof bridge.invoke !== "function") {
    return Promise.reject(new TypeError("host bridge unavailable"));
  }
  try {
    return Promise.resolve(args === undefined ? bridge.invoke(cmd) : bridge.invoke(cmd, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

export function hostIdentityMismatchError(): RoleSessionError {
  return new RoleSessionError("configuration", "HOST_IDENTITY_MISMATCH", "桌面程序身份与当前应用不符");
}

export function hostQueryError(): RoleSessionError {
  return new RoleSessionError("configuration", "HOST_QUERY_FAILED", "无法确认桌面程序身份，请重新启动应用");
}

/** Resolves when the host answers the identifier of this edition; rejects otherwise. */
export async function confirmHostIdentity(appId: string): Promise<void> {
  let answer: unknown;
  try {
    answer = await invokeHost(HOST_COMMANDS.identifier);
  } catch (error) {
    if (error instanceof RoleSessionError) throw error;
    throw hostQueryError();
  }
  if (answer !== EDITION_IDENTIFIER_PREFIX + appId) throw hostIdentityMismatchError();
}
