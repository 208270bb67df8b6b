// The fake school service for tests and demo runs: serves the built web application and the
// "/api/" contract on one origin, over HTTP and (with a test certificate) HTTPS, with per-test
// overrides, a request log and the service clock header. It listens on loopback only.
//
//   node tests/fake-service/server.mjs [--port N] [--https-port N] [--tls-dir DIR] [--app-dir DIR]
//                                      [--data-set demo|large|large-300|large-30k]
//
// Control API (same origin, tests only):
//   POST   /__control/reset          forget tokens, overrides, log and clock offset
//   POST   /__control/overrides      one override or a list (see `Override` below)
//   GET    /__control/log            the API requests seen so far
//   DELETE /__control/log            clear the log
//   POST   /__control/clock          {"offsetMs": n}: the service clock runs n ms ahead
//   GET    /__control/tokens         the tokens that are still valid
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, readFileSync, statSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { answerApi } from "./api.mjs";
import { contract, webRoot } from "./contract.mjs";
import { DATA_SETS, demoData } from "./demo-data.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const { API_PREFIX, HEADERS } = contract;
const MAX_BODY_BYTES = 1024 * 1024;
// Uploaded images live beside the API on the service host; tests serve them through overrides.
const UPLOADS_PREFIX = "/uploads/";

const MEDIA_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".ico": "image/x-icon",
};

/**
 * @typedef {object} Override
 * @property {string} path          exact path to answer (without the query)
 * @property {string} [method]      only this method
 * @property {number} [times]       answer this many times, then fall back (default: always)
 * @property {number} [status]      HTTP status (default 200)
 * @property {Record<string,string>} [headers]
 * @property {unknown} [data]       answered as the success envelope's payload
 * @property {unknown} [body]       answered as this whole JSON document
 * @property {string} [raw]         answered as this text, unchanged
 * @property {string} [rawBase64]   answered as these bytes
 * @property {{data: string, delayMs?: number}[]} [chunks]  streamed pieces, then the end
 * @property {number} [delayMs]     wait before answering
 * @property {boolean} [hang]       never answer
 * @property {boolean} [destroy]    drop the connection without an answer
 * @property {string|null} [serverNow]  the "X-Server-Now" text, or null to leave it out
 */

function freshState(dataSet) {
  return { data: demoData(dataSet), tokens: new Map(), smsCodes: new Map(), overrides: [], log: [], clockOffsetMs: 0 };
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const pieces = [];
    let size = 0;
    request.on("data", (piece) => {
      size += piece.length;
      if (size > MAX_BODY_BYTES) {
        reject(new Error("body too large"));
        request.destroy();
        return;
      }
      pieces.push(piece);
    });
    request.on("end", () => resolve(Buffer.concat(pieces)));
    request.on("error", reject);
  });
}

function parseJson(bytes) {
  if (bytes.length === 0) return undefined;
  try {
    return JSON.parse(bytes.toString("utf8"));
  } catch {
    return undefined;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function sendJson(response, status, value, headers = {}) {
  const text = JSON.stringify(value);
  response.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    "Cache-Control": "no-store",
    ...headers,
  });
  response.end(text);
}

function serverNowHeader(state) {
  return new Date(Date.now() + state.clockOffsetMs).toUTCString();
}

function takeOverride(state, method, pathname) {
  const index = state.overrides.findIndex(
    (candidate) => candidate.path === pathname && (candidate.method === undefined || candidate.method.toUpperCase() === method),
  );
  if (index === -1) return undefined;
  const override = state.overrides[index];
  if (typeof override.times === "number") {
    override.times -= 1;
    if (override.times <= 0) state.overrides.splice(index, 1);
  }
  return override;
}

async function answerOverride(state, override, request, response) {
  if (override.delayMs) await sleep(override.delayMs);
  if (override.destroy) {
    request.socket.destroy();
    return;
  }
  if (override.hang) return;
  const headers = { "Cache-Control": "no-store", ...override.headers };
  if (override.serverNow !== null) headers[HEADERS.serverNow] = override.serverNow ?? serverNowHeader(state);
  const status = override.status ?? 200;
  if (override.chunks) {
    response.writeHead(status, { "Content-Type": "text/event-stream", ...headers });
    for (const chunk of override.chunks) {
      if (chunk.delayMs) await sleep(chunk.delayMs);
      if (response.destroyed) return;
      response.write(chunk.data);
    }
    response.end();
    return;
  }
  let bytes;
  if (override.rawBase64 !== undefined) bytes = Buffer.from(override.rawBase64, "base64");
  else if (override.raw !== undefined) bytes = Buffer.from(override.raw, "utf8");
  else {
    const value = override.body !== undefined ? override.body : { [contract.ENVELOPE.ok]: true, [contract.ENVELOPE.payload]: override.data ?? null };
    bytes = Buffer.from(JSON.stringify(value), "utf8");
    headers["Content-Type"] ??= "application/json; charset=utf-8";
  }
  response.writeHead(status, headers);
  response.end(bytes);
}

function serveStatic(root, relative, response) {
  const base = path.resolve(root);
  const wanted = path.resolve(base, `.${relative === "/" || relative === "" ? "/index.html" : decodeURIComponent(relative)}`);
  if (wanted !== base && !wanted.startsWith(base + path.sep)) {
    sendJson(response, 404, { error: "not found" });
    return;
  }
  let file = wanted;
  if (existsSync(file) && statSync(file).isDirectory()) file = path.join(file, "index.html");
  if (!existsSync(file) || !statSync(file).isFile()) {
    sendJson(response, 404, { error: "not found" });
    return;
  }
  response.writeHead(200, {
    "Content-Type": MEDIA_TYPES[path.extname(file)] ?? "application/octet-stream",
    "Cache-Control": "no-store",
  });
  createReadStream(file).pipe(response);
}

async function handleControl(state, reset, request, response, pathname) {
  const body = parseJson(await readBody(request));
  const route = `${request.method} ${pathname}`;
  switch (route) {
    case "POST /__control/reset":
      reset();
      return sendJson(response, 200, { ok: true });
    case "POST /__control/overrides":
      state.overrides.push(...(Array.isArray(body) ? body : [body]).filter((entry) => entry && typeof entry.path === "string"));
      return sendJson(response, 200, { ok: true, count: state.overrides.length });
    case "GET /__control/log":
      return sendJson(response, 200, state.log);
    case "DELETE /__control/log":
      state.log.length = 0;
      return sendJson(response, 200, { ok: true });
    case "POST /__control/clock":
      state.clockOffsetMs = Number(body?.offsetMs) || 0;
      return sendJson(response, 200, { ok: true });
    case "GET /__control/tokens":
      return sendJson(response, 200, [...state.tokens.keys()]);
    default:
      return sendJson(response, 404, { error: "unknown control route" });
  }
}

/**
 * Starts the service. `appDir` defaults to the built school app; `mounts` maps extra path
 * prefixes (such as "/__harness/") to folders.
 */
export async function startFakeService(options = {}) {
  const host = options.host ?? "127.0.0.1";
  const appDir = options.appDir ?? path.join(webRoot, "apps/school/dist");
  const mounts = Object.entries(options.mounts ?? {});
  const dataSet = options.dataSet ?? "demo";
  if (!DATA_SETS.includes(dataSet)) throw new Error(`unknown data set ${dataSet}`);
  let state = freshState(dataSet);
  const reset = () => {
    state = freshState(dataSet);
  };

  async function handle(request, response) {
    const url = new URL(request.url ?? "/", "http://fake.invalid");
    const { pathname } = url;
    try {
      if (pathname.startsWith("/__control/")) return await handleControl(state, reset, request, response, pathname);
      const uploads = pathname.startsWith(UPLOADS_PREFIX);
      if (pathname.startsWith(API_PREFIX) || uploads) {
        const bytes = await readBody(request);
        const entry = {
          method: request.method,
          path: pathname + url.search,
          headers: { ...request.headers },
          body: bytes.toString("utf8"),
          at: Date.now(),
        };
        state.log.push(entry);
        const override = takeOverride(state, request.method, pathname);
        if (override) return await answerOverride(state, override, request, response);
        if (uploads) return sendJson(response, 404, { [contract.ENVELOPE.ok]: false, [contract.ENVELOPE.code]: "NOT_FOUND" });
        const answer = answerApi(state, {
          method: request.method,
          pathname,
          search: url.searchParams,
          headers: request.headers,
          json: parseJson(bytes),
        });
        return sendJson(response, answer.status, answer.body, { [HEADERS.serverNow]: serverNowHeader(state) });
      }
      for (const [prefix, folder] of mounts) {
        if (pathname.startsWith(prefix)) return serveStatic(folder, pathname.slice(prefix.length - 1), response);
      }
      return serveStatic(appDir, pathname, response);
    } catch (error) {
      if (!response.headersSent) sendJson(response, 500, { ok: false, code: "FAKE_SERVICE_FAILURE", message: String(error) });
      else response.destroy();
    }
  }

  const servers = [];
  const listen = (server, port) =>
    new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, host, () => resolve(server.address().port));
    });

  const httpServer = http.createServer(handle);
  servers.push(httpServer);
  const httpPort = await listen(httpServer, options.httpPort ?? 0);
  let httpsOrigin;
  if (options.tls) {
    const httpsServer = https.createServer({ key: options.tls.key, cert: options.tls.cert }, handle);
    servers.push(httpsServer);
    const httpsPort = await listen(httpsServer, options.httpsPort ?? 0);
    httpsOrigin = `https://${host}:${httpsPort}`;
  }
  for (const server of servers) server.keepAliveTimeout = 1000;

  return {
    httpOrigin: `http://${host}:${httpPort}`,
    httpsOrigin,
    get state() {
      return state;
    },
    reset,
    close: () =>
      Promise.all(
        servers.map(
          (server) =>
            new Promise((resolve) => {
              server.close(() => resolve());
              server.closeAllConnections();
            }),
        ),
      ),
  };
}

/** Makes a test certificate authority and server certificate in a new temporary folder. */
export function makeTestCertificates(names = ["localhost", "127.0.0.1"], outDir = mkdtempSync(path.join(os.tmpdir(), "qb-test-ca-"))) {
  execFileSync(path.join(here, "make-test-ca.sh"), [outDir, ...names], { stdio: ["ignore", "ignore", "inherit"] });
  return {
    dir: outDir,
    caFile: path.join(outDir, "ca.crt"),
    key: readFileSync(path.join(outDir, "server.key")),
    cert: readFileSync(path.join(outDir, "server.crt")),
  };
}

function argument(name) {
  const index = process.argv.indexOf(name);
  return index === -1 ? undefined : process.argv[index + 1];
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const httpsPort = argument("--https-port");
  let tls;
  let caFile;
  if (httpsPort !== undefined) {
    const tlsDir = argument("--tls-dir");
    if (tlsDir) {
      tls = { key: readFileSync(path.join(tlsDir, "server.key")), cert: readFileSync(path.join(tlsDir, "server.crt")) };
      caFile = path.join(tlsDir, "ca.crt");
    } else {
      const names = (argument("--names") ?? "localhost,127.0.0.1").split(",");
      const made = makeTestCertificates(names);
      tls = made;
      caFile = made.caFile;
    }
  }
  const service = await startFakeService({
    httpPort: Number(argument("--port") ?? 0),
    httpsPort: httpsPort === undefined ? undefined : Number(httpsPort),
    tls,
    appDir: argument("--app-dir"),
    dataSet: argument("--data-set"),
  });
  process.stdout.write(`${JSON.stringify({ http: service.httpOrigin, https: service.httpsOrigin, ca: caFile })}\n`);
  const stop = () => service.close().then(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
