// A small HTTPS server on loopback for the HTTP bridge's tests and benchmark. It prints
// "PORT <n>" once it listens, and keeps a record of what reached it (GET /api/stats).
//
//   node bridge_server.mjs <tls dir with server.crt and server.key>
import { readFileSync } from "node:fs";
import { createServer } from "node:https";
import { brotliCompressSync, deflateSync, gzipSync } from "node:zlib";

const tlsDir = process.argv[2];
const stats = { requests: [], tlsErrors: 0, endlessClosed: 0 };
const held = new Map();

const makePattern = (start, length) => {
  const out = Buffer.allocUnsafe(length);
  for (let i = 0; i < length; i++) out[i] = (start + i) % 251;
  return out;
};
// Streamed pieces are views into one prepared run of the pattern, so that the server's own work
// stays small beside the client's that the benchmark measures.
const streamPiece = 64 * 1024;
const prepared = makePattern(0, streamPiece + 251);
const pattern = (start, length) =>
  length <= streamPiece ? prepared.subarray(start % 251, (start % 251) + length) : makePattern(start, length);

// A zstd frame of raw (stored) blocks: valid for any decoder, and needs no zstd in node.
const zstdStored = (data) => {
  const head = Buffer.alloc(9);
  head.writeUInt32LE(0xfd2fb528, 0);
  head[4] = 0xa0; // single segment, 4-byte content size, no checksum
  head.writeUInt32LE(data.length, 5);
  const parts = [head];
  const block = 128 * 1024;
  let at = 0;
  do {
    const piece = data.subarray(at, at + block);
    at += piece.length;
    const header = (piece.length << 3) | (at >= data.length ? 1 : 0);
    parts.push(Buffer.from([header & 0xff, (header >> 8) & 0xff, header >> 16]), piece);
  } while (at < data.length);
  return Buffer.concat(parts);
};
const encoders = { gzip: gzipSync, deflate: deflateSync, br: brotliCompressSync, zstd: zstdStored };

const readBody = (request) =>
  new Promise((resolve) => {
    const parts = [];
    request.on("data", (part) => parts.push(part));
    request.on("end", () => resolve(Buffer.concat(parts)));
  });

const json = (response, status, value, headers = {}) => {
  const body = Buffer.from(JSON.stringify(value));
  response.writeHead(status, { "Content-Type": "application/json", "Content-Length": body.length, ...headers });
  response.end(body);
};

// Writes `total` bytes of the pattern (or forever when total is Infinity), waiting for the
// socket to drain.
const streamPattern = (response, total, onClose) => {
  let sent = 0;
  const write = () => {
    while (sent < total) {
      const length = Math.min(streamPiece, total - sent);
      const ok = response.write(pattern(sent, length));
      sent += length;
      if (!ok) {
        response.once("drain", write);
        return;
      }
    }
    response.end();
  };
  response.on("close", () => onClose && onClose());
  write();
};

const routes = {
  "/api/stats": (request, response) => json(response, 200, stats),
  "/api/echo": async (request, response, url) => {
    const body = await readBody(request);
    json(response, 200, { method: request.method, path: url.pathname, query: url.search,
                          headers: request.headers, body: body.toString("utf8") });
  },
  "/api/stream": (request, response, url) => {
    const total = Number(url.searchParams.get("bytes") || "0");
    response.writeHead(200, { "Content-Type": "application/octet-stream" });
    streamPattern(response, total);
  },
  "/api/sized": (request, response, url) => {
    const total = Number(url.searchParams.get("bytes") || "0");
    response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": total });
    streamPattern(response, total);
  },
  // The pattern of `bytes` bytes in `coding`: only when the request asks for it, or regardless
  // with force=1 (as a proxy that compresses whatever it forwards). x-wire-* tell what was sent.
  "/api/encoded": (request, response, url) => {
    const coding = url.searchParams.get("coding");
    const body = pattern(0, Number(url.searchParams.get("bytes") || "0"));
    const asked = (request.headers["accept-encoding"] || "").split(",").map((part) => part.trim().split(";")[0]);
    const encode = encoders[coding] && (url.searchParams.get("force") === "1" || asked.includes(coding));
    const wire = encode ? encoders[coding](body) : body;
    const headers = { "Content-Type": "application/octet-stream", "Content-Length": wire.length,
                      "X-Wire-Encoding": encode ? coding : "identity", "X-Wire-Length": wire.length };
    if (encode) headers["Content-Encoding"] = coding;
    response.writeHead(200, headers);
    response.end(wire);
  },
  "/api/endless": (request, response) => {
    response.writeHead(200, { "Content-Type": "application/octet-stream" });
    streamPattern(response, Infinity, () => { stats.endlessClosed++; });
  },
  "/api/redirect": (request, response, url) => {
    response.writeHead(Number(url.searchParams.get("status") || "302"),
                       { Location: url.searchParams.get("to"), "Content-Length": 0 });
    response.end();
  },
  "/api/no-content": (request, response) => { response.writeHead(204); response.end(); },
  "/api/cookie/set": (request, response, url) =>
    json(response, 200, { set: true },
         { "Set-Cookie": "qb_session=" + url.searchParams.get("value") + "; Path=/api; Secure; HttpOnly" }),
  "/api/cookie/get": (request, response) => json(response, 200, { cookie: request.headers.cookie || null }),
  // Answers only once /api/release with the same key arrives.
  "/api/hold": (request, response, url) => {
    const key = url.searchParams.get("key");
    if (!held.has(key)) held.set(key, []);
    held.get(key).push(response);
  },
  "/api/held": (request, response, url) =>
    json(response, 200, { held: (held.get(url.searchParams.get("key")) || []).length }),
  "/api/release": (request, response, url) => {
    const key = url.searchParams.get("key");
    const waiting = held.get(key) || [];
    held.delete(key);
    for (const other of waiting) json(other, 200, { released: key });
    json(response, 200, { released: waiting.length });
  },
};

const server = createServer({ key: readFileSync(tlsDir + "/server.key"), cert: readFileSync(tlsDir + "/server.crt") },
  (request, response) => {
    const url = new URL(request.url, "https://localhost");
    if (url.pathname !== "/api/stats") stats.requests.push(url.pathname + url.search);
    const route = routes[url.pathname];
    if (route) route(request, response, url);
    else json(response, 404, { missing: url.pathname });
  });
server.keepAliveTimeout = 30_000;
server.on("tlsClientError", () => { stats.tlsErrors++; });
server.listen(0, "127.0.0.1", () => {
  process.stdout.write("PORT " + server.address().port + "\n");
});
process.on("SIGTERM", () => process.exit(0));
// The test that started the server has ended once its end of standard input closes.
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
