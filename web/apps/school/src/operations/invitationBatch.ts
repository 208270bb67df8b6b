// The invitation form's rows and its batch: the entries a submit sends, and which batch stays
// pending. A batch is resent with its first request id only while its outcome is unknown; one
// that the service refused is forgotten, so that its rows can be mended and sent as a new batch.
import { accept, refuse, tooLongText, type Checked } from "./fieldRules";

export interface InviteRow {
  name: string;
  username: string;
}

export interface InviteEntry {
  name: string;
  username: string;
}

export interface PendingBatch {
  readonly request_id: string;
  readonly entries: readonly InviteEntry[];
}

export const INVITE_LIMITS = { name: 80, username: 32 } as const;
export const INCOMPLETE_ROWS_TEXT = "每一行邀请都需要填写姓名和登录名";
export const STILL_PENDING_TEXT = "这批邀请仍在处理中，请稍后再查询";

export const emptyRow = (): InviteRow => ({ name: "", username: "" });

/** Each row's name trimmed and user name trimmed in lower case; rows left empty are dropped. */
export function inviteEntries(rows: readonly InviteRow[]): Checked<InviteEntry[]> {
  const entries: InviteEntry[] = [];
  for (const row of rows) {
    const name = row.name.trim();
    const username = row.username.trim().toLowerCase();
    if (name === "" && username === "") continue;
    if (name === "" || username === "") return refuse(INCOMPLETE_ROWS_TEXT);
    if ([...name].length > INVITE_LIMITS.name) return refuse(tooLongText("姓名", INVITE_LIMITS.name));
    if ([...username].length > INVITE_LIMITS.username) return refuse(tooLongText("登录名", INVITE_LIMITS.username));
    entries.push({ name, username });
  }
  return entries.length === 0 ? refuse(INCOMPLETE_ROWS_TEXT) : accept(entries);
}

/**
 * The batch a submit sends. The rows are checked first in any case; then a pending batch goes out
 * again as it was (same request id, same entries, whatever the rows now hold), else a new one.
 */
export function batchToSend(
  pending: PendingBatch | null,
  rows: readonly InviteRow[],
  newRequestId: () => string,
): Checked<PendingBatch> {
  const entries = inviteEntries(rows);
  if (!entries.ok) return entries;
  return accept(pending ?? { request_id: newRequestId(), entries: entries.value });
}

/**
 * Whether a failed send may still have been carried out: the service was not reached, did not
 * answer in time, or failed itself. A refusal (a validation, permission or conflict answer) says
 * that nothing was created.
 */
export function outcomeUnknown(error: unknown): boolean {
  const kind = typeof error === "object" && error !== null ? (error as { kind?: unknown }).kind : undefined;
  return kind === "network" || kind === "server";
}

/** The batch that stays pending after a failed send. */
export function pendingAfterFailure(sent: PendingBatch, error: unknown): PendingBatch | null {
  return outcomeUnknown(error) ? sent : null;
}
