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
} from "../auth/errors";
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

export type SendFunction = {
  (path: string, description: RequestDescription, token: string | null | undefined, generation: number | undefined, kind: "image"): Promise<Blob>;
  (path: string, description: RequestDescription, token: string | null | undefined, generation: number | undefined, kind: "sse"): Promise<Response>;
  (path: string, description?: RequestDescription, token?: string | null, generation?: number, kind?: "json"): Promise<unknown>;
  (path: string, description: RequestDescription | undefined, token: string | null | undefined, generation: number | undefined, kind: RequestKind): Promise<unknown>;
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

export function createHttpClient(options: HttpClientOptions): SendFunction {
  const fetchFunction = options.fetch ?? pageFetch;
  const { appId, checkGeneration, inFlight, rewrite } = options;

  async function send(
    pathIn: string,
    descriptionIn: RequestDescription | undefined,
    token: string | null | undefined,
    generation: number | undefined,
    kind: RequestKind = "json",
  ): Promise<unknown> {
    if (generation !== undefined) checkGeneration(generation);
    let path = pathIn;
    let description: RequestDescription = isRecord(descriptionIn) ? descriptionIn : {};
    if (rewrite) ({ path, description } = rewrite(path, description, fetchFunction));
    const callerSignal = description.signal ?? undefined;
    if (callerSignal?.aborted) throw supersededError();

    const method = typeof description.method === "string" ? description.method.toUpperCase() : "GET";
    const prepared = prepareBody(description, method, kind);

    const controller = new AbortController();
    if (generation !== undefined) inFlight.add(controller);
    const onCallerAbort = () => controller.abort();
    callerSignal?.addEventListener("abort", onCallerAbort, { once: true });
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, prepared.timeLimitMs);

    let cleanedUp = false;
    let response: Response | undefined;
    let streaming = false;
    const cleanUp = () => {
      if (cleanedUp) return;
      cleanedUp = true;
      clearTimeout(timer);
      inFlight.delete(controller);
      callerSignal?.removeEventListener("abort", onCallerAbort);
      cancelQuietly(response);
    };

    const abortError = (): RoleSessionError => {
      if (generation !== undefined) {
        try {
          checkGeneration(generation);
        } catch (error) {
          if (isRoleSessionError(error)) return error;
          return supersededError();
        }
      }
      return timedOut ? timeoutError() : supersededError();
    };
    const checkpoint = () => {
      if (generation !== undefined) checkGeneration(generation);
      if (controller.signal.aborted) throw abortError();
    };
    const wait = async <T>(promise: Promise<T>): Promise<T> => {
      let outcome: { value: T } | { error: unknown };
      try {
        outcome = { value: await raceAbort(promise, controller.signal) };
      } catch (error) {
        outcome = { error };
      }
      checkpoint();
      if ("error" in outcome) throw outcome.error === ABORTED ? abortError() : outcome.error;
      return outcome.value;
    };

    try {
      if (isInsideHost()) await wait(confirmHostIdentity(appId));
      const transport = chooseTransport(fetchFunction);
      const url = guardUrl(path, transport.baseOrigin, kind === "image");

      const headers = new Headers();
      headers.set("Accept", ACCEPT_BY_KIND[kind]);
      headers.set(HEADERS.appId, appId);
      headers.set(HEADERS.clientVersion, CLIENT_VERSION);
      if (token !== undefined && token !== null) headers.set(HEADERS.authorization, `${AUTH_SCHEME} ${token}`);
      if (description.guestDevice !== undefined) {
        const device = description.guestDevice;
        if (
          (token !== undefined && token !== null) ||
          typeof device !== "string" ||
          !GUEST_DEVICE_PATTERN.test(device) ||
          !path.startsWith(GUEST_PREFIX)
        ) {
          throw guestDeviceError();
        }
        headers.set(HEADERS.guestDevice, device);
      }
      if (prepared.json) headers.set("Content-Type", MEDIA_TYPES.json);

      const startedAt = Date.now();
      const pending = transport.transport(
        url,
        {
          method,
          headers,
          body: prepared.body,
          signal: controller.signal,
          credentials: "omit",
          redirect: "manual",
          cache: "no-store",
          referrerPolicy: "no-referrer",
        },
        kind,
      );
      pending.then((late) => {
        if (controller.signal.aborted && late !== response) cancelQuietly(late);
      }, noop);
      response = await wait(pending);

      const roundTripMs = Math.max(0, Date.now() - startedAt);
      const serverNowHeader = response.headers.get(HEADERS.serverNow);
      if (serverNowHeader !== null) noteServerTime(serverNowHeader, roundTripMs);

      // A redirect is never followed; one that the transport hands over unfollowed is no answer either.
      const redirectStatus = response.status >= 300 && response.status <= 399;
      if (
        response.redirected ||
        response.type === "opaqueredirect" ||
        redirectStatus ||
        originOf(response.url) !== originOf(url)
      ) {
        throw invalidResponseError();
      }

      if (kind === "sse") {
        if (!response.ok) {
          const body = await readJson(response, wait).catch(() => {
            checkpoint();
            return undefined;
          });
          throw errorFromResponse(response.status, body);
        }
        if (!response.body) return response;
        const forwarded = forwardStream(response, controller.signal, abortError, cleanUp);
        streaming = true;
        return forwarded;
      }
      if (kind === "image" && response.ok) return await readImage(response, wait);

      let body: unknown;
      try {
        body = await readJson(response, wait);
      } catch (error) {
        checkpoint();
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
    } catch (error) {
      if (isRoleSessionError(error)) throw error;
      checkpoint();
      throw connectionError();
    } finally {
      if (!streaming) cleanUp();
    }
  }

  return send as SendFunction;
}

type Wait = <T>(promise: Promise<T>) => Promise<T>;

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
