// Shapes shared by the request layer.

export type RequestKind = "json" | "sse" | "image";

export interface RequestDescription {
  method?: string;
  body?: unknown;
  multipart?: FormData;
  uploadTimeoutMs?: number;
  guestDevice?: string;
  signal?: AbortSignal | null;
}

export type FetchFunction = (input: string, init: RequestInit) => Promise<Response>;

/** A transport receives the request kind as well, for transports that time requests themselves. */
export type Transport = (input: string, init: RequestInit, kind: RequestKind) => Promise<Response>;

/** A hook that may turn one request into another before anything else happens. */
export type RequestRewrite = (
  path: string,
  description: RequestDescription,
  fetchFunction: FetchFunction,
) => { path: string; description: RequestDescription };

export interface SseEvent {
  event: string;
  data: string;
  id?: string;
}
