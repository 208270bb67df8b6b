// A stand-in for the desktop host's command bridge, installed into the page before any script
// runs. It follows docs/host-bridge.md: the HTTP bridge commands carry the request to the fake
// service (on the page's own origin) in place of the service host, and the vault keeps its
// record in the page's local storage so that it survives a reload.

export interface HostStubConfig {
  identifier: string;
  serviceOrigin: string;
  /** What `vault_status` answers; "reject:<code>" rejects with that code. */
  vaultStatus?: string;
  /** Rejects `vault_get` with this code instead of reading the record. */
  vaultGetError?: string;
}

export const VAULT_STORAGE_KEY = "__qbStubVault";
export const CALLS_STORAGE_KEY = "__qbStubCalls";

/** Runs in the page: must not use anything from its surroundings. */
export function installHostStub(config: HostStubConfig): void {
  const vaultKey = "__qbStubVault";
  const callsKey = "__qbStubCalls";
  const requests = new Map<number, { url: string; init: RequestInit; controller: AbortController }>();
  const bodies = new Map<number, ReadableStreamDefaultReader<Uint8Array>>();
  let nextId = 1;

  const note = (cmd: string, args: unknown) => {
    const calls = JSON.parse(sessionStorage.getItem(callsKey) ?? "[]") as unknown[];
    calls.push([cmd, args]);
    sessionStorage.setItem(callsKey, JSON.stringify(calls));
  };
  const framed = (bytes: Uint8Array, flag: number) => {
    const out = new Uint8Array(bytes.byteLength + 1);
    out.set(bytes);
    out[bytes.byteLength] = flag;
    return out.buffer;
  };
  const toPage = (url: string) => location.origin + url.slice(config.serviceOrigin.length);
  const toService = (url: string) =>
    url.startsWith(location.origin) ? config.serviceOrigin + url.slice(location.origin.length) : url;

  const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
    "plugin:app|identifier": () => config.identifier,
    "plugin:http|fetch": (args) => {
      const client = args.clientConfig as Record<string, unknown>;
      const url = String(client.url);
      if (!url.startsWith(`${config.serviceOrigin}/api/`)) throw "url not allowed on the configured scope";
      if (client.proxy !== undefined || client.danger !== undefined) throw "proxy and danger are refused";
      const id = nextId++;
      const data = client.data as number[] | null;
      requests.set(id, {
        url,
        controller: new AbortController(),
        init: {
          method: String(client.method),
          headers: client.headers as Array<[string, string]>,
          body: data ? new Uint8Array(data) : undefined,
          redirect: "manual",
        },
      });
      return id;
    },
    "plugin:http|fetch_send": async (args) => {
      const request = requests.get(Number(args.rid));
      if (!request) throw "unknown request";
      requests.delete(Number(args.rid));
      const response = await fetch(toPage(request.url), { ...request.init, signal: request.controller.signal });
      const id = nextId++;
      if (response.body) bodies.set(id, response.body.getReader());
      const headers: Array<[string, string]> = [];
      response.headers.forEach((value, name) => headers.push([name, value]));
      return { status: response.status, statusText: response.statusText, url: toService(response.url), headers, rid: id };
    },
    "plugin:http|fetch_read_body": async (args) => {
      const reader = bodies.get(Number(args.rid));
      if (!reader) return framed(new Uint8Array(), 1);
      const { done, value } = await reader.read();
      if (done) {
        bodies.delete(Number(args.rid));
        return framed(new Uint8Array(), 1);
      }
      return framed(value, 0);
    },
    "plugin:http|fetch_cancel": (args) => {
      requests.get(Number(args.rid))?.controller.abort();
      return null;
    },
    "plugin:http|fetch_cancel_body": (args) => {
      bodies.get(Number(args.rid))?.cancel().catch(() => undefined);
      bodies.delete(Number(args.rid));
      return null;
    },
    "plugin:vault|vault_status": () => {
      const status = config.vaultStatus;
      if (status?.startsWith("reject:")) throw { code: status.slice("reject:".length) };
      if (status) return { state: status, backend: "secret-service" };
      return { state: localStorage.getItem(vaultKey) ? "present" : "absent", backend: "secret-service" };
    },
    "plugin:vault|vault_get": () => {
      if (config.vaultGetError) throw { code: config.vaultGetError };
      const stored = localStorage.getItem(vaultKey);
      if (!stored) throw { code: "absent" };
      return JSON.parse(stored);
    },
    "plugin:vault|vault_put": (args) => {
      const keys = Object.keys(args).sort().join(",");
      if (keys !== "school_id,token,user_id") throw { code: "write_failed" };
      localStorage.setItem(vaultKey, JSON.stringify({ ...args, saved_at: Date.now() }));
      return { ok: true };
    },
    "plugin:vault|vault_delete": () => {
      const existed = localStorage.getItem(vaultKey) !== null;
      localStorage.removeItem(vaultKey);
      return { ok: true, existed };
    },
  };

  const bridge = {
    invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
      note(cmd, cmd === "plugin:vault|vault_put" ? { keys: Object.keys(args ?? {}) } : undefined);
      const handler = handlers[cmd];
      if (!handler) return Promise.reject(`command ${cmd} not found`);
      try {
        return Promise.resolve(handler(args ?? {}));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  };
  Object.defineProperty(window, "__QB_HOST__", { value: Object.freeze(bridge), configurable: false });
}
