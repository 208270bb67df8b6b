// Service contract, request layer, error model, session and vault.
export * as serviceContract from "./contract";
export {
  RoleSessionError,
  DEVICE_STORE_KIND,
  deviceStoreError,
  errorFromResponse,
  errorRecord,
  errorText,
  invalidResponseError,
  isRecord,
  isRoleSessionError,
  supersededError,
  type ErrorKind,
  type ErrorRecord,
} from "./errors";
export { checkIdentity, isAppId, roleForApp, type AppId, type SessionSchool, type SessionUser } from "./auth/identity";
export type { SessionPhase, SessionSnapshot } from "./auth/session-core";
export {
  createSession,
  isSessionEnding,
  type Credentials,
  type RevalidateOptions,
  type Session,
  type SessionOptions,
} from "./auth/session";
export {
  checkVaultRecord,
  createVaultHolder,
  probeVault,
  readVaultCode,
  type VaultCode,
  type VaultHolder,
  type VaultOperations,
} from "./auth/vault";
export { createHttpClient, type HttpClientOptions, type SendFunction, type SendOptions } from "./http/client";
export { createRequestClient, type RequestClient, type StreamOptions, type UploadOptions } from "./http/requestClient";
export { readEventStream } from "./http/eventStream";
export { guardUrl } from "./http/urlGuard";
export { greetingFor, noteServerTime, serverNow } from "./http/timeSync";
export { isInsideHost, invokeHost, EDITION_IDENTIFIER_PREFIX } from "./http/hostBridge";
export { pageFetch } from "./http/transport";
export type { FetchFunction, RequestDescription, RequestKind, RequestRewrite, SseEvent } from "./http/types";
// Language catalogs, message formatting, and date and number formats.
export * from "./i18n";
// Sign-in screens and the SMS sign-in session.
export { AuthScreen } from "./auth/AuthScreen";
export { AccountDeletionFlow } from "./auth/AccountDeletionFlow";
export { createSessionWithSms, type SmsSession } from "./auth/sms-login-adapter";
// The application shell and the inbox.
export * from "./shell";
export * from "./stores/inboxStore";
