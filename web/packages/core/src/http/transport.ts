// Which transport carries a request and from which origin: the host's HTTP bridge (or its
// system-HTTP plugin) towards the service host inside the desktop host, the page's own fetch
// towards the page's own origin in a plain browser.
import { hostHttpFetch } from "./hostHttp";
import { isInsideHost, systemHttpEnabled } from "./hostBridge";
import { SERVICE_ORIGIN } from "./settings";
import { systemHttpFetch } from "./systemHttp";
import type { FetchFunction, Transport } from "./types";

/** The page's own fetch, bound to the page; one function for the life of the page. */
export const pageFetch: FetchFunction = (input, init) => globalThis.fetch(input, init);

export interface TransportChoice {
  transport: Transport;
  baseOrigin: string | undefined;
}

function pageOrigin(): string | undefined {
  const location = (globalThis as { location?: { origin?: unknown } }).location;
  return typeof location?.origin === "string" ? location.origin : undefined;
}

/** Chooses the transport; inside the host the caller has already confirmed the host's identity. */
export function chooseTransport(fetchFunction: FetchFunction): TransportChoice {
  if (isInsideHost()) {
    return {
      transport: systemHttpEnabled() ? systemHttpFetch : (input, init) => hostHttpFetch(input, init),
      baseOrigin: SERVICE_ORIGIN,
    };
  }
  return { transport: (input, init) => fetchFunction(input, init), baseOrigin: pageOrigin() };
}
