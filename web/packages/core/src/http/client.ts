// The send function: one request to the school service, checked before it leaves, bounded in
// time, raced against every abort, and unwrapped from the service's envelope.
import { AUTH_SCHEME, ENVELOPE, GUEST_PREFIX, HEADERS, MEDIA_TYPES } from "../contract";
import {
  errorFromResponse,
  invalidResponseError,
  isRecord,
  isRoleSessionError,
  RoleSessionError,
  supersededError,
} from "../errors";
import { ABORTED, noop, raceAbort } from "./abort";
import { confirmHostIdentity, isInsideHost } from "./hostBridge";
import {
  bodyInvalidError,
  connectionError,
  guestDeviceError,
  imageTooLargeError,
  multipartInvalidError,
  multipartRequiredError,
  timeoutError,
  uploadTimeoutInvalidError,
  uploadTimeoutUnexpectedError,
} from "./httpErrors";
import {
  CLIENT_VERSION,
  DEFAULT_TIMEOUT_MS,
  GUEST_DEVICE_PATTERN,
  MAX_IMAGE_BYTES,
  MAX_UPLOAD_TIMEOUT_MS,
  STREAM_TIMEOUT_MS,
} from "./settings";
import { noteServerTime } from "./timeSync";
import { chooseTransport, pageFetch } from "./transport";
import type { FetchFunction, RequestDescription, RequestKind, RequestRewrite } from "./types";
import { guardUrl } from "./urlGuard";

export interface HttpClientOptions {
  appId: string;
  fetch?: FetchFunction;
  /** Throws `supersededError` when `generation` is no longer current. */
  checkGeneration: (generation: number) => void;
  /** Controllers of the requests in flight; the owner aborts them all when it moves on. */
  inFlight: Set<AbortController>;
  rewrite?: RequestRewrite;
}

/** One request of the send function. */
export interface SendOptions {
  path: string;
  /** Method, body, abort signal and the rest (default: a GET without a body). */
  description?: RequestDescription;
  /** The bearer token; absent or null for an anonymous request. */
  token?: string | null;
  /** The session generation the request belongs to; absent for one outside any (a revocation). */
  generation?: number;
  /** What the answer is read as (default "json": the envelope's payload). */
  kind?: RequestKind;
}

export type SendFunction = {
  (options: SendOptions & { kind: "image" }): Promise<Blob>;
  (options: SendOptions & { kind: "sse" }): Promise<Response>;
  (options: SendOptions & { kind?: "json" }): Promise<unknown>;
  (options: SendOptions): Promise<unknown>;
};

const WRITE_METHODS = new Set(["POST", "PUT", "PATCH"]);
const IMAGE_TYPES: ReadonlySet<string> = new Set(MEDIA_TYPES.images);

const ACCEPT_BY_KIND: Record<RequestKind, string> = {
  json: MEDIA_TYPES.json,
  sse: MEDIA_TYPES.eventStream,
  image: MEDIA_TYPES.images.join(", "),
};

interface PreparedBody {
  body: BodyInit | undefined;
  json: boolean;
  timeLimitMs: number;
}

function prepareBody(description: RequestDescription, method: string, kind: RequestKind): PreparedBody {
  let timeLimitMs = kind === "sse" ? STREAM_TIMEOUT_MS : DEFAULT_TIMEOUT_MS;
  const { multipart, body, uploadTimeoutMs } = description;
  if (multipart !== undefined) {
    if (!(multipart instanceof FormData) || body !== undefined || !WRITE_METHODS.has(method)) {
      throw multipartInvalidError();
    }
    const copy = new FormData();
    for (const [name, value] of multipart) copy.append(name, value);
    if (uploadTimeoutMs !== undefined) {
      if (
        typeof uploadTimeoutMs !== "number" ||
        !Number.isInteger(uploadTimeoutMs) ||
        uploadTimeoutMs < 1 ||
        uploadTimeoutMs > MAX_UPLOAD_TIMEOUT_MS
      ) {
        throw uploadTimeoutInvalidError();
      }
      timeLimitMs = uploadTimeoutMs;
    }
    return { body: copy, json: false, timeLimitMs };
  }
  if (uploadTimeoutMs !== undefined) throw uploadTimeoutUnexpectedError();
  if (body instanceof FormData) throw multipartRequiredError();
  if (body === undefined) return { body: undefined, json: false, timeLimitMs };
  let text: string | undefined;
  try {
    text = JSON.stringify(body);
  } catch {
    throw bodyInvalidError();
  }
  if (typeof text !== "string") throw bodyInvalidError();
  return { body: text, json: true, timeLimitMs };
}

function cancelQuietly(response: Response | undefined): void {
  if (response?.body && !response.bodyUsed) {
    try {
      response.body.cancel().catch(noop);
    } catch {
      // A locked body belongs to its reader, which cancels it.
    }
  }
}

function originOf(url: string): string | undefined {
  try {
    return new URL(url).origin;
  } catch {
    return undefined;
  }
}

type Wait = <T>(promise: Promise<T>) => Promise<T>;

/** The abort, time-limit and generation bookkeeping of one request, from start to clean-up. */
interface RequestRun {
  readonly signal: AbortSignal;
  /** Waits for `promise` unless an abort comes first; checks the generation after every wait. */
  wait: Wait;
  /** Throws when the request was aborted or its generation has passed. */
  checkpoint(): void;
  /** The error that an abort means: the generation's, the time limit's, or superseded. */
  abortError(): RoleSessionError;
  /** The answer whose body the clean-up cancels if nobody read it. */
  hold(response: Response): void;
  /** Ends the bookkeeping once; a stream answer calls it when its reading ends. */
  cleanUp(): void;
}

interface RunSettings {
  callerSignal: AbortSignal | undefined;
  generation: number | undefined;
  timeLimitMs: number;
  inFlight: Set<AbortController>;
  checkGeneration: (generation: number) => void;
}

function startRun({ callerSignal, generation, timeLimitMs, inFlight, checkGeneration }: RunSettings): RequestRun {
  const controller = new AbortController();
  if (generation !== undefined) inFlight.add(controller);
  const onCallerAbort = () => controller.abort();
  callerSignal?.addEventListener("abort", onCallerAbort, { once: true });
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeLimitMs);

  let cleanedUp = false;
  let held: Response | undefined;
  const abortError = (): RoleSessionError => {
    if (generation !== undefined) {
      try {
        checkGeneration(generation);
      } catch (error) {
        return isRoleSessionError(error) ? error : supersededError();
      }
    }
    return timedOut ? timeoutError() : supersededError();
  };
  const checkpoint = () => {
    if (generation !== undefined) checkGeneration(generation);
    if (controller.signal.aborted) throw abortError();
  };
  return {
    signal: controller.signal,
    abortError,
    checkpoint,
    async wait<T>(promise: Promise<T>): Promise<T> {
      let outcome: { value: T } | { error: unknown };
      try {
        outcome = { value: await raceAbort(promise, controller.signal) };
      } catch (error) {
        outcome = { error };
      }
      checkpoint();
      if ("error" in outcome) throw outcome.error === ABORTED ? abortError() : outcome.error;
      return outcome.value;
    },
    hold(response) {
      held = response;
    },
    cleanUp() {
      if (cleanedUp) return;
      cleanedUp = true;
      clearTimeout(timer);
      inFlight.delete(controller);
      callerSignal?.removeEventListener("abort", onCallerAbort);
      cancelQuietly(held);
    },
  };
}

interface HeaderSettings {
  appId: string;
  kind: RequestKind;
  path: string;
  token: string | null | undefined;
  guestDevice: string | undefined;
  json: boolean;
}

function requestHeaders({ appId, kind, path, token, guestDevice, json }: HeaderSettings): Headers {
  const headers = new Headers();
  headers.set("Accept", ACCEPT_BY_KIND[kind]);
  headers.set(HEADERS.appId, appId);
  headers.set(HEADERS.clientVersion, CLIENT_VERSION);
  const signedIn = token !== undefined && token !== null;
  if (signedIn) headers.set(HEADERS.authorization, `${AUTH_SCHEME} ${token}`);
  if (guestDevice !== undefined) {
    if (signedIn || typeof guestDevice !== "string" || !GUEST_DEVICE_PATTERN.test(guestDevice) || !path.startsWith(GUEST_PREFIX)) {
      throw guestDeviceError();
    }
    headers.set(HEADERS.guestDevice, guestDevice);
  }
  if (json) headers.set("Content-Type", MEDIA_TYPES.json);
  return headers;
}

/** A redirect is never followed; one that the transport hands over unfollowed is no answer either. */
function refuseRedirect(response: Response, url: string): void {
  const redirectStatus = response.status >= 300 && response.status <= 399;
  if (response.redirected || response.type === "opaqueredirect" || redirectStatus || originOf(response.url) !== originOf(url)) {
    throw invalidResponseError();
  }
}

/** The envelope's payload of a JSON answer, or the error that the answer stands for. */
async function readPayload(response: Response, run: RequestRun): Promise<unknown> {
  let body: unknown;
  try {
    body = await readJson(response, run.wait);
  } catch (error) {
    run.checkpoint();
    if (response.ok) throw isRoleSessionError(error) ? error : invalidResponseError();
    throw errorFromResponse(response.status, undefined);
  }
  if (!response.ok || (isRecord(body) && body[ENVELOPE.ok] === false)) {
    throw errorFromResponse(response.status, body);
  }
  if (!isRecord(body) || body[ENVELOPE.ok] !== true || !Object.prototype.hasOwnProperty.call(body, ENVELOPE.payload)) {
    throw invalidResponseError();
  }
  return body[ENVELOPE.payload];
}

/** A stream answer forwarded with its bookkeeping still armed, or the error it stands for. */
async function openStream(response: Response, run: RequestRun): Promise<Response> {
  if (!response.ok) {
    const body = await readJson(response, run.wait).catch(() => {
      run.checkpoint();
      return undefined;
    });
    throw errorFromResponse(response.status, body);
  }
  if (!response.body) return response;
  return forwardStream(response, run.signal, run.abortError, run.cleanUp);
}

export function createHttpClient(options: HttpClientOptions): SendFunction {
  const fetchFunction = options.fetch ?? pageFetch;
  const { appId, checkGeneration, inFlight, rewrite } = options;

  async function send(request: SendOptions): Promise<unknown> {
    const { token, generation, kind = "json" } = request;
    if (generation !== undefined) checkGeneration(generation);
    let path = request.path;
    let description: RequestDescription = isRecord(request.description) ? request.description : {};
    if (rewrite) ({ path, description } = rewrite(path, description, fetchFunction));
    const callerSignal = description.signal ?? undefined;
    if (callerSignal?.aborted) throw supersededError();

    const method = typeof description.method === "string" ? description.method.toUpperCase() : "GET";
    const prepared = prepareBody(description, method, kind);
    const run = startRun({ callerSignal, generation, timeLimitMs: prepared.timeLimitMs, inFlight, checkGeneration });
    let streaming = false;
    try {
      if (isInsideHost()) await run.wait(confirmHostIdentity(appId));
      const transport = chooseTransport(fetchFunction);
      const url = guardUrl(path, transport.baseOrigin, kind === "image");
      const headers = requestHeaders({ appId, kind, path, token, guestDevice: description.guestDevice, json: prepared.json });

      const startedAt = Date.now();
      const init: RequestInit = {
        method,
        headers,
        body: prepared.body,
        signal: run.signal,
        credentials: "omit",
        redirect: "manual",
        cache: "no-store",
        referrerPolicy: "no-referrer",
      };
      const pending = transport.transport(url, init, kind);
      // A transport that answers after the abort hands over a body nobody will read.
      let response: Response | undefined = undefined;
      pending.then((late) => {
        if (run.signal.aborted && late !== response) cancelQuietly(late);
      }, noop);
      response = await run.wait(pending);
      run.hold(response);

      const serverNowHeader = response.headers.get(HEADERS.serverNow);
      if (serverNowHeader !== null) noteServerTime(serverNowHeader, Math.max(0, Date.now() - startedAt));
      refuseRedirect(response, url);

      if (kind === "sse") {
        const stream = await openStream(response, run);
        streaming = stream !== response;
        return stream;
      }
      if (kind === "image" && response.ok) return await readImage(response, run.wait);
      return await readPayload(response, run);
    } catch (error) {
      if (isRoleSessionError(error)) throw error;
      run.checkpoint();
      throw connectionError();
    } finally {
      if (!streaming) run.cleanUp();
    }
  }

  return send as SendFunction;
}


/** Reads a whole body piece by piece, so that an abort can cancel it between pieces. */
async function readBytes(body: ReadableStream<Uint8Array>, wait: Wait, limit?: number): Promise<Uint8Array[]> {
  const reader = body.getReader();
  const pieces: Uint8Array[] = [];
  let total = 0;
  let done = false;
  try {
    for (;;) {
      const result = await wait(reader.read());
      if (result.done) {
        done = true;
        return pieces;
      }
      const piece = result.value;
      if (!(piece instanceof Uint8Array)) throw invalidResponseError();
      total += piece.byteLength;
      if (limit !== undefined && total > limit) throw imageTooLargeError();
      pieces.push(piece);
    }
  } finally {
    if (!done) reader.cancel().catch(noop);
    reader.releaseLock();
  }
}

function concatenate(pieces: Uint8Array[]): Uint8Array {
  const total = pieces.reduce((sum, piece) => sum + piece.byteLength, 0);
  const whole = new Uint8Array(total);
  let offset = 0;
  for (const piece of pieces) {
    whole.set(piece, offset);
    offset += piece.byteLength;
  }
  return whole;
}

async function readJson(response: Response, wait: Wait): Promise<unknown> {
  if (!response.body) throw invalidResponseError();
  const pieces = await readBytes(response.body, wait);
  return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(concatenate(pieces)));
}

async function readImage(response: Response, wait: Wait): Promise<Blob> {
  const mediaType = (response.headers.get("Content-Type") ?? "").split(";", 1)[0]?.trim().toLowerCase() ?? "";
  if (!IMAGE_TYPES.has(mediaType) || !response.body) throw invalidResponseError();
  const lengthHeader = response.headers.get("Content-Length");
  let declared: number | undefined;
  if (lengthHeader !== null) {
    if (!/^\d+$/.test(lengthHeader)) throw invalidResponseError();
    declared = Number(lengthHeader);
    if (declared > MAX_IMAGE_BYTES) throw invalidResponseError();
  }
  const pieces = await readBytes(response.body, wait, MAX_IMAGE_BYTES);
  const total = pieces.reduce((sum, piece) => sum + piece.byteLength, 0);
  if (total === 0 || (declared !== undefined && total !== declared)) throw invalidResponseError();
  return new Blob(pieces as BlobPart[], { type: mediaType });
}

/** Forwards a stream answer piece by piece; its time limit and aborts stay armed while it is read. */
function forwardStream(
  response: Response,
  signal: AbortSignal,
  abortError: () => RoleSessionError,
  cleanUp: () => void,
): Response {
  const upstream = (response.body as ReadableStream<Uint8Array>).getReader();
  let finished = false;
  let onAbort: () => void = noop;
  const finish = () => {
    if (finished) return false;
    finished = true;
    signal.removeEventListener("abort", onAbort);
    try {
      upstream.releaseLock();
    } catch {
      // A read still pending keeps the lock; cancelling already ended it.
    }
    cleanUp();
    return true;
  };
  const body = new ReadableStream<Uint8Array>(
    {
      start(controller) {
        onAbort = () => {
          if (finished) return;
          const error = abortError();
          upstream.cancel(error).catch(noop);
          controller.error(error);
          finish();
        };
        if (signal.aborted) onAbort();
        else signal.addEventListener("abort", onAbort, { once: true });
      },
      async pull(controller) {
        let result: ReadableStreamReadResult<Uint8Array>;
        try {
          result = await upstream.read();
        } catch (error) {
          if (finished) return;
          controller.error(isRoleSessionError(error) ? error : connectionError());
          finish();
          return;
        }
        if (finished) return;
        if (result.done) {
          controller.close();
          finish();
          return;
        }
        controller.enqueue(result.value);
      },
      cancel(reason) {
        if (finished) return;
        upstream.cancel(reason).catch(noop);
        finish();
      },
    },
    { highWaterMark: 0 },
  );
  const forwarded = new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
  Object.defineProperty(forwarded, "url", { value: response.url });
  return forwarded;
}
