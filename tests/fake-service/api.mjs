// The fake school service's API: the sign-in contract with demo data. Each route answers with
// the service's envelope; later screens add their routes to `routes`.
import { createHash, randomBytes } from "node:crypto";
import { contract } from "./contract.mjs";
import { DEMO_SMS_CODE } from "./demo-data.mjs";
import { checkOperationsWrite } from "./operations-writes.mjs";
import { matchSchoolRoute } from "./school-api.mjs";

const { ENVELOPE, EDITION_ROLES, HEADERS, IDENTITY, PATHS, SERVICE_CODES, SMS, AUTH_SCHEME } = contract;
const { INBOX_PATHS, INBOX_FIELDS, INBOX_ITEM, INBOX_LIMIT_PARAM, READ_RECEIPT } = contract;

export class ApiError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

export function success(data) {
  return { status: 200, body: { [ENVELOPE.ok]: true, [ENVELOPE.payload]: data } };
}

export function refusal(status, code, message = code) {
  return { status, body: { [ENVELOPE.ok]: false, [ENVELOPE.code]: code, [ENVELOPE.message]: message } };
}

const PHONE = /^1[3-9]\d{9}$/;

function publicUser(user) {
  const shown = { id: user.id, name: user.name, role: user.role, school_id: user.school_id, status: user.status };
  if (user.username !== undefined) shown.username = user.username;
  if (user.disabled) shown[IDENTITY.userDisabled] = true;
  return shown;
}

function identityOf(state, user, appId) {
  return {
    [IDENTITY.edition]: appId,
    [IDENTITY.user]: publicUser(user),
    [IDENTITY.school]: { ...state.data.schools[user.school_id] },
  };
}

function editionOf(request) {
  const appId = request.headers[HEADERS.appId.toLowerCase()];
  if (typeof appId !== "string" || !Object.prototype.hasOwnProperty.call(EDITION_ROLES, appId)) {
    throw new ApiError(400, SERVICE_CODES.appMismatch, "unknown application");
  }
  return appId;
}

function issueToken(state, user, appId) {
  const token = randomBytes(24).toString("base64url");
  state.tokens.set(token, { userId: user.id, appId });
  return token;
}

function signIn(state, request, user) {
  const appId = editionOf(request);
  if (user.role !== EDITION_ROLES[appId]) throw new ApiError(403, SERVICE_CODES.roleMismatch, "role does not fit");
  // A disabled account still gets its record, with its status and flag: the client refuses it.
  const token = issueToken(state, user, appId);
  return success({ [IDENTITY.token]: token, ...identityOf(state, user, appId) });
}

/** The signed-in user of a request, or a 401. */
export function requireUser(state, request) {
  const header = request.headers.authorization ?? "";
  const prefix = `${AUTH_SCHEME} `;
  const session = header.startsWith(prefix) ? state.tokens.get(header.slice(prefix.length)) : undefined;
  if (!session) throw new ApiError(401, SERVICE_CODES.tokenExpired, "sign in again");
  const user = state.data.users.find((candidate) => candidate.id === session.userId);
  if (!user) throw new ApiError(401, SERVICE_CODES.tokenExpired, "sign in again");
  if ((user.status !== "active" || user.disabled) && request.pathname !== PATHS.me && request.pathname !== PATHS.logout) {
    throw new ApiError(403, SERVICE_CODES.accountDisabled, "disabled");
  }
  if (session.appId !== editionOf(request)) throw new ApiError(403, SERVICE_CODES.appTokenMismatch, "other edition");
  return { user, session, token: header.slice(prefix.length) };
}

function bodyRecord(request) {
  const body = request.json;
  if (typeof body !== "object" || body === null || Array.isArray(body)) {
    throw new ApiError(400, "INVALID_BODY", "a JSON object is required");
  }
  return body;
}

function checkCode(state, phone, code) {
  if (state.smsCodes.get(phone) !== code || code !== DEMO_SMS_CODE) {
    throw new ApiError(400, SERVICE_CODES.smsCodeInvalid, "wrong code");
  }
  state.smsCodes.delete(phone);
}

export const routes = {
  [`POST ${PATHS.login}`](state, request) {
    const { account, password } = bodyRecord(request);
    const user = state.data.users.find((candidate) => candidate.account === account || candidate.phone === account);
    if (!user || typeof password !== "string" || state.data.passwords.get(user.id) !== password) {
      throw new ApiError(401, SERVICE_CODES.invalidCredentials, "wrong account or password");
    }
    return signIn(state, request, user);
  },

  [`GET ${PATHS.me}`](state, request) {
    const { user, session } = requireUser(state, request);
    return success(identityOf(state, user, session.appId));
  },

  [`POST ${PATHS.logout}`](state, request) {
    const { token } = requireUser(state, request);
    state.tokens.delete(token);
    return success(null);
  },

  [`POST ${PATHS.smsSendCode}`](state, request) {
    const { channel, target, purpose } = bodyRecord(request);
    if (channel !== SMS.channel || purpose !== SMS.loginPurpose) throw new ApiError(400, "INVALID_BODY", "bad request");
    if (typeof target !== "string" || !PHONE.test(target)) throw new ApiError(400, SERVICE_CODES.phoneNotSupported, "phone");
    state.smsCodes.set(target, DEMO_SMS_CODE);
    return success({ [SMS.sentFlag]: true });
  },

  [`POST ${PATHS.smsLogin}`](state, request) {
    const { phone, code } = bodyRecord(request);
    if (typeof phone !== "string" || !PHONE.test(phone)) throw new ApiError(400, SERVICE_CODES.phoneNotSupported, "phone");
    checkCode(state, phone, code);
    const user = state.data.users.find((candidate) => candidate.phone === phone);
    if (!user) throw new ApiError(401, SERVICE_CODES.invalidCredentials, "no such account");
    return signIn(state, request, user);
  },

  [`POST ${PATHS.passwordForgot}`](state, request) {
    const { account, channel } = bodyRecord(request);
    if (channel !== SMS.channel) throw new ApiError(400, "INVALID_BODY", "bad request");
    if (typeof account !== "string" || !PHONE.test(account)) throw new ApiError(400, SERVICE_CODES.phoneNotSupported, "phone");
    state.smsCodes.set(account, DEMO_SMS_CODE);
    return success({ [SMS.sentFlag]: true });
  },

  [`POST ${PATHS.passwordReset}`](state, request) {
    const { account, code, newPassword } = bodyRecord(request);
    if (typeof account !== "string" || !PHONE.test(account)) throw new ApiError(400, SERVICE_CODES.phoneNotSupported, "phone");
    checkCode(state, account, code);
    if (typeof newPassword !== "string" || newPassword.length < 6 || newPassword.length > 128) {
      throw new ApiError(400, "INVALID_PASSWORD", "password length");
    }
    const user = state.data.users.find((candidate) => candidate.phone === account);
    if (user) state.data.passwords.set(user.id, newPassword);
    return success({ [SMS.resetFlag]: true });
  },
};

// --- Inbox ------------------------------------------------------------------------------------

function ownNotifications(state, user) {
  return state.data.notifications.filter(
    (note) => note[INBOX_ITEM.userId] === user.id && note[INBOX_ITEM.schoolId] === user.school_id,
  );
}

function readReceipt(note, serverTime) {
  const contentHash = createHash("sha256").update(`${note.title}\n${note.body}`).digest("hex");
  return {
    [READ_RECEIPT.messageId[0]]: note.id,
    [READ_RECEIPT.eventId[0]]: `read-${note.id}`,
    [READ_RECEIPT.serverTime[0]]: serverTime,
    [READ_RECEIPT.contentHash[0]]: contentHash,
  };
}

Object.assign(routes, {
  [`GET ${INBOX_PATHS.list}`](state, request) {
    const { user } = requireUser(state, request);
    const own = ownNotifications(state, user);
    const limit = Number(request.search?.get(INBOX_LIMIT_PARAM) ?? own.length);
    if (!Number.isInteger(limit) || limit < 1) throw new ApiError(400, "INVALID_LIMIT", "limit");
    return success({
      [INBOX_FIELDS.items]: own.slice(0, limit).map((note) => ({ ...note })),
      [INBOX_FIELDS.unread]: own.filter((note) => note[INBOX_ITEM.readAt] === null).length,
    });
  },

  [`POST ${INBOX_PATHS.markRead}`](state, request) {
    const { user } = requireUser(state, request);
    const body = bodyRecord(request);
    const ids = body[INBOX_FIELDS.ids];
    if (ids !== undefined && (!Array.isArray(ids) || ids.some((id) => typeof id !== "string"))) {
      throw new ApiError(400, "INVALID_BODY", "ids");
    }
    const now = new Date(Date.now() + state.clockOffsetMs).toISOString();
    const chosen = ownNotifications(state, user).filter(
      (note) => note[INBOX_ITEM.readAt] === null && (ids === undefined || ids.includes(note.id)),
    );
    for (const note of chosen) note[INBOX_ITEM.readAt] = now;
    return success({ [INBOX_FIELDS.receipts]: chosen.map((note) => readReceipt(note, now)) });
  },
});

/** Answers one API request: a route, or 404 for a signed-in caller and 401 otherwise. */
export function answerApi(state, request) {
  const route = routes[`${request.method} ${request.pathname}`];
  try {
    if (route) return route(state, request);
    const school = matchSchoolRoute(request.method, request.pathname);
    if (school) {
      checkOperationsWrite(state, request, school.route, school.params);
      return school.route.handler(state, request, school.params);
    }
    requireUser(state, request);
    return refusal(404, SERVICE_CODES.notFound, "not found");
  } catch (error) {
    if (error instanceof ApiError) return refusal(error.status, error.code, error.message);
    throw error;
  }
}
