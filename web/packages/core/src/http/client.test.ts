import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { supersededError } from "../errors";
import { createHttpClient } from "./client";
import { createFakeFetch, failure, ok, PAGE_ORIGIN, refusal, settle, stalledStream, streamOf, type ScriptedAnswer } from "./fake-fetch.test-support";
import { clockOffset, resetClockOffset } from "./timeSync";

function makeClient(routes: Record<string, ScriptedAnswer> = {}) {
  const service = createFakeFetch(routes);
  let current = 1;
  const inFlight = new Set<AbortController>();
  const send = createHttpClient({
    appId: "school",
    fetch: service.fetch,
    inFlight,
    checkGeneration: (generation) => {
      if (generation !== current) throw supersededError();
    },
  });
  const supersede = () => {
    current += 1;
    for (const controller of inFlight) controller.abort();
    inFlight.clear();
  };
  return { service, send, inFlight, supersede };
}

beforeEach(() => {
  vi.stubGlobal("location", { origin: PAGE_ORIGIN });
  resetClockOffset();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("envelope unwrapping", () => {
  test.each<[string, ScriptedAnswer, unknown]>([
    ["payload of a success", ok({ a: 1 }), { a: 1 }],
    ["null payload", ok(null), null],
    ["false payload", ok(false), false],
  ])("resolves with the %s", async (_label, answer, expected) => {
    const { send } = makeClient({ "/api/x": answer });
    await expect(send({ path: "/api/x" })).resolves.toEqual(expected);
  });

  test.each<[string, ScriptedAnswer, Record<string, unknown>]>([
    ["ok true without payload", { body: { ok: true } }, { code: "INVALID_RESPONSE", kind: "protocol" }],
    ["payload inherited, not own", { raw: '{"ok":true,"__proto__":{"data":1}}' }, { code: "INVALID_RESPONSE" }],
    ["ok as text", { body: { ok: "true", data: 1 } }, { code: "INVALID_RESPONSE" }],
    ["body is an array", { body: [true] }, { code: "INVALID_RESPONSE" }],
    ["body is not JSON", { raw: "<html>" }, { code: "INVALID_RESPONSE" }],
    ["body is empty", { raw: "" }, { code: "INVALID_RESPONSE" }],
    ["body is not UTF-8", { raw: new Uint8Array([0x7b, 0xff, 0x7d]) }, { code: "INVALID_RESPONSE" }],
    ["success status with ok false", refusal(200, "RATE_LIMITED"), { code: "RATE_LIMITED", kind: "rate-limit", status: 200 }],
    ["401 without code", refusal(401), { code: "HTTP_401", kind: "authentication", status: 401 }],
    ["403 with the role code", refusal(403, "ROLE_MISMATCH"), { code: "ROLE_MISMATCH", kind: "role", status: 403 }],
    ["502 whose body is not JSON", { status: 502, raw: "bad gateway" }, { code: "HTTP_502", kind: "server", status: 502 }],
    ["409 with a lower-case code", refusal(409, "conflict"), { code: "HTTP_409", kind: "validation" }],
    ["redirected answer", ok(1, { redirected: true }), { code: "INVALID_RESPONSE" }],
    ["answer from another origin", ok(1, { url: "https://elsewhere.test/api/x" }), { code: "INVALID_RESPONSE" }],
    ["unfollowed redirect status", { status: 302, headers: { Location: "/api/y" } }, { code: "INVALID_RESPONSE" }],
    ["failed connection", { fail: true }, { code: "NETWORK_ERROR", kind: "network", message: "连接失败，请检查网络后重试" }],
  ])("%s", async (_label, answer, expected) => {
    const { send } = makeClient({ "/api/x": answer });
    expect(await failure(send({ path: "/api/x" }))).toMatchObject(expected);
  });
});

describe("request building", () => {
  test("sends the fixed headers, the bearer token and a JSON body", async () => {
    const { send, service } = makeClient({ "POST /api/x": ok(1) });
    await send({ path: "/api/x", description: { method: "post", body: { a: 1 } }, token: "tok.en-1", generation: 1 });
    const request = service.last();
    expect(request.url).toBe(`${PAGE_ORIGIN}/api/x`);
    expect(request.method).toBe("POST");
    expect(request.headers.get("Accept")).toBe("application/json");
    expect(request.headers.get("X-Quillbrook-App-Id")).toBe("school");
    expect(request.headers.get("X-Client-Version")).toBe("2.1.1");
    expect(request.headers.get("Authorization")).toBe("Bearer tok.en-1");
    expect(request.headers.get("Content-Type")).toBe("application/json");
    expect(request.body).toBe('{"a":1}');
    expect(request.init).toMatchObject({ redirect: "manual", credentials: "omit", cache: "no-store" });
  });

  test("a request without a token or body sends neither header", async () => {
    const { send, service } = makeClient({ "/api/x": ok(1) });
    await send({ path: "/api/x" });
    expect(service.last().headers.has("Authorization")).toBe(false);
    expect(service.last().headers.has("Content-Type")).toBe(false);
  });

  const form = () => {
    const data = new FormData();
    data.append("file", new Blob(["x"]), "a.png");
    data.append("note", "n");
    return data;
  };
  test.each<[string, () => object, Record<string, unknown> | null]>([
    ["upload time limit of 15,000", () => ({ method: "POST", multipart: form(), uploadTimeoutMs: 15_000 }), null],
    ["upload time limit of 1", () => ({ method: "PUT", multipart: form(), uploadTimeoutMs: 1 }), null],
    ["upload time limit of 15,001", () => ({ method: "POST", multipart: form(), uploadTimeoutMs: 15_001 }), { code: "INVALID_UPLOAD_TIMEOUT" }],
    ["upload time limit of 0", () => ({ method: "POST", multipart: form(), uploadTimeoutMs: 0 }), { code: "INVALID_UPLOAD_TIMEOUT" }],
    ["fractional upload time limit", () => ({ method: "POST", multipart: form(), uploadTimeoutMs: 1.5 }), { code: "INVALID_UPLOAD_TIMEOUT" }],
    ["multipart with a JSON body", () => ({ method: "POST", multipart: form(), body: {} }), { kind: "validation", code: "MULTIPART_INVALID" }],
    ["multipart with DELETE", () => ({ method: "DELETE", multipart: form() }), { kind: "validation", code: "MULTIPART_INVALID" }],
    ["multipart that is not form data", () => ({ method: "POST", multipart: { a: 1 } }), { code: "MULTIPART_INVALID" }],
    ["upload time limit without multipart", () => ({ method: "POST", uploadTimeoutMs: 100 }), { kind: "validation" }],
    ["form data as the JSON body", () => ({ method: "POST", body: form() }), { code: "MULTIPART_REQUIRED", message: "请通过文件上传入口提交表单" }],
    ["body the JSON writer refuses", () => ({ method: "POST", body: { n: 1n } }), { kind: "validation" }],
  ])("%s", async (_label, description, expected) => {
    const { send, service } = makeClient({ "/api/up": ok("done") });
    const result = send({ path: "/api/up", description: description() as never });
    if (expected === null) {
      await expect(result).resolves.toBe("done");
      const sent = service.last().body as FormData;
      expect(sent).toBeInstanceOf(FormData);
      expect([...sent.keys()]).toEqual(["file", "note"]);
      expect(service.last().headers.has("Content-Type")).toBe(false);
    } else {
      expect(await failure(result)).toMatchObject(expected);
      expect(service.requests).toHaveLength(0);
    }
  });

  test.each<[string, string, string | null, string, boolean]>([
    ["valid guest device", "/api/guest/hello", null, "a".repeat(22), true],
    ["guest device with a token", "/api/guest/hello", "tok", "a".repeat(22), false],
    ["guest device too short", "/api/guest/hello", null, "a".repeat(21), false],
    ["guest device with a dot", "/api/guest/hello", null, `${"a".repeat(22)}.`, false],
    ["guest device outside the guest prefix", "/api/org/x", null, "a".repeat(22), false],
  ])("%s", async (_label, path, token, device, accepted) => {
    const { send, service } = makeClient({ [new URL(path, PAGE_ORIGIN).pathname]: ok(1) });
    const result = send({ path, description: { guestDevice: device }, token });
    if (accepted) {
      await expect(result).resolves.toBe(1);
      expect(service.last().headers.get("X-Quillbrook-Guest-Device")).toBe(device);
    } else {
      expect(await failure(result)).toMatchObject({ code: "GUEST_DEVICE_INVALID" });
      expect(service.requests).toHaveLength(0);
    }
  });

  test("the rewrite hook runs first and may change the path and the body, nothing else", async () => {
    const service = createFakeFetch({ "POST /api/auth/sms/login": ok("sms") });
    const seen: unknown[] = [];
    const send = createHttpClient({
      appId: "school",
      fetch: service.fetch,
      inFlight: new Set(),
      checkGeneration: () => undefined,
      rewrite: (path, description, fetchFunction) => {
        seen.push(fetchFunction === service.fetch);
        return { path: path.replace("/api/auth/login", "/api/auth/sms/login"), description: { ...description, body: { phone: "1" } } };
      },
    });
    await expect(send({ path: "/api/auth/login", description: { method: "POST", body: { account: "a", password: "p" } } })).resolves.toBe("sms");
    expect(seen).toEqual([true]);
    expect(service.last().body).toBe('{"phone":"1"}');
    expect(service.last().method).toBe("POST");
  });

  test("a refused path sends nothing", async () => {
    const { send, service } = makeClient();
    expect(await failure(send({ path: "/api/../x" }))).toMatchObject({ code: "URL_NOT_ALLOWED" });
    expect(service.requests).toHaveLength(0);
  });
});

describe("aborts, generations and time limits", () => {
  test("a caller's signal aborted before the start is superseded and sends nothing", async () => {
    const { send, service } = makeClient({ "/api/x": ok(1) });
    const controller = new AbortController();
    controller.abort();
    expect(await failure(send({ path: "/api/x", description: { signal: controller.signal } }))).toMatchObject({ code: "SESSION_SUPERSEDED" });
    expect(service.requests).toHaveLength(0);
  });

  test("a caller's abort while waiting ends the request as superseded, not as a network failure", async () => {
    const { send } = makeClient({ "/api/x": { hang: true } });
    const controller = new AbortController();
    const pending = failure(send({ path: "/api/x", description: { signal: controller.signal } }));
    await settle();
    controller.abort();
    expect(await pending).toMatchObject({ kind: "cancelled", code: "SESSION_SUPERSEDED" });
  });

  test("a generation change while the answer is awaited gives SESSION_SUPERSEDED", async () => {
    const { send, supersede, inFlight } = makeClient({ "/api/x": { hang: true } });
    const pending = failure(send({ path: "/api/x", token: "t", generation: 1 }));
    await settle();
    expect(inFlight.size).toBe(1);
    supersede();
    expect(await pending).toMatchObject({ code: "SESSION_SUPERSEDED" });
    expect(inFlight.size).toBe(0);
  });

  test("an answer that arrives after its generation ended is dropped", async () => {
    let release: (value: unknown) => void = () => undefined;
    const gate = new Promise((resolve) => {
      release = resolve;
    });
    const { send, supersede } = makeClient({ "/api/x": { ...ok(1), gate } });
    const pending = failure(send({ path: "/api/x", token: "t", generation: 1 }));
    await settle();
    supersede();
    release(undefined);
    expect(await pending).toMatchObject({ code: "SESSION_SUPERSEDED" });
  });

  test("a slow answer times out after 15,000 ms with the timeout error", async () => {
    vi.useFakeTimers();
    const { send, inFlight } = makeClient({ "/api/x": { hang: true } });
    const pending = failure(send({ path: "/api/x", token: "t", generation: 1 }));
    await vi.advanceTimersByTimeAsync(14_999);
    expect(inFlight.size).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toMatchObject({ kind: "network", code: "REQUEST_TIMEOUT", message: "连接超时，请稍后重试" });
    expect(inFlight.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  test("an upload time limit shortens the limit", async () => {
    vi.useFakeTimers();
    const { send } = makeClient({ "/api/up": { hang: true } });
    const data = new FormData();
    data.append("a", "b");
    const pending = failure(send({ path: "/api/up", description: { method: "POST", multipart: data, uploadTimeoutMs: 50 } }));
    await vi.advanceTimersByTimeAsync(50);
    expect(await pending).toMatchObject({ code: "REQUEST_TIMEOUT" });
  });

  test("a body that stalls mid-way times out and its reader is cancelled", async () => {
    vi.useFakeTimers();
    const { body, cancelled } = stalledStream('{"ok":true,');
    const { send } = makeClient({ "/api/x": { raw: body } });
    const pending = failure(send({ path: "/api/x" }));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(await pending).toMatchObject({ code: "REQUEST_TIMEOUT" });
    expect(cancelled()).toBe(true);
  });
});

describe("server clock", () => {
  test("an answer that took 400 ms shifts the offset by half the round trip", async () => {
    vi.useFakeTimers({ now: Date.parse("2026-01-01T00:00:00Z") });
    const serverTime = new Date(Date.parse("2026-01-01T01:00:00Z")).toUTCString();
    const { send } = makeClient({
      "/api/x": (() => {
        const answer = ok(1, { headers: { "X-Server-Now": serverTime } });
        return async () => {
          await new Promise((resolve) => setTimeout(resolve, 400));
          return answer;
        };
      })() as never,
    });
    const pending = send({ path: "/api/x" });
    await vi.advanceTimersByTimeAsync(400);
    await pending;
    // Server said 01:00:00 when the local clock read 00:00:00.400; plus half of 400 ms.
    expect(clockOffset()).toBe(3_600_000 - 400 + 200);
  });

  test("a header that does not parse leaves the offset unchanged", async () => {
    const { send } = makeClient({ "/api/x": ok(1, { headers: { "X-Server-Now": "soon" } }) });
    await send({ path: "/api/x" });
    expect(clockOffset()).toBe(0);
  });
});

describe("images", () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
  const big = 20 * 1024 * 1024;
  test.each<[string, ScriptedAnswer, Record<string, unknown> | { type: string; size: number }]>([
    ["PNG with its length", { raw: png, headers: { "Content-Type": "image/png", "Content-Length": "4" } }, { type: "image/png", size: 4 }],
    ["media type with parameters", { raw: png, headers: { "Content-Type": " Image/WEBP ; q=1" } }, { type: "image/webp", size: 4 }],
    ["gif", { raw: png, headers: { "Content-Type": "image/gif" } }, { code: "INVALID_RESPONSE" }],
    ["no body", { raw: null, headers: { "Content-Type": "image/png" } }, { code: "INVALID_RESPONSE" }],
    ["empty body", { raw: new Uint8Array(), headers: { "Content-Type": "image/png" } }, { code: "INVALID_RESPONSE" }],
    ["length mismatch", { raw: png, headers: { "Content-Type": "image/png", "Content-Length": "5" } }, { code: "INVALID_RESPONSE" }],
    ["length that is not digits", { raw: png, headers: { "Content-Type": "image/png", "Content-Length": "4.0" } }, { code: "INVALID_RESPONSE" }],
    ["declared length above 20 MiB", { raw: png, headers: { "Content-Type": "image/png", "Content-Length": String(big + 1) } }, { code: "INVALID_RESPONSE" }],
    ["404 with a JSON error body", refusal(404, "NOT_FOUND"), { code: "NOT_FOUND", status: 404 }],
  ])("%s", async (_label, answer, expected) => {
    const { send, service } = makeClient({ "/uploads/a.png": answer });
    const result = send({ path: "/uploads/a.png", token: "t", generation: 1, kind: "image" });
    if ("type" in expected) {
      const blob = await result;
      expect({ type: blob.type, size: blob.size }).toEqual(expected);
      expect(service.last().headers.get("Accept")).toBe("image/jpeg, image/png, image/webp");
    } else {
      expect(await failure(result)).toMatchObject(expected);
    }
  });

  test("an image without a length stops with IMAGE_TOO_LARGE as soon as 20 MiB are passed", async () => {
    let served = 0;
    let cancelled = false;
    const piece = new Uint8Array(1024 * 1024);
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        served += 1;
        controller.enqueue(served === 21 ? new Uint8Array(1) : piece);
        if (served > 30) controller.close();
      },
      cancel() {
        cancelled = true;
      },
    });
    const { send } = makeClient({ "/uploads/a.png": { raw: body, headers: { "Content-Type": "image/png" } } });
    expect(await failure(send({ path: "/uploads/a.png", kind: "image" }))).toMatchObject({
      kind: "protocol",
      code: "IMAGE_TOO_LARGE",
    });
    expect(served).toBeLessThanOrEqual(22);
    expect(cancelled).toBe(true);
  });
});

describe("streams", () => {
  test("a stream answer is forwarded piece by piece and cleans up when it ends", async () => {
    const { send, inFlight } = makeClient({ "/api/events": { raw: streamOf("data: a\n\n", "data: b\n\n") } });
    const response = await send({ path: "/api/events", token: "t", generation: 1, kind: "sse" });
    expect(inFlight.size).toBe(1);
    expect(await response.text()).toBe("data: a\n\ndata: b\n\n");
    expect(inFlight.size).toBe(0);
  });

  test("a stream fails with SESSION_SUPERSEDED when the generation changes while it is read", async () => {
    const { body, cancelled } = stalledStream("data: a\n\n");
    const { send, supersede } = makeClient({ "/api/events": { raw: body } });
    const response = await send({ path: "/api/events", token: "t", generation: 1, kind: "sse" });
    const reader = (response.body as ReadableStream<Uint8Array>).getReader();
    await reader.read();
    const next = reader.read();
    supersede();
    await expect(next).rejects.toMatchObject({ code: "SESSION_SUPERSEDED" });
    expect(cancelled()).toBe(true);
  });

  test("a stream's failed status is mapped from its body", async () => {
    const { send } = makeClient({ "/api/events": refusal(429) });
    expect(await failure(send({ path: "/api/events", token: "t", generation: 1, kind: "sse" }))).toMatchObject({ kind: "rate-limit", code: "HTTP_429" });
  });

  test("the stream time limit keeps running while the caller reads", async () => {
    vi.useFakeTimers();
    const body = new ReadableStream<Uint8Array>({ start() {} });
    const { send } = makeClient({ "/api/events": { raw: body } });
    const response = await send({ path: "/api/events", token: "t", generation: 1, kind: "sse" });
    const next = (response.body as ReadableStream<Uint8Array>).getReader().read();
    next.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(90_000);
    await expect(next).rejects.toMatchObject({ code: "REQUEST_TIMEOUT" });
  });
});
