import { afterEach, describe, expect, test, vi } from "vitest";
import { supersededError } from "../errors";
import { createHttpClient } from "./client";
import { settle } from "./fake-fetch.test-support";
import { base64ToBytes, bytesToBase64 } from "./systemHttp";

const IDENTIFIER = "com.tovin.quillbrook.school";
const encoder = new TextEncoder();

/** Pieces as the bridge sends them: the bytes, then one end-flag byte. */
function piece(text: string, end = false): ArrayBuffer {
  const bytes = encoder.encode(text);
  const framed = new Uint8Array(bytes.byteLength + 1);
  framed.set(bytes);
  framed[bytes.byteLength] = end ? 1 : 0;
  return framed.buffer;
}

interface HostScript {
  identifier?: () => unknown;
  send?: (config: Record<string, unknown>) => unknown;
  pieces?: ArrayBuffer[];
  system?: (request: Record<string, unknown>) => unknown;
  prepare?: () => unknown;
}

function stubHost(script: HostScript) {
  const calls: Array<[string, unknown]> = [];
  let config: Record<string, unknown> = {};
  const pieces = [...(script.pieces ?? [])];
  vi.stubGlobal("__QB_HOST__", {
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      calls.push([cmd, args]);
      switch (cmd) {
        case "plugin:app|identifier":
          return script.identifier ? script.identifier() : IDENTIFIER;
        case "plugin:http|fetch":
          config = args?.clientConfig as Record<string, unknown>;
          return 11;
        case "plugin:http|fetch_send":
          return script.send
            ? script.send(config)
            : { status: 200, statusText: "OK", url: config.url, headers: [["content-type", "application/json"]], rid: 12 };
        case "plugin:http|fetch_read_body":
          return pieces.shift() ?? piece("", true);
        case "plugin:http|fetch_cancel":
        case "plugin:http|fetch_cancel_body":
        case "plugin:system-http|cancel":
          return null;
        case "plugin:system-http|prepare":
          return script.prepare ? script.prepare() : null;
        case "plugin:system-http|fetch":
          return script.system?.(args?.request as Record<string, unknown>);
        default:
          throw `${cmd} not found`;
      }
    },
  });
  return { calls, config: () => config, names: () => calls.map(([cmd]) => cmd) };
}

function client() {
  const inFlight = new Set<AbortController>();
  let current = 1;
  const send = createHttpClient({
    appId: "school",
    inFlight,
    fetch: () => Promise.reject(new Error("the page's fetch must not be used inside the host")),
    checkGeneration: (generation) => {
      if (generation !== current) throw supersededError();
    },
  });
  return {
    send,
    supersede() {
      current += 1;
      for (const controller of inFlight) controller.abort();
    },
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("inside the host", () => {
  test("confirms the identity, then sends through plugin:http with no redirects and reads the pieces", async () => {
    const host = stubHost({ pieces: [piece('{"ok":tr'), piece('ue,"data":[1]}'), piece("", true)] });
    const { send } = client();
    await expect(send({ path: "/api/org/x?y=1", description: { method: "POST", body: { a: "é" } }, token: "tok", generation: 1 })).resolves.toEqual([1]);
    expect(host.names()).toEqual([
      "plugin:app|identifier",
      "plugin:http|fetch",
      "plugin:http|fetch_send",
      "plugin:http|fetch_read_body",
      "plugin:http|fetch_read_body",
      "plugin:http|fetch_read_body",
    ]);
    const config = host.config();
    expect(config).toMatchObject({ method: "POST", url: "https://school.test/api/org/x?y=1", maxRedirections: 0 });
    expect(Object.keys(config).sort()).toEqual(["data", "headers", "maxRedirections", "method", "url"]);
    expect(new TextDecoder().decode(new Uint8Array(config.data as number[]))).toBe('{"a":"é"}');
    const headers = new Map(config.headers as Array<[string, string]>);
    expect(headers.get("authorization")).toBe("Bearer tok");
    expect(headers.get("x-quillbrook-app-id")).toBe("school");
  });

  test("a request without a body sends data null", async () => {
    const host = stubHost({ pieces: [piece('{"ok":true,"data":0}', false)] });
    await client().send({ path: "/api/x" });
    expect(host.config().data).toBeNull();
  });

  test.each<[string, HostScript, Record<string, unknown>]>([
    ["identifier of another edition", { identifier: () => "com.tovin.quillbrook.teacher" }, { code: "HOST_IDENTITY_MISMATCH" }],
    ["identifier query rejected", { identifier: () => Promise.reject("denied") }, { code: "HOST_QUERY_FAILED" }],
    ["send answer without a body id", { send: () => ({ status: 200, statusText: "", url: "https://school.test/api/x", headers: [] }) }, { code: "INVALID_RESPONSE" }],
    ["send answer with bad headers", { send: () => ({ status: 200, statusText: "", url: "https://school.test/api/x", headers: [["a"]], rid: 1 }) }, { code: "INVALID_RESPONSE" }],
    ["answer from another URL origin", { send: () => ({ status: 200, statusText: "", url: "https://evil.test/api/x", headers: [], rid: 1 }) }, { code: "INVALID_RESPONSE" }],
    ["body piece that is not bytes", { pieces: ["{}" as never] }, { code: "INVALID_RESPONSE" }],
    ["bridge refusing the request", { send: () => Promise.reject("url not allowed") }, { code: "NETWORK_ERROR" }],
  ])("%s", async (_label, script, expected) => {
    const host = stubHost(script);
    await expect(client().send({ path: "/api/x" })).rejects.toMatchObject(expected);
    if (expected.code === "HOST_IDENTITY_MISMATCH" || expected.code === "HOST_QUERY_FAILED") {
      expect(host.names()).toEqual(["plugin:app|identifier"]);
    }
  });

  test("a 204 answer has no body to read", async () => {
    const host = stubHost({ send: (c) => ({ status: 204, statusText: "", url: c.url, headers: [], rid: 3 }) });
    await expect(client().send({ path: "/api/x" })).rejects.toMatchObject({ code: "INVALID_RESPONSE" });
    expect(host.names()).not.toContain("plugin:http|fetch_read_body");
  });

  test("an abort before the answer sends fetch_cancel with the request id", async () => {
    let answer: (value: unknown) => void = () => undefined;
    const host = stubHost({ send: () => new Promise((resolve) => (answer = resolve)) });
    const { send, supersede } = client();
    const pending = send({ path: "/api/x", token: "t", generation: 1 }).catch((error: unknown) => error);
    await settle(20);
    supersede();
    expect(await pending).toMatchObject({ code: "SESSION_SUPERSEDED" });
    expect(host.calls).toContainEqual(["plugin:http|fetch_cancel", { rid: 11 }]);
    answer({ status: 200, statusText: "", url: "https://school.test/api/x", headers: [], rid: 12 });
    await settle(20);
    expect(host.calls.filter(([cmd]) => cmd === "plugin:http|fetch_cancel_body")).toEqual([
      ["plugin:http|fetch_cancel_body", { rid: 12 }],
    ]);
  });

  test("an image in pieces of a few MiB is read to its end flag, and one byte over 20 MiB is refused", async () => {
    const mib = 1024 * 1024;
    const framed = (size: number, value: number) => {
      const bytes = new Uint8Array(size + 1).fill(value);
      bytes[size] = 0;
      return bytes.buffer;
    };
    const cases = [
      { sizes: [4 * mib, 4 * mib, 4 * mib, 4 * mib, 3 * mib, mib], whole: true },
      { sizes: [4 * mib, 4 * mib, 4 * mib, 4 * mib, 4 * mib, 1], whole: false },
    ];
    for (const { sizes, whole } of cases) {
      stubHost({
        send: (c) => ({ status: 200, statusText: "", url: c.url, headers: [["content-type", "image/png"]], rid: 12 }),
        pieces: sizes.map((size, index) => framed(size, index + 1)),
      });
      const read = client().send({ path: "/api/mistakes/m/submissions/s/images/i", token: "t", generation: 1, kind: "image" });
      if (!whole) {
        await expect(read).rejects.toMatchObject({ code: "IMAGE_TOO_LARGE" });
        continue;
      }
      const bytes = new Uint8Array(await (await read).arrayBuffer());
      expect(bytes.byteLength).toBe(20 * mib);
      // Each piece arrives without its end flag, in order.
      expect([bytes[0], bytes[4 * mib - 1], bytes[4 * mib], bytes[19 * mib - 1], bytes[19 * mib]]).toEqual([1, 1, 2, 5, 6]);
    }
  });

  test("an image over 20 MiB abandons its body once", async () => {
    const big = new Uint8Array(1024 * 1024 + 1);
    const pieces = Array.from({ length: 25 }, () => big.buffer);
    const host = stubHost({
      send: (c) => ({ status: 200, statusText: "", url: c.url, headers: [["content-type", "image/png"]], rid: 12 }),
      pieces,
    });
    await expect(client().send({ path: "/api/mistakes/m/submissions/s/images/i", token: "t", generation: 1, kind: "image" })).rejects.toMatchObject({
      code: "IMAGE_TOO_LARGE",
    });
    await settle();
    expect(host.calls.filter(([cmd]) => cmd === "plugin:http|fetch_cancel_body")).toHaveLength(1);
    expect(host.calls.filter(([cmd]) => cmd === "plugin:http|fetch_read_body").length).toBeLessThanOrEqual(21);
  });
});

describe("system-HTTP transport", () => {
  test("sends the whole request as Base64 and decodes the answer", async () => {
    vi.stubGlobal("__QB_SYSTEM_HTTP__", true);
    let sent: Record<string, unknown> = {};
    const host = stubHost({
      system: (request) => {
        sent = request;
        return {
          status: 200,
          statusText: "OK",
          url: request.url,
          headers: [["content-type", "application/json"]],
          bodyBase64: bytesToBase64(encoder.encode('{"ok":true,"data":"ü"}')),
        };
      },
    });
    await expect(client().send({ path: "/api/x", description: { method: "PUT", body: [1] } })).resolves.toBe("ü");
    expect(host.names()).toEqual(["plugin:app|identifier", "plugin:system-http|prepare", "plugin:system-http|fetch"]);
    expect(sent).toMatchObject({ url: "https://school.test/api/x", method: "PUT", timeoutMs: 15_000 });
    expect(sent.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new TextDecoder().decode(base64ToBytes(sent.bodyBase64 as string))).toBe("[1]");
  });

  test.each<[string, () => unknown, string]>([
    ["a redirect status", () => ({ status: 302, statusText: "", url: "https://school.test/api/x", headers: [], bodyBase64: null }), "NETWORK_ERROR"],
    ["another answer URL", () => ({ status: 200, statusText: "", url: "https://school.test/api/y", headers: [], bodyBase64: null }), "NETWORK_ERROR"],
    ["host time-out code", () => Promise.reject({ code: "SYSTEM_HTTP_TIMEOUT" }), "REQUEST_TIMEOUT"],
    ["host malformed code", () => Promise.reject({ code: "SYSTEM_HTTP_MALFORMED" }), "INVALID_RESPONSE"],
  ])("%s", async (_label, answer, code) => {
    vi.stubGlobal("__QB_SYSTEM_HTTP__", true);
    const host = stubHost({ system: answer });
    await expect(client().send({ path: "/api/x" })).rejects.toMatchObject({ code });
    if (code !== "REQUEST_TIMEOUT" && code !== "INVALID_RESPONSE") expect(host.names()).toContain("plugin:system-http|cancel");
  });

  test("an abort while the operation is prepared sends its cancel and never the request", async () => {
    vi.stubGlobal("__QB_SYSTEM_HTTP__", true);
    let prepared: (value: unknown) => void = () => undefined;
    const host = stubHost({
      prepare: () => new Promise((resolve) => (prepared = resolve)),
      system: (request) => ({ status: 200, statusText: "OK", url: request.url, headers: [], bodyBase64: null }),
    });
    const { send, supersede } = client();
    const pending = send({ path: "/api/x", description: { method: "POST", body: { a: 1 } }, token: "t", generation: 1 }).catch((error: unknown) => error);
    await settle(20);
    expect(host.names()).toContain("plugin:system-http|prepare");
    supersede();
    expect(await pending).toMatchObject({ code: "SESSION_SUPERSEDED" });
    prepared(null);
    await settle(20);
    expect(host.names()).not.toContain("plugin:system-http|fetch");
    expect(host.names().filter((name) => name === "plugin:system-http|cancel")).toHaveLength(1);
  });

  test("a large body is converted in slices", () => {
    const bytes = new Uint8Array(100_000).map((_, index) => index % 256);
    expect(base64ToBytes(bytesToBase64(bytes))).toEqual(bytes);
  });
});
