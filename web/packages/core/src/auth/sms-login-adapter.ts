// Sign-in with a mobile number and an SMS code, and the anonymous code and password-reset
// requests. The SMS sign-in runs the session's own password sign-in with a one-time password,
// which the request layer turns into the SMS sign-in request just before it is sent; so it passes
// every step of the password sign-in (vault clearing, identity checks, vault save).
import { PATHS, SMS } from "../contract";
import { createHttpClient } from "../http/client";
import type { FetchFunction, RequestRewrite } from "../http/types";
import {
  anonymousOnlyError,
  checkedNewPassword,
  checkedPhone,
  checkedSmsCode,
  phoneError,
} from "./auth-input";
import { invalidResponseError, isRecord, supersededError } from "../errors";
import { createSession, type Session, type SessionOptions } from "./session";

/** Marks a password as one of this adapter's one-time passwords. */
export const ONE_TIME_PASSWORD_PREFIX = "qb-sms-otp:";

export interface SmsLoginInput {
  phone: string;
  code: string;
}

export interface PasswordResetInput {
  phone: string;
  code: string;
  newPassword: string;
}

export interface SmsOperations {
  loginSms(input: SmsLoginInput): Promise<void>;
  sendSmsCode(phone: string, signal?: AbortSignal | null): Promise<void>;
  forgotPassword(phone: string, signal?: AbortSignal | null): Promise<void>;
  resetPassword(input: PasswordResetInput, signal?: AbortSignal | null): Promise<void>;
  /** The school edition offers no Apple sign-in. */
  readonly appleSignInAvailable: false;
  /** The school edition offers no self-registration. */
  readonly selfRegistrationOpen: false;
}

export type SmsSession = Session & SmsOperations;

interface OneTimeCredential {
  readonly phone: string;
  readonly code: string;
}

// One table per fetch function of a session, held weakly so that it goes with the session.
const oneTimeTables = new WeakMap<FetchFunction, Map<string, OneTimeCredential>>();

function tableFor(fetchFunction: FetchFunction): Map<string, OneTimeCredential> {
  let table = oneTimeTables.get(fetchFunction);
  if (table === undefined) {
    table = new Map();
    oneTimeTables.set(fetchFunction, table);
  }
  return table;
}

/** A version-4 UUID in canonical lower-case text. */
export function newUuidV4(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  bytes[6] = ((bytes[6] as number) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] as number) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/**
 * Turns a password sign-in that carries a live one-time password of this fetch function into the
 * SMS sign-in request; every other request passes unchanged. An entry works once.
 */
export const smsLoginRewrite: RequestRewrite = (path, description, fetchFunction) => {
  const unchanged = { path, description };
  if (path !== PATHS.login) return unchanged;
  if (typeof description.method !== "string" || description.method.toUpperCase() !== "POST") return unchanged;
  const body = description.body;
  if (!isRecord(body) || typeof body.password !== "string") return unchanged;
  const table = oneTimeTables.get(fetchFunction);
  const entry = table?.get(body.password);
  if (table === undefined || entry === undefined || body.account !== entry.phone) return unchanged;
  table.delete(body.password);
  return { path: PATHS.smsLogin, description: { ...description, body: { phone: entry.phone, code: entry.code } } };
};

function addSmsOperations(session: Session): SmsSession {
  // Anonymous requests have their own client and in-flight set; any change of the session's
  // snapshot abandons them, so that no answer lands in a newer state.
  const inFlight = new Set<AbortController>();
  const send = createHttpClient({
    appId: session.appId,
    fetch: session.fetchFunction,
    checkGeneration: (generation) => {
      if (session.getSnapshot().generation !== generation) throw supersededError();
    },
    inFlight,
  });
  session.subscribe(() => {
    const controllers = [...inFlight];
    inFlight.clear();
    for (const controller of controllers) controller.abort();
  });

  const sendAnonymously = (path: string, body: Record<string, unknown>, signal?: AbortSignal | null) => {
    const snapshot = session.getSnapshot();
    if (snapshot.phase !== "anonymous") return Promise.reject(anonymousOnlyError());
    return send({ path, description: { method: "POST", body, signal }, generation: snapshot.generation });
  };

  const requireFlag = (answer: unknown, flag: string) => {
    if (!isRecord(answer) || answer[flag] !== true) throw invalidResponseError();
  };

  const operations: SmsOperations = {
    appleSignInAvailable: false,
    selfRegistrationOpen: false,

    async loginSms(input) {
      if (!isRecord(input)) throw phoneError();
      const phone = checkedPhone(input.phone);
      const code = checkedSmsCode(input.code);
      const password = ONE_TIME_PASSWORD_PREFIX + newUuidV4();
      const table = tableFor(session.fetchFunction);
      table.set(password, { phone, code });
      try {
        await session.login({ account: phone, password });
      } finally {
        table.delete(password);
      }
    },

    async sendSmsCode(phone, signal) {
      const target = checkedPhone(phone);
      const answer = await sendAnonymously(
        PATHS.smsSendCode,
        { channel: SMS.channel, target, purpose: SMS.loginPurpose },
        signal,
      );
      requireFlag(answer, SMS.sentFlag);
    },

    async forgotPassword(phone, signal) {
      const account = checkedPhone(phone);
      const answer = await sendAnonymously(PATHS.passwordForgot, { account, channel: SMS.channel }, signal);
      requireFlag(answer, SMS.sentFlag);
    },

    async resetPassword(input, signal) {
      if (!isRecord(input)) throw phoneError();
      const account = checkedPhone(input.phone);
      const code = checkedSmsCode(input.code);
      const newPassword = checkedNewPassword(input.newPassword);
      const answer = await sendAnonymously(PATHS.passwordReset, { account, code, newPassword }, signal);
      requireFlag(answer, SMS.resetFlag);
    },
  };
  return Object.assign(session, operations);
}

/** A session with the SMS operations added; its requests always pass through the SMS rewrite. */
export function createSessionWithSms(
  appId: unknown,
  options: Omit<SessionOptions, "rewriteRequest"> = {},
): SmsSession {
  return addSmsOperations(createSession(appId, { ...options, rewriteRequest: smsLoginRewrite }));
}
