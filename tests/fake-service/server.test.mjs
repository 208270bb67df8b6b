// Checks of the fake service itself: the contract it speaks, its control API, and HTTPS with
// the generated test certificate authority.   node --test tests/fake-service/
import assert from "node:assert/strict";
import https from "node:https";
import { readFileSync, rmSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { contract } from "./contract.mjs";
import { DEMO_PASSWORD } from "./demo-data.mjs";
import { makeTestCertificates, startFakeService } from "./server.mjs";

const { ENVELOPE, HEADERS, PATHS } = contract;
let service;
let certificates;

before(async () => {
  certificates = makeTestCertificates(["localhost", "127.0.0.1"]);
  service = await startFakeService({ tls: certificates });
});
after(async () => {
  await service?.close();
  if (certificates) rmSync(certificates.dir, { recursive: true, force: true });
});

async function call(path, { method = "GET", body, token, appId = "school" } = {}) {
  const headers = { [HEADERS.appId]: appId };
  if (token) headers.Authorization = `${contract.AUTH_SCHEME} ${token}`;
  if (body !== undefined) headers["Content-Type"] = "application/json";
  const response = await fetch(service.httpOrigin + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: response.status, headers: response.headers, json: await response.json() };
}

describe("sign-in contract", () => {
  test("sign in, confirm, sign out, and the token is gone", async () => {
    const login = await call(PATHS.login, { method: "POST", body: { account: "admin", password: DEMO_PASSWORD } });
    assert.equal(login.status, 200);
    assert.equal(login.json[ENVELOPE.ok], true);
    const { token, app_id: appId, user, school } = login.json[ENVELOPE.payload];
    assert.match(token, /^[A-Za-z0-9_.-]{1,8192}$/);
    assert.equal(appId, "school");
    assert.equal(user.role, "admin");
    assert.equal(school.id, user.school_id);
    assert.ok(!Number.isNaN(Date.parse(login.headers.get(HEADERS.serverNow))));

    const me = await call(PATHS.me, { token });
    assert.deepEqual(me.json[ENVELOPE.payload].user, user);
    assert.equal((await call(PATHS.logout, { method: "POST", token })).status, 200);
    const after = await call(PATHS.me, { token });
    assert.equal(after.status, 401);
    assert.equal(after.json[ENVELOPE.code], "TOKEN_EXPIRED");
  });

  for (const [label, account, password, status, code] of [
    ["wrong password", "admin", "nope", 401, "INVALID_CREDENTIALS"],
    ["teacher in the school edition", "teacher", DEMO_PASSWORD, 403, "ROLE_MISMATCH"],
  ]) {
    test(label, async () => {
      const answer = await call(PATHS.login, { method: "POST", body: { account, password } });
      assert.equal(answer.status, status);
      assert.equal(answer.json[ENVELOPE.ok], false);
      assert.equal(answer.json[ENVELOPE.code], code);
    });
  }

  test("a token of one edition is refused for another", async () => {
    const login = await call(PATHS.login, { method: "POST", body: { account: "admin", password: DEMO_PASSWORD } });
    const me = await call(PATHS.me, { token: login.json.data.token, appId: "teacher" });
    assert.equal(me.json[ENVELOPE.code], "APP_TOKEN_MISMATCH");
  });
});

describe("control API", () => {
  test("an override answers a fixed number of times and the log records the request", async () => {
    await fetch(`${service.httpOrigin}/__control/reset`, { method: "POST" });
    await fetch(`${service.httpOrigin}/__control/overrides`, {
      method: "POST",
      body: JSON.stringify({ path: "/api/anything", status: 503, raw: "down", times: 1, serverNow: "garbage" }),
    });
    const first = await fetch(`${service.httpOrigin}/api/anything?x=1`);
    assert.equal(first.status, 503);
    assert.equal(await first.text(), "down");
    assert.equal(first.headers.get(HEADERS.serverNow), "garbage");
    const second = await fetch(`${service.httpOrigin}/api/anything`);
    assert.equal(second.status, 401);
    const log = await (await fetch(`${service.httpOrigin}/__control/log`)).json();
    assert.deepEqual(log.map((entry) => entry.path), ["/api/anything?x=1", "/api/anything"]);
  });

  test("static files cannot be read outside their folder", async () => {
    const answer = await fetch(`${service.httpOrigin}/..%2f..%2fpackage.json`);
    assert.equal(answer.status, 404);
  });
});

describe("HTTPS", () => {
  test("answers over TLS with a certificate that the test authority signed", async () => {
    const url = new URL(PATHS.me, service.httpsOrigin);
    const status = await new Promise((resolve, reject) => {
      https
        .get(url, { ca: readFileSync(certificates.caFile), headers: { [HEADERS.appId]: "school" } }, (response) => {
          response.resume();
          resolve(response.statusCode);
        })
        .on("error", reject);
    });
    assert.equal(status, 401);
  });

  test("refuses a client that does not trust the test authority", async () => {
    await assert.rejects(
      new Promise((resolve, reject) => https.get(new URL(PATHS.me, service.httpsOrigin), resolve).on("error", reject)),
      /self[- ]signed|unable to verify|certificate/i,
    );
  });
});

describe("disabled accounts", () => {
  test("sign in with their record, and are refused everywhere but identity and sign-out", async () => {
    const login = await call(PATHS.login, { method: "POST", body: { account: "disabled", password: DEMO_PASSWORD } });
    const { token, user } = login.json[ENVELOPE.payload];
    assert.equal(user.status, "disabled");
    assert.equal(user.disabled, true);
    assert.equal((await call(PATHS.me, { token })).status, 200);
    const other = await call("/api/org/users", { token });
    assert.equal(other.status, 403);
    assert.equal(other.json[ENVELOPE.code], "ACCOUNT_DISABLED");
  });
});
