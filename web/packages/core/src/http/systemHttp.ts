// The optional second transport through the host's `system-http` plugin. The request travels
// whole as Base64; event streams would need a host event channel, which this bridge has not.
import { invalidResponseError, isRecord, RoleSessionError } from "../errors";
import { abortException, noop } from "./abort";
import { HOST_COMMANDS, invokeHost } from "./hostBridge";
import { timeoutError } from "./httpErrors";
import { BASE64_SLICE_BYTES, DEFAULT_TIMEOUT_MS, STREAM_TIMEOUT_MS } from "./settings";
import type { RequestKind } from "./types";

/** Host error codes of the system-HTTP plugin. */
export const SYSTEM_HTTP_CODES = {
  malformed: "SYSTEM_HTTP_MALFORMED",
  imageTooLarge: "SYSTEM_HTTP_IMAGE_TOO_LARGE",
  timeout: "SYSTEM_HTTP_TIMEOUT",
  aborted: "SYSTEM_HTTP_ABORTED",
} as const;

const REDIRECT_STATUSES = new Set([301, 302, 303, 307, 308]);
const EMPTY_STATUSES = new Set([204, 205, 304]);

export function uuidV4(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  for (let start = 0; start < bytes.byteLength; start += BASE64_SLICE_BYTES) {
    text += String.fromCharCode(...bytes.subarray(start, start + BASE64_SLICE_BYTES));
  }
  return btoa(text);
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

function hostCode(error: unknown): string | undefined {
  if (typeof error === "string") return error;
  if (isRecord(error) && typeof error.code === "string") return error.code;
  return undefined;
}

function mapHostError(error: unknown): unknown {
  switch (hostCode(error)) {
    case SYSTEM_HTTP_CODES.malformed:
      return invalidResponseError();
    case SYSTEM_HTTP_CODES.imageTooLarge:
      return new RoleSessionError("protocol", "IMAGE_TOO_LARGE", "图片超过 20 MiB，无法加载");
    case SYSTEM_HTTP_CODES.timeout:
      return timeoutError();
    case SYSTEM_HTTP_CODES.aborted:
      return abortException();
    default:
      return error;
  }
}

interface WholeAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: Array<[string, string]>;
  bodyBase64: string | null;
}

function readWholeAnswer(value: unknown): WholeAnswer | undefined {
  if (!isRecord(value)) return undefined;
  const { status, statusText, url, headers, bodyBase64 } = value;
  if (typeof status !== "number" || !Number.isInteger(status) || status < 200 || status > 599) return undefined;
  if (typeof statusText !== "string" || typeof url !== "string") return undefined;
  if (bodyBase64 !== null && bodyBase64 !== undefined && typeof bodyBase64 !== "string") return undefined;
  if (
    !Array.isArray(headers) ||
    !headers.every((pair) => Array.isArray(pair) && pair.length === 2 && pair.every((part) => typeof part === "string"))
  ) {
    return undefined;
  }
  return { status, statusText, url, headers: headers as Array<[string, string]>, bodyBase64: bodyBase64 ?? null };
}

/** Sends one request through `plugin:system-http`; the kind decides the host's time limit. */
export async function systemHttpFetch(url: string, init: RequestInit = {}, kind: RequestKind = "json"): Promise<Response> {
  const request = new Request(url, {
    method: init.method ?? "GET",
    headers: init.headers,
    body: init.body ?? null,
    credentials: "omit",
    cache: "no-store",
    redirect: "manual",
    referrerPolicy: "no-referrer",
  });
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw abortException();
  const timeoutMs = kind === "sse" ? STREAM_TIMEOUT_MS : DEFAULT_TIMEOUT_MS;
  // Streams need a host event channel to carry their pieces; this command bridge offers none.
  if (kind === "sse") throw invalidResponseError();

  const id = uuidV4();
  const body = request.body === null ? null : new Uint8Array(await request.arrayBuffer());
  const headers: Array<[string, string]> = [];
  request.headers.forEach((value, name) => headers.push([name, value]));

  let cancelSent = false;
  const cancel = () => {
    if (cancelSent) return;
    cancelSent = true;
    invokeHost(HOST_COMMANDS.systemCancel, { id }).catch(noop);
  };
  let abortReject: ((reason: unknown) => void) | undefined;
  const aborted = new Promise<never>((_, reject) => {
    abortReject = reject;
  });
  aborted.catch(noop);
  const onAbort = () => {
    cancel();
    abortReject?.(abortException());
  };

  try {
    await Promise.race([invokeHost(HOST_COMMANDS.systemPrepare, { id }), aborted]);
    // Aborted while the operation was prepared: the request must not go out at all.
    if (signal?.aborted) throw abortException();
    signal?.addEventListener("abort", onAbort, { once: true });
    const raw = await Promise.race([
      invokeHost(HOST_COMMANDS.systemFetch, {
        request: {
          id,
          url,
          method: request.method,
          headers,
          bodyBase64: body === null || body.byteLength === 0 ? null : bytesToBase64(body),
          timeoutMs,
        },
      }),
      aborted,
    ]);
    const answer = readWholeAnswer(raw);
    if (answer === undefined) throw invalidResponseError();
    if (REDIRECT_STATUSES.has(answer.status)) throw new TypeError("Unexpected redirect");
    if (answer.url !== url) throw new TypeError("Unexpected response URL");
    let bytes: Uint8Array | null = null;
    if (!EMPTY_STATUSES.has(answer.status) && request.method !== "HEAD" && answer.bodyBase64 !== null) {
      try {
        bytes = base64ToBytes(answer.bodyBase64);
      } catch {
        throw invalidResponseError();
      }
    }
    let response: Response;
    try {
      response = new Response(bytes as BodyInit | null, { status: answer.status, statusText: answer.statusText, headers: answer.headers });
    } catch {
      throw invalidResponseError();
    }
    Object.defineProperty(response, "url", { value: answer.url });
    return response;
  } catch (error) {
    cancel();
    throw mapHostError(error);
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}
