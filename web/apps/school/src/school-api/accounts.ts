// Readers of invitations, activation codes, invitation batches, import results and audit entries.
import { serviceContract } from "@quillbrook/core";
import { SCHOOL_ERRORS, schoolError } from "./errors";
import { count, list, object, oneOf, readList, requiredText, text } from "./values";

const { INVITATION_STATES, ACTIVATION_PURPOSES } = serviceContract;

export type InvitationState = (typeof INVITATION_STATES)[number];
export type ActivationPurpose = (typeof ACTIVATION_PURPOSES)[keyof typeof ACTIVATION_PURPOSES];

export interface Invitation {
  id: string;
  name: string;
  username: string;
  state: InvitationState;
  revision: number;
  created_at: string;
  expires_at: string;
}

export function readInvitation(value: unknown): Invitation {
  const fields = object(value);
  const id = requiredText(fields.id);
  const name = requiredText(fields.name);
  const username = requiredText(fields.username);
  const state = oneOf(requiredText(fields.state), INVITATION_STATES, SCHOOL_ERRORS.invalidInvitationState);
  const revision = count(fields.revision);
  if (revision < 1) throw schoolError(SCHOOL_ERRORS.invalidRevision);
  return { id, name, username, state, revision, created_at: text(fields.created_at), expires_at: text(fields.expires_at) };
}

export interface Activation {
  student_id: string;
  name: string;
  username: string;
  activation_code: string;
  expires_at: string;
  purpose: ActivationPurpose;
}

export function readActivation(value: unknown, purpose?: ActivationPurpose): Activation {
  const fields = object(value);
  return {
    student_id: text(fields.student_id, text(fields.id)),
    name: text(fields.name),
    username: requiredText(fields.username),
    activation_code: requiredText(typeof fields.activation_code === "string" ? fields.activation_code : fields.code),
    expires_at: text(fields.expires_at),
    purpose: purpose ?? (fields.purpose === ACTIVATION_PURPOSES.reset ? ACTIVATION_PURPOSES.reset : ACTIVATION_PURPOSES.activation),
  };
}

export interface InvitationSecret {
  invitation_id: string;
  invitation_code: string;
}

export interface InvitationBatch {
  request_id: string;
  count: number;
  replayed: boolean;
  invitations: Invitation[];
  secrets?: InvitationSecret[];
}

export function readInvitationBatch(value: unknown): InvitationBatch {
  const fields = object(value);
  const batch: InvitationBatch = {
    request_id: requiredText(fields.request_id),
    count: count(fields.count),
    replayed: !!fields.replayed,
    invitations: readList(fields.invitations, readInvitation),
  };
  if (Array.isArray(fields.secrets)) {
    batch.secrets = fields.secrets.map((item) => {
      const secret = object(item);
      return { invitation_id: requiredText(secret.invitation_id), invitation_code: requiredText(secret.invitation_code) };
    });
  }
  return batch;
}

export interface SkippedRow {
  name: string;
  reason: string;
}

export interface ImportResult {
  created: number;
  total: number;
  skipped: SkippedRow[];
  activations: Activation[];
}

export function readImportResult(value: unknown): ImportResult {
  const fields = object(value);
  return {
    created: count(fields.created),
    total: count(fields.total),
    skipped: (fields.skipped === undefined ? [] : list(fields.skipped)).map((item) =>
      typeof item === "object" && item !== null && !Array.isArray(item)
        ? { name: text((item as Record<string, unknown>).name), reason: text((item as Record<string, unknown>).reason) }
        : { name: "", reason: String(item) },
    ),
    activations: fields.activations === undefined ? [] : readList(fields.activations, (item) => readActivation(item)),
  };
}

export interface AuditEntry {
  id: string;
  user_id: string;
  user_name: string;
  action: string;
  target: string;
  detail: string;
  created_at: string;
}

export function readAuditEntry(value: unknown): AuditEntry {
  const fields = object(value);
  return {
    id: requiredText(fields.id),
    user_id: text(fields.user_id),
    user_name: text(fields.user_name),
    action: requiredText(fields.action),
    target: text(fields.target),
    detail: text(fields.detail),
    created_at: requiredText(fields.created_at),
  };
}
