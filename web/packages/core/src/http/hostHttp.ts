// A fetch-compatible function over the host's HTTP bridge (`plugin:http|…`): the request is
// registered, sent, and its body read piece by piece, each piece ending in an end flag.
import { invalidResponseError, isRecord } from "../errors";
import { abortException, noop } from "./abort";
import { HOST_COMMANDS, invokeHost } from "./hostBridge";
import { NULL_BODY_STATUSES } from "./settings";

function isResourceId(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

function isHeaderPairs(value: unknown): value is Array<[string, string]> {
  return (
    Array.isArray(value) &&
    value.every((pair) => Array.isArray(pair) && pair.length === 2 && typeof pair[0] === "string" && typeof pair[1] === "string")
  );
}

function pieceBytes(value: unknown): Uint8Array | undefined {
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (value instanceof Uint8Array) return value;
  return undefined;
}

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: Array<[string, string]>;
  rid: number;
}

function readSendAnswer(value: unknown): SendAnswer | undefined {
  if (!isRecord(value)) return undefined;
  const { status, statusText, url, headers, rid } = value;
  if (typeof status !== "number" || !Number.isInteger(status) || status < 100 || status > 599) return undefined;
  if (typeof statusText !== "string" || typeof url !== "string" || !isHeaderPairs(headers) || !isResourceId(rid)) {
    return undefined;
  }
  return { status, statusText, url, headers, rid };
}

function cancelBody(rid: number): void {
  invokeHost(HOST_COMMANDS.httpCancelBody, { rid }).catch(noop);
}

function bodyStream(rid: number): ReadableStream<Uint8Array> {
  let settled = false;
  return new ReadableStream<Uint8Array>(
    {
      async pull(controller) {
        for (;;) {
          let bytes: Uint8Array | undefined;
          try {
            bytes = pieceBytes(await invokeHost(HOST_COMMANDS.httpReadBody, { rid }));
          } catch {
            bytes = undefined;
          }
          if (settled) return;
          if (bytes === undefined || bytes.byteLength === 0) {
            settled = true;
            cancelBody(rid);
            controller.error(invalidResponseError());
            return;
          }
          if (bytes[bytes.byteLength - 1] === 1) {
            settled = true;
            controller.close();
            return;
          }
          if (bytes.byteLength > 1) {
            // A view without the end flag: a piece can be a few MiB, and the bridge never reuses it.
            controller.enqueue(bytes.subarray(0, bytes.byteLength - 1));
            return;
          }
        }
      },
      cancel() {
        if (settled) return;
        settled = true;
        cancelBody(rid);
      },
    },
    { highWaterMark: 0 },
  );
}

async function requestBytes(request: Request): Promise<number[] | null> {
  if (request.body === null) return null;
  const bytes = new Uint8Array(await request.arrayBuffer());
  return bytes.byteLength === 0 ? null : Array.from(bytes);
}

/** Sends one request through the host's HTTP bridge; redirects are never followed. */
export async function hostHttpFetch(url: string, init: RequestInit = {}): Promise<Response> {
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw abortException();
  const request = new Request(url, { method: init.method ?? "GET", headers: init.headers, body: init.body ?? null });
  const headers: Array<[string, string]> = [];
  request.headers.forEach((value, name) => headers.push([name, value]));
  const data = await requestBytes(request);
  if (signal?.aborted) throw abortException();

  const requestId = await invokeHost(HOST_COMMANDS.httpFetch, {
    clientConfig: { method: request.method, url, headers, data, maxRedirections: 0 },
  });
  if (!isResourceId(requestId)) throw invalidResponseError();

  let cancelled = false;
  const cancelRequest = () => {
    if (cancelled) return;
    cancelled = true;
    invokeHost(HOST_COMMANDS.httpCancel, { rid: requestId }).catch(noop);
  };
  if (signal?.aborted) {
    cancelRequest();
    throw abortException();
  }
  signal?.addEventListener("abort", cancelRequest, { once: true });
  let raw: unknown;
  try {
    raw = await invokeHost(HOST_COMMANDS.httpSend, { rid: requestId });
  } finally {
    signal?.removeEventListener("abort", cancelRequest);
  }

  const answer = readSendAnswer(raw);
  if (answer === undefined) {
    if (isRecord(raw) && isResourceId(raw.rid)) cancelBody(raw.rid);
    throw invalidResponseError();
  }
  if (signal?.aborted) {
    cancelBody(answer.rid);
    throw abortException();
  }
  // Informational statuses are not final answers; the bridge should never hand one over.
  if (answer.status < 200) {
    cancelBody(answer.rid);
    throw invalidResponseError();
  }

  let response: Response;
  try {
    const responseHeaders = new Headers(answer.headers);
    const nullBody = NULL_BODY_STATUSES.has(answer.status);
    response = new Response(nullBody ? null : bodyStream(answer.rid), {
      status: answer.status,
      statusText: answer.statusText,
      headers: responseHeaders,
    });
    if (nullBody) cancelBody(answer.rid);
  } catch {
    cancelBody(answer.rid);
    throw invalidResponseError();
  }
  Object.defineProperty(response, "url", { value: answer.url });
  return response;
}
