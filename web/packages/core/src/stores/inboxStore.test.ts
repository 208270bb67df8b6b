import { describe, expect, test } from "vitest";
import type { SessionSnapshot } from "../auth/session-core";
import type { RequestDescription } from "../http/types";
import {
  canMarkRead,
  createInboxStore,
  MAX_INBOX_ITEMS,
  parseInboxData,
  parseReadReceipts,
  type InboxSession,
} from "./inboxStore";

const OWNER = { userId: "u-admin", schoolId: "sch-1" };

function note(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "n1",
    kind: "homework.approval",
    title: "待审核",
    created_at: "2026-12-30T08:00:00+08:00",
    read_at: null,
    user_id: OWNER.userId,
    school_id: OWNER.schoolId,
    ...fields,
  };
}

const list = (items: unknown[], unread: unknown = items.length) => ({ items, unread });

describe("reading one notification", () => {
  test.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["absent body, link and task become empty", {}, { body: "", link: "", taskId: null, read: false }],
    ["null link and task count as absent", { link: null, task_id: null, body: null }, { body: "", link: "", taskId: null }],
    ["a present read_at marks it read", { read_at: "2026-12-30T09:00:00Z" }, { read: true }],
    ["a service path is kept", { link: "/operations/org?tab=classes&x=1#top" }, { link: "/operations/org?tab=classes&x=1#top" }],
    ["a link with // anywhere becomes empty", { link: "/operations//org" }, { link: "" }],
    ["a protocol-relative link becomes empty", { link: "//evil.example/" }, { link: "" }],
    ["a link not starting with / becomes empty", { link: "https://evil.example/" }, { link: "" }],
    ["a link with other characters becomes empty", { link: "/a b" }, { link: "" }],
    ["a link of 501 characters after / becomes empty", { link: `/${"a".repeat(501)}` }, { link: "" }],
    ["a title with a tab is accepted", { title: "a\tb" }, { title: "a\tb" }],
    ["a title of 500 characters is accepted", { title: "题".repeat(500) }, { title: "题".repeat(500) }],
    ["a task id of the identifier shape is kept", { task_id: "task-7_math" }, { taskId: "task-7_math" }],
    ["markup stays text", { title: "<img src=x onerror=alert(1)>" }, { title: "<img src=x onerror=alert(1)>" }],
  ])("%s", (_label, fields, expected) => {
    const data = parseInboxData(list([note(fields)]), OWNER);
    expect(data.items[0]).toMatchObject(expected);
    expect(Object.isFrozen(data.items[0])).toBe(true);
  });

  test.each<[string, Record<string, unknown>]>([
    ["a title with U+0007", { title: "a\u0007b" }],
    ["a body with U+007F", { body: "a\u007fb" }],
    ["a title of 501 characters", { title: "a".repeat(501) }],
    ["a body of 5,001 characters", { body: "a".repeat(5001) }],
    ["a kind of 65 characters", { kind: "k".repeat(65) }],
    ["a link of 601 characters", { link: `/${"a".repeat(600)}` }],
    ["an id with a space", { id: "n 1" }],
    ["an id of 129 characters", { id: "n".repeat(129) }],
    ["a number id", { id: 7 }],
    ["a created_at that does not parse", { created_at: "yesterday-ish" }],
    ["a created_at of 65 characters", { created_at: `2026-12-30T08:00:00Z${" ".repeat(45)}` }],
    ["a missing created_at", { created_at: undefined }],
    ["a read_at that is not text", { read_at: true }],
    ["a task id of another shape", { task_id: "../task" }],
    ["an item of another user", { user_id: "u-other" }],
    ["an item of another school", { school_id: "sch-other" }],
    ["an item without owner", { user_id: undefined }],
    ["a nested title", { title: { text: "x" } }],
    ["a title list", { title: ["x"] }],
  ])("%s fails the whole read", (_label, fields) => {
    expect(() => parseInboxData(list([note({ id: "ok" }), note(fields)]), OWNER)).toThrow(
      expect.objectContaining({ kind: "protocol", code: "INBOX_INVALID_RESPONSE" }),
    );
  });

  test.each<[string, unknown]>([
    ["no record", null],
    ["a list as the answer", []],
    ["items not a list", { items: {}, unread: 0 }],
    ["more than 200 items", list(Array.from({ length: MAX_INBOX_ITEMS + 1 }, (_, i) => note({ id: `n${i}` })))],
    ["repeated ids", list([note({ id: "n1" }), note({ id: "n1" })])],
    ["a negative unread count", list([], -1)],
    ["a fractional unread count", list([], 1.5)],
    ["an unread count as text", list([], "3")],
    ["an unread count beyond safe integers", list([], 2 ** 53)],
  ])("%s is refused", (_label, answer) => {
    expect(() => parseInboxData(answer, OWNER)).toThrow(expect.objectContaining({ code: "INBOX_INVALID_RESPONSE" }));
  });

  test("200 items with unique ids are read", () => {
    const items = Array.from({ length: MAX_INBOX_ITEMS }, (_, i) => note({ id: `n${i}` }));
    expect(parseInboxData(list(items, 200), OWNER).items).toHaveLength(200);
  });
});

test("read receipts take snake-case names first, then camel-case, and drop incomplete entries", () => {
  const receipts = parseReadReceipts({
    receipts: [
      { message_id: "n1", event_id: "e1", server_time: "t1", content_hash: "h1", messageId: "ignored" },
      { messageId: "n2", serverTime: "t2", contentHash: "h2" },
      { message_id: "n3", server_time: "t3" },
      { message_id: "", server_time: "t4", content_hash: "h4" },
      "n5",
    ],
  });
  expect(receipts).toEqual([
    { messageId: "n1", eventId: "e1", serverTime: "t1", contentHash: "h1" },
    { messageId: "n2", eventId: "", serverTime: "t2", contentHash: "h2" },
  ]);
  expect(parseReadReceipts({ updated: 2 })).toEqual([]);
  expect(parseReadReceipts(null)).toEqual([]);
});

// --- The store against a scripted session ----------------------------------------------------

interface PendingRequest {
  path: string;
  description: RequestDescription;
  resolve(answer: unknown): void;
  reject(error: unknown): void;
}

function signedIn(generation: number, user = { id: OWNER.userId, school_id: OWNER.schoolId }): SessionSnapshot {
  return Object.freeze({
    phase: "authenticated",
    generation,
    user: Object.freeze({ id: user.id, name: "林校长", role: "admin", school_id: user.school_id }),
    school: Object.freeze({ id: user.school_id, name: "青溪" }),
    error: null,
  });
}

function scriptedSession(initial: SessionSnapshot) {
  let snapshot = initial;
  const listeners = new Set<() => void>();
  const pending: PendingRequest[] = [];
  const session: InboxSession = {
    getSnapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    request: (path, description = {}) =>
      new Promise((resolve, reject) => pending.push({ path, description, resolve, reject })),
  };
  return {
    session,
    pending,
    publish(next: SessionSnapshot) {
      snapshot = next;
      for (const listener of [...listeners]) listener();
    },
    /** Answers the oldest open request once it has been sent. */
    async answer(answer: unknown): Promise<PendingRequest> {
      await settle();
      const request = pending.shift();
      if (!request) throw new Error("no request is waiting");
      request.resolve(answer);
      await settle();
      return request;
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const unreadThree = () => list([note({ id: "a" }), note({ id: "b" }), note({ id: "c" }), note({ id: "d", read_at: "x" })], 3);

async function readyStore(first: unknown = unreadThree()) {
  const script = scriptedSession(signedIn(4));
  const store = createInboxStore(script.session, 4);
  const started = store.start();
  expect(store.getSnapshot().phase).toBe("loading");
  await script.answer(first);
  await started;
  return { script, store };
}

describe("inbox store", () => {
  test("start reads the list with a limit and an abort signal and becomes ready", async () => {
    const script = scriptedSession(signedIn(4));
    const store = createInboxStore(script.session, 4);
    void store.start();
    const request = await script.answer(unreadThree());
    expect(request.path).toBe("/api/notifications?limit=200");
    expect(request.description.method).toBe("GET");
    expect(request.description.signal).toBeInstanceOf(AbortSignal);
    expect(store.getSnapshot()).toMatchObject({ phase: "ready", error: null, data: { unread: 3 } });
  });

  test("a second refresh while one runs shares its request", async () => {
    const { script, store } = await readyStore();
    const first = store.refresh();
    expect(store.refresh()).toBe(first);
    expect(store.markAllRead()).toBe(first);
    await settle();
    expect(script.pending).toHaveLength(1);
  });

  test("marking an already read item sends nothing", async () => {
    const { script, store } = await readyStore();
    await store.markRead(["d"]);
    await store.markRead(["not-there"]);
    await settle();
    expect(script.pending).toHaveLength(0);
    expect(store.getSnapshot().marking).toBe(false);
  });

  test("mark all with 3 unread and a follow-up of 0 unread confirms all", async () => {
    const { script, store } = await readyStore();
    const marking = store.markAllRead();
    expect(store.getSnapshot().marking).toBe(true);
    const write = await script.answer({ receipts: [{ message_id: "a", server_time: "t", content_hash: "h" }] });
    expect(write).toMatchObject({ path: "/api/notifications/read", description: { method: "POST", body: {} } });
    const reread = await script.answer(list([note({ id: "a", read_at: "t" })], 0));
    expect(reread.path).toBe("/api/notifications?limit=200");
    await marking;
    expect(store.getSnapshot()).toMatchObject({
      phase: "ready",
      marking: false,
      notice: "read-all",
      data: { unread: 0 },
      lastReceipts: [{ messageId: "a", eventId: "", serverTime: "t", contentHash: "h" }],
    });
  });

  test.each<[string, unknown, string | null]>([
    ["the follow-up shows it read", list([note({ id: "a", read_at: "t" }), note({ id: "b" })], 1), "read-selected"],
    ["the follow-up still shows it unread", list([note({ id: "a" }), note({ id: "b" })], 2), null],
    ["the item is gone from the follow-up", list([note({ id: "b" })], 1), null],
  ])("mark one: %s", async (_label, followUp, notice) => {
    const { script, store } = await readyStore();
    const marking = store.markRead(["a"]);
    const write = await script.answer({});
    expect(write.description.body).toEqual({ ids: ["a"] });
    await script.answer(followUp);
    await marking;
    expect(store.getSnapshot()).toMatchObject({ phase: "ready", notice, lastReceipts: [] });
  });

  test.each<[string, (script: ReturnType<typeof scriptedSession>, store: ReturnType<typeof createInboxStore>) => void]>([
    ["the store is stopped", (_script, store) => store.stop()],
    [
      "the session moves to another user",
      (script) => {
        script.publish({ ...signedIn(5), phase: "anonymous", user: null, school: null });
        script.publish(signedIn(6, { id: "u-admin2", school_id: "sch-2" }));
      },
    ],
  ])("a mark-read whose write ends after %s reads nothing more and shows nothing", async (_label, leave) => {
    const { script, store } = await readyStore();
    const marking = store.markRead(["a"]);
    await settle();
    const write = script.pending.shift();
    leave(script, store);
    const left = store.getSnapshot();
    write?.resolve({});
    await marking;
    await settle();
    expect(script.pending).toHaveLength(0);
    expect(store.getSnapshot()).toBe(left);
  });

  test.each<[string, (script: ReturnType<typeof scriptedSession>, store: ReturnType<typeof createInboxStore>) => void]>([
    ["the store is stopped", (_script, store) => store.stop()],
    ["the session moves to another user", (script) => script.publish(signedIn(6, { id: "u-admin2", school_id: "sch-2" }))],
  ])("a mark-read whose follow-up read ends after %s shows nothing", async (_label, leave) => {
    const { script, store } = await readyStore();
    const marking = store.markRead(["a"]);
    await script.answer({});
    await settle();
    const reread = script.pending.shift();
    leave(script, store);
    const left = store.getSnapshot();
    reread?.resolve(list([note({ id: "a", read_at: "t" })], 0));
    await marking;
    await settle();
    expect(store.getSnapshot()).toBe(left);
  });

  test.each<[string, unknown]>([
    ["fails", undefined],
    ["is still running", null],
  ])("while a refresh of a kept list %s nothing can be marked, and nothing is sent", async (_label, failure) => {
    const { script, store } = await readyStore();
    const refreshing = store.refresh();
    await settle();
    if (failure === undefined) {
      script.pending.shift()?.reject(new Error("proxy answered 502"));
      await refreshing;
      expect(store.getSnapshot()).toMatchObject({ phase: "error", data: { unread: 3 } });
    }
    expect(canMarkRead(store.getSnapshot())).toBe(false);
    const before = script.pending.length;
    void store.markRead(["a"]);
    void store.markAllRead();
    await settle();
    expect(script.pending).toHaveLength(before);
  });

  test("a confirmed list with unread items can be marked; one without cannot", async () => {
    const { store } = await readyStore();
    expect(canMarkRead(store.getSnapshot())).toBe(true);
    const { store: allRead } = await readyStore(list([note({ id: "a", read_at: "t" })], 0));
    expect(canMarkRead(allRead.getSnapshot())).toBe(false);
  });

  test("a malformed answer is an error phase with the inbox's code", async () => {
    const { script, store } = await readyStore();
    void store.refresh();
    await script.answer(list([note({ title: "bell\u0007" })]));
    expect(store.getSnapshot()).toMatchObject({ phase: "error", error: { kind: "protocol", code: "INBOX_INVALID_RESPONSE" } });
    // The list read before stays; only the new read failed.
    expect(store.getSnapshot().data?.items).toHaveLength(4);
  });

  test("after a sign-out and a sign-in as another user the old store's late reply is not shown", async () => {
    const script = scriptedSession(signedIn(4));
    const store = createInboxStore(script.session, 4);
    const seen: string[] = [];
    store.subscribe(() => seen.push(store.getSnapshot().phase));
    void store.start();
    await settle();
    const late = script.pending.shift();
    script.publish({ ...signedIn(5), phase: "anonymous", user: null, school: null });
    script.publish(signedIn(6, { id: "u-admin2", school_id: "sch-2" }));
    expect(late?.description.signal?.aborted).toBe(true);
    late?.resolve(unreadThree());
    await settle();
    expect(store.getSnapshot()).toMatchObject({ phase: "stale", data: null });
    expect(seen).toEqual(["loading", "stale"]);
    await store.refresh();
    expect(script.pending).toHaveLength(0);
  });

  test("a store of another generation refuses to start and sends nothing", async () => {
    const script = scriptedSession(signedIn(4));
    const store = createInboxStore(script.session, 3);
    await store.start();
    expect(store.getSnapshot().phase).toBe("refused");
    expect(script.pending).toHaveLength(0);
  });

  test("a store created before the sign-in never matches", async () => {
    const script = scriptedSession({ ...signedIn(4), phase: "restoring", user: null, school: null });
    const store = createInboxStore(script.session, 4);
    script.publish(signedIn(4));
    await store.start();
    expect(store.getSnapshot().phase).toBe("refused");
  });

  test("stop aborts the running request and returns to an empty snapshot", async () => {
    const { script, store } = await readyStore();
    void store.refresh();
    await settle();
    const running = script.pending.shift();
    store.stop();
    expect(running?.description.signal?.aborted).toBe(true);
    expect(store.getSnapshot()).toMatchObject({ phase: "stopped", data: null, marking: false, notice: null });
    running?.resolve(unreadThree());
    await settle();
    expect(store.getSnapshot().phase).toBe("stopped");
  });

  test("a revalidation that keeps the same user and generation keeps the store", async () => {
    const { script, store } = await readyStore();
    script.publish(signedIn(4));
    expect(store.getSnapshot().phase).toBe("ready");
  });

  test("a listener that throws does not keep the others from the change", async () => {
    const script = scriptedSession(signedIn(4));
    const store = createInboxStore(script.session, 4);
    let told = 0;
    store.subscribe(() => {
      throw new Error("broken listener");
    });
    store.subscribe(() => {
      told += 1;
    });
    void store.start();
    expect(told).toBe(1);
  });
});
