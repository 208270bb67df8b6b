// The sign-in session: the one owner of the token, the confirmed user and school, and the way
// every authorised request reaches the service.
import { IDENTITY, PATHS, SERVICE_CODES } from "../contract";
import { noop } from "../http/abort";
import { createHttpClient } from "../http/client";
import { pageFetch } from "../http/transport";
import type { FetchFunction, RequestDescription, RequestRewrite } from "../http/types";
import {
  invalidResponseError,
  isRecord,
  isRoleSessionError,
  RoleSessionError,
  supersededError,
  type ErrorRecord,
} from "../errors";
import { checkIdentity, invalidAppError, isAppId, type AppId, type ConfirmedIdentity } from "./identity";
import { createSessionCore, type SessionSnapshot } from "./session-core";
import {
  clearBeforeSignIn,
  clearOnSignOut,
  clearQuietly,
  createVaultHolder,
  readAtLaunch,
  saveAfterSignIn,
  TOKEN_PATTERN,
  vaultErrors,
  type VaultOperations,
} from "./vault";

export interface SessionOptions {
  fetch?: FetchFunction;
  /** A vault to use instead of probing the host; null means no vault. */
  vault?: VaultOperations | null;
  /** Runs before every request of this session (the SMS sign-in hooks in here). */
  rewriteRequest?: RequestRewrite;
}

export interface Credentials {
  account: string;
  password: string;
}

export interface RevalidateOptions {
  keepOnNetworkFailure?: boolean;
}

export interface Session {
  readonly appId: AppId;
  /** The fetch function that this session's requests go through. */
  readonly fetchFunction: FetchFunction;
  getSnapshot(): SessionSnapshot;
  subscribe(listener: () => void): () => void;
  login(credentials: Credentials): Promise<void>;
  logout(): Promise<void>;
  restore(): Promise<void>;
  /**
   * With `keepOnNetworkFailure`, a revalidation that cannot reach the service leaves the sign-in
   * as it is (the shell asks for this while one-time codes are on show, which a sign-out would lose).
   */
  revalidate(options?: RevalidateOptions): Promise<void>;
  request(path: string, description?: RequestDescription): Promise<unknown>;
  readImage(path: string, options?: { signal?: AbortSignal | null }): Promise<Blob>;
  stream(path: string, description?: RequestDescription): Promise<Response>;
}

const MAX_ACCOUNT_LENGTH = 254;
const MAX_PASSWORD_LENGTH = 128;
const AUTH_PATH = /^\/api\/auth(?:\/|\?|$)/i;

/** Codes by which the service or the identity check says the token no longer fits. */
const SESSION_ENDING_CODES: ReadonlySet<string> = new Set([
  "APP_TOKEN_MISMATCH",
  "APP_MISMATCH",
  "ROLE_MISMATCH",
  "IDENTITY_MISMATCH",
  SERVICE_CODES.accountDisabled,
]);

export function isSessionEnding(error: { kind?: unknown; code?: unknown }): boolean {
  return (
    error.kind === "authentication" ||
    error.kind === "role" ||
    (typeof error.code === "string" && SESSION_ENDING_CODES.has(error.code))
  );
}

function credentialsInputError(): RoleSessionError {
  return new RoleSessionError("validation", "INVALID_CREDENTIALS_INPUT", "请输入有效的账号和密码");
}

function loginRequiredError(): RoleSessionError {
  return new RoleSessionError("authentication", "LOGIN_REQUIRED", "请先登录");
}

function authPathError(): RoleSessionError {
  return new RoleSessionError("validation", "AUTH_PATH_FORBIDDEN", "请通过登录入口管理当前身份");
}

function streamAuthPathError(): RoleSessionError {
  return new RoleSessionError("validation", "STREAM_PATH_FORBIDDEN", "此地址不能作为事件流打开");
}

function restoreMismatchError(): RoleSessionError {
  return new RoleSessionError("authentication", "IDENTITY_MISMATCH", "已保存的登录与当前账号不符，请重新登录");
}

function signOutRevokeError(cause: RoleSessionError): RoleSessionError {
  return new RoleSessionError(cause.kind, "SIGN_OUT_REVOKE_FAILED", "已在此设备退出，但服务端未能确认退出", cause.status);
}

function signOutIncompleteError(cause: RoleSessionError): RoleSessionError {
  return new RoleSessionError(
    cause.kind,
    "SIGN_OUT_INCOMPLETE",
    "已在此设备退出；本机凭据未能清除，服务端撤销也未完成",
    cause.status,
  );
}

function readCredentials(credentials: unknown): Credentials {
  if (!isRecord(credentials)) throw credentialsInputError();
  const { account, password } = credentials;
  if (typeof account !== "string" || account.trim() === "" || account.length > MAX_ACCOUNT_LENGTH) {
    throw credentialsInputError();
  }
  if (typeof password !== "string" || password === "" || password.length > MAX_PASSWORD_LENGTH) {
    throw credentialsInputError();
  }
  return { account: account.trim(), password };
}

function asCoreError(error: unknown): RoleSessionError {
  return isRoleSessionError(error) ? error : invalidResponseError();
}

function sameIdentity(a: ConfirmedIdentity, b: { user: { id: string; school_id: string } }): boolean {
  return a.user.id === b.user.id && a.user.school_id === b.user.school_id;
}

export function createSession(appIdIn: unknown, options: SessionOptions = {}): Session {
  if (!isAppId(appIdIn)) throw invalidAppError();
  const appId = appIdIn;
  const fetchFunction = options.fetch ?? pageFetch;
  const core = createSessionCore();
  const holder = createVaultHolder(appId, options.vault);
  const send = createHttpClient({
    appId,
    fetch: fetchFunction,
    checkGeneration: (generation) => core.checkGeneration(generation),
    inFlight: core.inFlight,
    rewrite: options.rewriteRequest,
  });
  let busy = false;

  const revoke = (token: string) => send({ path: PATHS.logout, description: { method: "POST" }, token });
  const revokeQuietly = (token: string) => {
    revoke(token).catch(noop);
  };
  const confirm = async (token: string, generation: number): Promise<ConfirmedIdentity> =>
    checkIdentity(await send({ path: PATHS.me, description: { method: "GET" }, token, generation }), appId);

  const endSession = (error: RoleSessionError | ErrorRecord) => {
    busy = true;
    clearQuietly(holder);
    core.newGeneration("anonymous", error);
  };

  async function login(credentials: Credentials): Promise<void> {
    busy = true;
    const previousToken = core.token;
    const generation = core.newGeneration("signing-in");
    if (previousToken !== undefined) revokeQuietly(previousToken);
    let obtained: string | undefined;
    try {
      core.checkGeneration(generation);
      const { account, password } = readCredentials(credentials);
      let vault: VaultOperations | null = null;
      if (holder.possible) {
        vault = await holder.get();
        core.checkGeneration(generation);
        if (vault) {
          await clearBeforeSignIn(holder, vault);
          core.checkGeneration(generation);
        }
      }
      const answer = await send({ path: PATHS.login, description: { method: "POST", body: { account, password } }, generation });
      const token = isRecord(answer) ? answer[IDENTITY.token] : undefined;
      if (typeof token !== "string" || !TOKEN_PATTERN.test(token)) throw invalidResponseError();
      obtained = token;
      core.token = token;
      const signedIn = checkIdentity(answer, appId);
      const confirmed = await confirm(token, generation);
      if (!sameIdentity(confirmed, signedIn)) throw invalidResponseError();
      let warning: RoleSessionError | null = null;
      if (vault) {
        warning = await saveAfterSignIn(holder, vault, {
          token,
          user_id: confirmed.user.id,
          school_id: confirmed.user.school_id,
        });
        core.checkGeneration(generation);
      }
      busy = false;
      core.publish({ phase: "authenticated", generation, user: confirmed.user, school: confirmed.school, error: warning });
    } catch (caught) {
      if (!core.isCurrent(generation)) {
        // A newer sign-in or sign-out owns the session now; only the orphaned token is revoked.
        if (obtained !== undefined) revokeQuietly(obtained);
        throw supersededError();
      }
      const error = asCoreError(caught);
      if (error.kind === "cancelled") {
        core.newGeneration("anonymous");
        throw error;
      }
      if (obtained !== undefined) revokeQuietly(obtained);
      core.newGeneration("anonymous", error);
      throw error;
    }
  }

  async function logout(): Promise<void> {
    const token = core.token;
    busy = true;
    const generation = core.newGeneration("anonymous");
    let clearFailed = false;
    const vault = await holder.get();
    if (vault) clearFailed = !(await clearOnSignOut(holder, vault));
    let revokeError: RoleSessionError | undefined;
    if (token !== undefined) {
      try {
        await revoke(token);
      } catch (error) {
        revokeError = asCoreError(error);
      }
    }
    if ((!clearFailed && revokeError === undefined) || !core.isCurrent(generation)) return;
    const signOutError =
      revokeError === undefined
        ? vaultErrors.clearFailed()
        : clearFailed
          ? signOutIncompleteError(revokeError)
          : signOutRevokeError(revokeError);
    const current = core.snapshot();
    core.publish({ ...current, error: signOutError, restorable: current.restorable === true });
    throw revokeError !== undefined && !clearFailed ? revokeError : signOutError;
  }

  async function restore(): Promise<void> {
    const untouched = () => !busy && core.token === undefined && core.snapshot().phase === "anonymous";
    if (!untouched()) return;
    const before = core.generation;
    const vault = await holder.get();
    if (!vault || !untouched() || core.generation !== before) return;

    const generation = core.newGeneration("restoring");
    const read = await readAtLaunch(holder, vault, () => core.isCurrent(generation));
    core.checkGeneration(generation);
    if (read.outcome === "nothing") {
      core.newGeneration("anonymous");
      return;
    }
    if (read.outcome === "failed") {
      core.newGeneration("anonymous", read.error, read.restorable);
      throw read.error;
    }

    const { token } = read.record;
    core.token = token;
    try {
      const confirmed = await confirm(token, generation);
      if (confirmed.user.id !== read.record.user_id || confirmed.user.school_id !== read.record.school_id) {
        throw restoreMismatchError();
      }
      core.checkGeneration(generation);
      core.publish({ phase: "authenticated", generation, user: confirmed.user, school: confirmed.school, error: null });
    } catch (caught) {
      if (!core.isCurrent(generation)) throw supersededError();
      const error = asCoreError(caught);
      if (isSessionEnding(error)) {
        if (error.status !== 401) revokeQuietly(token);
        endSession(error);
      } else {
        core.newGeneration("anonymous", error, true);
      }
      throw error;
    }
  }

  async function revalidate(options: RevalidateOptions = {}): Promise<void> {
    const token = core.token;
    const snapshot = core.snapshot();
    if (token === undefined || snapshot.phase !== "authenticated" || snapshot.user === null) throw loginRequiredError();
    const generation = snapshot.generation;
    try {
      const confirmed = await confirm(token, generation);
      if (!sameIdentity(confirmed, { user: snapshot.user })) throw invalidResponseError();
      core.checkGeneration(generation);
      core.publish({ ...core.snapshot(), user: confirmed.user, school: confirmed.school, error: null });
    } catch (caught) {
      if (!core.isCurrent(generation)) throw supersededError();
      const error = asCoreError(caught);
      if (options.keepOnNetworkFailure === true && error.kind === "network") throw error;
      if (!isSessionEnding(error) && holder.possible) {
        const vault = await holder.get();
        if (!core.isCurrent(generation)) throw supersededError();
        if (vault) {
          core.newGeneration("anonymous", error, true);
          throw error;
        }
      }
      busy = true;
      if (isSessionEnding(error)) clearQuietly(holder);
      core.newGeneration("anonymous", error);
      throw error;
    }
  }

  function authorised(): { token: string; generation: number } {
    const snapshot = core.snapshot();
    if (core.token === undefined || snapshot.phase !== "authenticated") throw loginRequiredError();
    return { token: core.token, generation: snapshot.generation };
  }

  async function guarded<T>(generation: number, work: Promise<T>): Promise<T> {
    try {
      return await work;
    } catch (error) {
      if (isRoleSessionError(error) && isSessionEnding(error) && core.isCurrent(generation)) endSession(error);
      throw error;
    }
  }

  return {
    appId,
    fetchFunction,
    getSnapshot: () => core.snapshot(),
    subscribe: (listener) => core.subscribe(listener),
    login,
    logout,
    restore,
    revalidate,
    async request(path, description = {}) {
      const { token, generation } = authorised();
      if (typeof path === "string" && AUTH_PATH.test(path)) throw authPathError();
      return guarded(generation, send({ path, description, token, generation, kind: "json" }));
    },
    async readImage(path, imageOptions = {}) {
      const { token, generation } = authorised();
      return guarded(generation, send({ path, description: { method: "GET", signal: imageOptions.signal }, token, generation, kind: "image" }));
    },
    async stream(path, description = {}) {
      const { token, generation } = authorised();
      if (typeof path === "string" && AUTH_PATH.test(path)) throw streamAuthPathError();
      return guarded(generation, send({ path, description, token, generation, kind: "sse" }));
    },
  };
}
