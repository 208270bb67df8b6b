// A scripted fetch for unit tests: answers by method and path, records every request, and
// honours the request's abort signal like the page's fetch does.
import { ENVELOPE } from "../contract";

export interface ScriptedAnswer {
  status?: number;
  body?: unknown;
  /** Raw body text or bytes, sent as they are instead of `body` as JSON. */
  raw?: string | Uint8Array | ReadableStream<Uint8Array> | null;
  headers?: Record<string, string>;
  /** The answer's URL when it should differ from the request's. */
  url?: string;
  redirected?: boolean;
  /** Never answers (until aborted). */
  hang?: boolean;
  /** Resolves the answer only when this promise settles. */
  gate?: Promise<unknown>;
  /** Rejects like a failed connection. */
  fail?: boolean;
}

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Headers;
  body: BodyInit | null | undefined;
  init: RequestInit;
}

export type Route = ScriptedAnswer | ((request: RecordedRequest) => ScriptedAnswer | Promise<ScriptedAnswer>);

export function ok(data: unknown, extra: Omit<ScriptedAnswer, "body"> = {}): ScriptedAnswer {
  return { status: 200, body: { [ENVELOPE.ok]: true, [ENVELOPE.payload]: data }, ...extra };
}

export function refusal(status: number, code?: string, extra: Omit<ScriptedAnswer, "body"> = {}): ScriptedAnswer {
  const body: Record<string, unknown> = { [ENVELOPE.ok]: false };
  if (code !== undefined) body[ENVELOPE.code] = code;
  return { status, body, ...extra };
}

function abortError(): DOMException {
  return new DOMException("The operation was aborted.", "AbortError");
}

export function createFakeFetch(routes: Record<string, Route> = {}) {
  const requests: RecordedRequest[] = [];
  const table = new Map<string, Route>(Object.entries(routes));

  async function fetchFunction(input: string, init: RequestInit = {}): Promise<Response> {
    const url = new URL(input);
    const method = (init.method ?? "GET").toUpperCase();
    const recorded: RecordedRequest = {
      url: input,
      method,
      headers: new Headers(init.headers),
      body: init.body,
      init,
    };
    requests.push(recorded);
    const signal = init.signal ?? undefined;
    if (signal?.aborted) throw abortError();
    const route = table.get(`${method} ${url.pathname}`) ?? table.get(url.pathname);
    if (route === undefined) throw new Error(`no route for ${method} ${url.pathname}`);
    const answer = typeof route === "function" ? await route(recorded) : route;

    const aborted = new Promise<never>((_, reject) => {
      signal?.addEventListener("abort", () => reject(abortError()), { once: true });
    });
    aborted.catch(() => undefined);
    if (answer.hang) await aborted;
    if (answer.gate) await Promise.race([answer.gate, aborted]);
    if (signal?.aborted) throw abortError();
    if (answer.fail) throw new TypeError("Failed to fetch");

    const status = answer.status ?? 200;
    const headers = new Headers(answer.headers);
    let body: BodyInit | null;
    if (answer.raw !== undefined) body = answer.raw as BodyInit | null;
    else if (answer.body !== undefined) {
      body = JSON.stringify(answer.body);
      if (!headers.has("Content-Type")) headers.set("Content-Type", "application/json");
    } else body = null;
    const response = new Response([204, 205, 304].includes(status) ? null : body, { status, headers });
    Object.defineProperty(response, "url", { value: answer.url ?? input });
    if (answer.redirected) Object.defineProperty(response, "redirected", { value: true });
    return response;
  }

  return {
    fetch: fetchFunction,
    requests,
    route(key: string, route: Route) {
      table.set(key, route);
    },
    last(): RecordedRequest {
      const request = requests[requests.length - 1];
      if (!request) throw new Error("no request was sent");
      return request;
    },
    paths(): string[] {
      return requests.map((request) => `${request.method} ${new URL(request.url).pathname}`);
    },
  };
}

/** A body stream that yields `pieces` one after another. */
export function streamOf(...pieces: Array<string | Uint8Array>): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  let index = 0;
  return new ReadableStream<Uint8Array>({
    pull(controller) {
      const piece = pieces[index];
      index += 1;
      if (piece === undefined) controller.close();
      else controller.enqueue(typeof piece === "string" ? encoder.encode(piece) : piece);
    },
  });
}

/** A body stream that yields `piece`, then never another nor its end; it notes being cancelled. */
export function stalledStream(piece: string): { body: ReadableStream<Uint8Array>; cancelled: () => boolean } {
  let cancelled = false;
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(new TextEncoder().encode(piece));
    },
    cancel() {
      cancelled = true;
    },
  });
  return { body, cancelled: () => cancelled };
}

/** The reason `promise` rejects with; throws when it fulfils instead. */
export async function failure(promise: Promise<unknown>): Promise<Record<string, unknown>> {
  try {
    await promise;
  } catch (error) {
    return error as Record<string, unknown>;
  }
  throw new Error("expected a failure");
}

/** Resolves after pending promise callbacks have run. */
export async function settle(rounds = 10): Promise<void> {
  for (let index = 0; index < rounds; index += 1) await Promise.resolve();
}

export const PAGE_ORIGIN = "https://page.test";
