// The school client's shape errors: plain errors whose message is the failure's code, so that a
// screen shows them through errorText like any other failure and tests can name them.

export const SCHOOL_ERRORS = {
  /** A required text is missing or empty. */
  invalidResponse: "INVALID_SCHOOL_RESPONSE",
  /** A record names another school. */
  scopeMismatch: "SCHOOL_SCOPE_MISMATCH",
  notObject: "SCHOOL_RESPONSE_NOT_OBJECT",
  notList: "SCHOOL_RESPONSE_NOT_LIST",
  /** An identifier of the wrong shape, refused before anything is sent. */
  invalidId: "INVALID_SCHOOL_ID",
  invalidRole: "INVALID_SCHOOL_ROLE",
  invalidStatus: "INVALID_SCHOOL_STATUS",
  invalidInvitationState: "INVALID_INVITATION_STATE",
  invalidRevision: "INVALID_INVITATION_REVISION",
  invalidSubject: "INVALID_SCHOOL_SUBJECT",
} as const;

export type SchoolErrorCode = (typeof SCHOOL_ERRORS)[keyof typeof SCHOOL_ERRORS];

export class SchoolApiError extends Error {
  override readonly name = "SchoolApiError";
  readonly code: SchoolErrorCode;

  constructor(code: SchoolErrorCode) {
    super(code);
    this.code = code;
  }
}

export function schoolError(code: SchoolErrorCode): SchoolApiError {
  return new SchoolApiError(code);
}
