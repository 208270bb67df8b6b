// A test page that runs the real web core (session, request client, error texts) in the
// browser against the fake service, and exposes it to the browser tests.
import {
  createRequestClient,
  createSession,
  errorText,
  isInsideHost,
  serverNow,
  type SessionSnapshot,
  type SseEvent,
} from "@quillbrook/core";

export type Outcome<T> =
  | { ok: true; value: T }
  | { ok: false; error: { name: string; kind?: string; code?: string; message: string; status?: number; text: string } };

function outcome<T>(work: Promise<T>): Promise<Outcome<T>> {
  return work.then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => {
      const value = (error ?? {}) as Record<string, unknown>;
      return {
        ok: false as const,
        error: {
          name: String(value.name ?? typeof error),
          kind: typeof value.kind === "string" ? value.kind : undefined,
          code: typeof value.code === "string" ? value.code : undefined,
          message: String(value.message ?? error),
          status: typeof value.status === "number" ? value.status : undefined,
          text: errorText(error, "en"),
        },
      };
    },
  );
}

const session = createSession("school");
const api = createRequestClient(session);
const output = document.getElementById("snapshot") as HTMLOutputElement;
const render = () => {
  const snapshot = session.getSnapshot();
  output.dataset.phase = snapshot.phase;
  output.textContent = JSON.stringify(snapshot);
};
session.subscribe(render);
render();

const harness = {
  insideHost: isInsideHost(),
  ready: outcome(session.restore()),
  snapshot: (): SessionSnapshot => session.getSnapshot(),
  login: (account: string, password: string) => outcome(session.login({ account, password })),
  logout: () => outcome(session.logout()),
  restore: () => outcome(session.restore()),
  revalidate: () => outcome(session.revalidate()),
  get: (path: string) => outcome(api.get(path)),
  post: (path: string, body: unknown) => outcome(api.post(path, body)),
  image: (path: string) => outcome(api.image(path).then((blob) => ({ type: blob.type, size: blob.size }))),
  stream: (path: string) => {
    const events: SseEvent[] = [];
    return outcome(api.streamSse(path, { onEvent: (event) => events.push(event) }).then(() => events));
  },
  serverNow,
};

declare global {
  interface Window {
    __qbHarness: typeof harness;
  }
}
window.__qbHarness = harness;
