// The request client that the shell hands to every screen: thin verbs over the session, which
// adds the token and the generation.
import { readEventStream } from "./eventStream";
import type { RequestDescription, SseEvent } from "./types";

export interface RequestSession {
  request(path: string, description?: RequestDescription): Promise<unknown>;
  readImage(path: string, options?: { signal?: AbortSignal | null }): Promise<Blob>;
  stream(path: string, description?: RequestDescription): Promise<Response>;
}

export interface UploadOptions {
  method?: string;
  uploadTimeoutMs?: number;
  signal?: AbortSignal | null;
}

export interface StreamOptions extends Omit<RequestDescription, "multipart" | "uploadTimeoutMs"> {
  onEvent: (event: SseEvent) => void;
}

export interface RequestClient {
  get(path: string, signal?: AbortSignal | null): Promise<unknown>;
  post(path: string, body?: unknown, signal?: AbortSignal | null): Promise<unknown>;
  put(path: string, body?: unknown, signal?: AbortSignal | null): Promise<unknown>;
  patch(path: string, body?: unknown, signal?: AbortSignal | null): Promise<unknown>;
  del(path: string, signal?: AbortSignal | null): Promise<unknown>;
  upload(path: string, formData: FormData, options?: UploadOptions): Promise<unknown>;
  image(path: string, signal?: AbortSignal | null): Promise<Blob>;
  streamSse(path: string, options: StreamOptions): Promise<void>;
}

export function createRequestClient(session: RequestSession): RequestClient {
  const withBody = (method: string) => (path: string, body?: unknown, signal?: AbortSignal | null) =>
    session.request(path, { method, body, signal });
  return {
    get: (path, signal) => session.request(path, { method: "GET", signal }),
    post: withBody("POST"),
    put: withBody("PUT"),
    patch: withBody("PATCH"),
    del: (path, signal) => session.request(path, { method: "DELETE", signal }),
    upload: (path, formData, options = {}) => {
      const description: RequestDescription = {
        method: options.method ?? "POST",
        multipart: formData,
        signal: options.signal,
      };
      if (options.uploadTimeoutMs !== undefined) description.uploadTimeoutMs = options.uploadTimeoutMs;
      return session.request(path, description);
    },
    image: (path, signal) => session.readImage(path, { signal }),
    streamSse: async (path, options) => {
      const { onEvent, ...rest } = options;
      const response = await session.stream(path, rest);
      await readEventStream(response, onEvent, rest.signal);
    },
  };
}
