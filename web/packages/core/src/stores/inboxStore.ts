// The signed-in user's notifications: read from the service, counted for the bell and the
// account screen, and marked read (one, some or all) with the list read again to confirm. A
// store belongs to one session generation and one user and never shows anybody else's data.
import {
  INBOX_FIELDS,
  INBOX_ITEM,
  INBOX_LIMIT,
  INBOX_LIMIT_PARAM,
  INBOX_PATHS,
  READ_RECEIPT,
} from "../contract";
import {
  errorRecord,
  invalidResponseError,
  isRecord,
  isRoleSessionError,
  RoleSessionError,
  type ErrorRecord,
} from "../errors";
import type { Session } from "../auth/session";
import type { SessionSnapshot } from "../auth/session-core";

export type InboxSession = Pick<Session, "getSnapshot" | "subscribe" | "request">;

/** Idle, working, ready, failed, or the reason the store stopped. */
export type InboxPhase = "idle" | "loading" | "ready" | "error" | "stopped" | "refused" | "stale";

/** Which confirmation the messages screen shows after a mark-read. */
export type InboxNotice = "read-selected" | "read-all";

export interface InboxItem {
  readonly id: string;
  readonly kind: string;
  readonly title: string;
  readonly body: string;
  readonly link: string;
  readonly createdAt: string;
  readonly read: boolean;
  readonly taskId: string | null;
}

export interface InboxData {
  readonly items: readonly InboxItem[];
  readonly unread: number;
}

export interface ReadReceipt {
  readonly messageId: string;
  readonly eventId: string;
  readonly serverTime: string;
  readonly contentHash: string;
}

export interface InboxSnapshot {
  readonly phase: InboxPhase;
  readonly data: InboxData | null;
  readonly error: ErrorRecord | null;
  readonly marking: boolean;
  readonly notice: InboxNotice | null;
  readonly lastReceipts: readonly ReadReceipt[];
}

export interface InboxStore {
  getSnapshot(): InboxSnapshot;
  subscribe(listener: () => void): () => void;
  start(): Promise<void>;
  refresh(): Promise<void>;
  markRead(ids: readonly string[]): Promise<void>;
  markAllRead(): Promise<void>;
  stop(): void;
}

export const MAX_INBOX_ITEMS = 200;
const ID_PATTERN = /^[A-Za-z0-9_-]{1,128}$/;
const LINK_PATTERN = /^\/[A-Za-z0-9/_?=&#.-]{0,500}$/;
// Control characters other than tab, line feed and carriage return.
// eslint-disable-next-line no-control-regex -- control characters are what it refuses
const FORBIDDEN_CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/;
const LIMITS = { kind: 64, title: 500, body: 5000, link: 600, createdAt: 64, readAt: 64 } as const;

export function inboxInvalidError(): RoleSessionError {
  return new RoleSessionError("protocol", "INBOX_INVALID_RESPONSE", "消息数据无法识别，请稍后重试");
}

function isText(value: unknown, maxLength: number): value is string {
  return typeof value === "string" && value.length <= maxLength && !FORBIDDEN_CONTROL.test(value);
}

function requireText(value: unknown, maxLength: number): string {
  if (!isText(value, maxLength)) throw inboxInvalidError();
  return value;
}

/** Absent (or null) becomes the empty text; anything present must be text. */
function optionalText(value: unknown, maxLength: number): string {
  return value === undefined || value === null ? "" : requireText(value, maxLength);
}

function safeLink(link: string): string {
  return LINK_PATTERN.test(link) && !link.includes("//") ? link : "";
}

interface Owner {
  userId: string;
  schoolId: string;
}

function parseItem(value: unknown, owner: Owner): InboxItem {
  if (!isRecord(value)) throw inboxInvalidError();
  const id = value[INBOX_ITEM.id];
  if (typeof id !== "string" || !ID_PATTERN.test(id)) throw inboxInvalidError();
  if (value[INBOX_ITEM.userId] !== owner.userId || value[INBOX_ITEM.schoolId] !== owner.schoolId) {
    throw inboxInvalidError();
  }
  const createdAt = requireText(value[INBOX_ITEM.createdAt], LIMITS.createdAt);
  if (!Number.isFinite(Date.parse(createdAt))) throw inboxInvalidError();
  const readAt = value[INBOX_ITEM.readAt];
  if (readAt !== undefined && readAt !== null) requireText(readAt, LIMITS.readAt);
  const taskId = value[INBOX_ITEM.taskId];
  if (taskId !== undefined && taskId !== null && (typeof taskId !== "string" || !ID_PATTERN.test(taskId))) {
    throw inboxInvalidError();
  }
  return Object.freeze({
    id,
    kind: requireText(value[INBOX_ITEM.kind], LIMITS.kind),
    title: requireText(value[INBOX_ITEM.title], LIMITS.title),
    body: optionalText(value[INBOX_ITEM.body], LIMITS.body),
    link: safeLink(optionalText(value[INBOX_ITEM.link], LIMITS.link)),
    createdAt,
    read: readAt !== undefined && readAt !== null,
    taskId: typeof taskId === "string" ? taskId : null,
  });
}

/** Checks a list answer field by field; any violation fails the whole read. */
export function parseInboxData(answer: unknown, owner: Owner): InboxData {
  if (!isRecord(answer)) throw inboxInvalidError();
  const list = answer[INBOX_FIELDS.items];
  const unread = answer[INBOX_FIELDS.unread];
  if (!Array.isArray(list) || list.length > MAX_INBOX_ITEMS) throw inboxInvalidError();
  if (typeof unread !== "number" || !Number.isSafeInteger(unread) || unread < 0) throw inboxInvalidError();
  const seen = new Set<string>();
  const items = list.map((value) => {
    const item = parseItem(value, owner);
    if (seen.has(item.id)) throw inboxInvalidError();
    seen.add(item.id);
    return item;
  });
  return Object.freeze({ items: Object.freeze(items), unread });
}

function receiptMember(entry: Record<string, unknown>, names: readonly string[]): string | undefined {
  for (const name of names) {
    const value = entry[name];
    if (typeof value === "string") return value;
  }
  return undefined;
}

/** The receipts of a mark-read answer; incomplete entries are dropped. */
export function parseReadReceipts(answer: unknown): readonly ReadReceipt[] {
  const list = isRecord(answer) ? answer[INBOX_FIELDS.receipts] : undefined;
  if (!Array.isArray(list)) return Object.freeze([]);
  const receipts: ReadReceipt[] = [];
  for (const entry of list) {
    if (!isRecord(entry)) continue;
    const messageId = receiptMember(entry, READ_RECEIPT.messageId);
    const serverTime = receiptMember(entry, READ_RECEIPT.serverTime);
    const contentHash = receiptMember(entry, READ_RECEIPT.contentHash);
    if (!messageId || !serverTime || !contentHash) continue;
    const eventId = receiptMember(entry, READ_RECEIPT.eventId) ?? "";
    receipts.push(Object.freeze({ messageId, eventId, serverTime, contentHash }));
  }
  return Object.freeze(receipts);
}

/**
 * Whether a mark-read would act on this snapshot: only a list that the last read confirmed, and
 * only while no other request of the store runs. The screen enables its buttons by the same rule.
 */
export function canMarkRead(snapshot: InboxSnapshot): boolean {
  return snapshot.phase === "ready" && snapshot.data !== null && !snapshot.marking && snapshot.data.unread > 0;
}

function initialSnapshot(phase: InboxPhase): InboxSnapshot {
  return Object.freeze({ phase, data: null, error: null, marking: false, notice: null, lastReceipts: Object.freeze([]) });
}

function isBound(snapshot: SessionSnapshot, generation: number): boolean {
  return (
    snapshot.phase === "authenticated" &&
    snapshot.generation === generation &&
    snapshot.user !== null &&
    snapshot.school !== null &&
    snapshot.user.school_id === snapshot.school.id
  );
}

function failureRecord(error: unknown): ErrorRecord {
  return errorRecord(isRoleSessionError(error) ? error : invalidResponseError());
}

interface Running {
  controller: AbortController;
  promise: Promise<void>;
}

export function createInboxStore(session: InboxSession, generation: number): InboxStore {
  const creation = session.getSnapshot();
  const owner: Owner = { userId: creation.user?.id ?? "", schoolId: creation.user?.school_id ?? "" };
  const listeners = new Set<() => void>();
  let snapshot = initialSnapshot("idle");
  let started = false;
  let stopped = false;
  let running: Running | null = null;
  let endSessionWatch: (() => void) | null = null;

  const tell = () => {
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch {
        // One broken listener must not keep the others from the new state.
      }
    }
  };
  const publish = (next: Omit<InboxSnapshot, "lastReceipts"> & { lastReceipts?: readonly ReadReceipt[] }) => {
    snapshot = Object.freeze({ ...next, lastReceipts: next.lastReceipts ?? snapshot.lastReceipts });
    tell();
  };

  const matches = (): boolean => {
    if (!isBound(creation, generation)) return false;
    const current = session.getSnapshot();
    return (
      isBound(current, generation) &&
      current.user?.id === creation.user?.id &&
      current.user?.role === creation.user?.role &&
      current.user?.school_id === creation.user?.school_id
    );
  };

  const halt = (phase: InboxPhase) => {
    started = false;
    stopped = true;
    const abandoned = running;
    running = null;
    abandoned?.controller.abort();
    endSessionWatch?.();
    endSessionWatch = null;
    snapshot = initialSnapshot(phase);
  };
  const stopWith = (phase: InboxPhase) => {
    halt(phase);
    tell();
  };

  /** A result may change the snapshot only while its request is still the store's own. */
  const stillOwns = (controller: AbortController) =>
    started && matches() && running?.controller === controller && !controller.signal.aborted;

  const readList = async (signal: AbortSignal): Promise<InboxData> => {
    const path = `${INBOX_PATHS.list}?${INBOX_LIMIT_PARAM}=${INBOX_LIMIT}`;
    return parseInboxData(await session.request(path, { method: "GET", signal }), owner);
  };

  /** Starts the store's one request; `working` is published once the request is registered. */
  const run = (working: InboxSnapshot, work: (controller: AbortController) => Promise<void>): Promise<void> => {
    const controller = new AbortController();
    const entry: Running = { controller, promise: Promise.resolve() };
    running = entry;
    publish(working);
    entry.promise = Promise.resolve()
      .then(() => (stillOwns(controller) ? work(controller) : undefined))
      .catch((error: unknown) => {
        if (stillOwns(controller)) {
          publish({ ...snapshot, phase: "error", error: failureRecord(error), marking: false, notice: null });
        }
      })
      .finally(() => {
        if (running === entry) running = null;
      });
    return entry.promise;
  };

  const refresh = (): Promise<void> => {
    if (!started || !matches()) return Promise.resolve();
    if (running) return running.promise;
    return run({ ...snapshot, phase: "loading", error: null }, async (controller) => {
      const data = await readList(controller.signal);
      if (stillOwns(controller)) publish({ ...snapshot, phase: "ready", data, error: null, marking: false, notice: null });
    });
  };

  const mark = (ids: readonly string[]): Promise<void> => {
    const data = snapshot.data;
    if (running) return running.promise;
    if (!started || !matches() || !canMarkRead(snapshot) || data === null) return Promise.resolve();
    const all = ids.length === 0;
    const unreadIds = new Set(data.items.filter((item) => !item.read).map((item) => item.id));
    if (!ids.every((id) => unreadIds.has(id))) return Promise.resolve();
    const requested = [...ids];
    return run({ ...snapshot, marking: true, error: null, notice: null }, async (controller) => {
      if (!requested.every((id) => typeof id === "string" && ID_PATTERN.test(id))) throw inboxInvalidError();
      const body = all ? {} : { [INBOX_FIELDS.ids]: requested };
      const answer = await session.request(INBOX_PATHS.markRead, { method: "POST", body, signal: controller.signal });
      if (!stillOwns(controller)) return;
      const receipts = parseReadReceipts(answer);
      const fresh = await readList(controller.signal);
      if (!stillOwns(controller)) return;
      const confirmed = all
        ? fresh.unread === 0
        : requested.every((id) => fresh.items.some((item) => item.id === id && item.read));
      publish({
        phase: "ready",
        data: fresh,
        error: null,
        marking: false,
        notice: confirmed ? (all ? "read-all" : "read-selected") : null,
        lastReceipts: receipts,
      });
    });
  };

  return {
    getSnapshot() {
      if (!stopped && !matches()) {
        // Reading must not notify synchronously (a renderer may be the reader), so the
        // listeners hear of the reset just after.
        halt("stale");
        queueMicrotask(tell);
      }
      return snapshot;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    start() {
      if (!matches()) {
        stopWith("refused");
        return Promise.resolve();
      }
      if (!started) {
        started = true;
        stopped = false;
        endSessionWatch ??= session.subscribe(() => {
          if (started && !matches()) stopWith("stale");
        });
      }
      return refresh();
    },
    refresh,
    markRead: (ids) => mark(Array.isArray(ids) ? ids : []),
    markAllRead: () => mark([]),
    stop: () => stopWith("stopped"),
  };
}
