import { afterEach, describe, expect, test, vi } from "vitest";
import { checkVaultRecord, createVaultHolder, probeVault, readVaultCode } from "./vault";

type Handler = (args: unknown) => unknown;

function stubHost(handlers: Record<string, Handler>) {
  const calls: Array<[string, unknown]> = [];
  vi.stubGlobal("__QB_HOST__", {
    invoke: async (cmd: string, args?: unknown) => {
      calls.push([cmd, args]);
      const handler = handlers[cmd];
      if (!handler) throw `command ${cmd} not found`;
      return handler(args);
    },
  });
  return calls;
}

const reject = (value: unknown) => () => {
  throw value;
};

afterEach(() => vi.unstubAllGlobals());

describe("probeVault", () => {
  test("outside the host there is no vault and nothing is called", async () => {
    expect(await probeVault("school")).toBeNull();
  });

  test.each<[string, Record<string, Handler>, boolean]>([
    ["present", { "plugin:vault|vault_status": () => ({ state: "present", backend: "secret-service" }) }, true],
    ["locked", { "plugin:vault|vault_status": () => ({ state: "locked", backend: "secret-service" }) }, true],
    ["absent", { "plugin:vault|vault_status": () => ({ state: "absent", backend: "secret-service" }) }, true],
    ["status unsupported", { "plugin:vault|vault_status": () => ({ state: "unsupported", backend: "none" }) }, false],
    ["rejected as unsupported", { "plugin:vault|vault_status": reject({ code: "unsupported" }) }, false],
    ["rejected with the text unsupported", { "plugin:vault|vault_status": reject("unsupported") }, false],
    ["rejected as denied", { "plugin:vault|vault_status": reject({ code: "denied" }) }, true],
    ["rejected with anything else", { "plugin:vault|vault_status": reject("boom") }, true],
    ["a teacher host", { "plugin:app|identifier": () => "com.tovin.quillbrook.teacher" }, false],
    ["identifier query failing", { "plugin:app|identifier": reject("no") }, false],
  ])("%s", async (_label, handlers, hasVault) => {
    stubHost({ "plugin:app|identifier": () => "com.tovin.quillbrook.school", ...handlers });
    expect((await probeVault("school")) !== null).toBe(hasVault);
  });

  test("the vault operations send exactly their arguments", async () => {
    const calls = stubHost({
      "plugin:app|identifier": () => "com.tovin.quillbrook.school",
      "plugin:vault|vault_status": () => ({ state: "absent", backend: "secret-service" }),
      "plugin:vault|vault_put": () => ({ ok: true }),
      "plugin:vault|vault_get": () => null,
      "plugin:vault|vault_delete": () => ({ ok: true, existed: false }),
    });
    const vault = await probeVault("school");
    await vault?.put({ token: "t", user_id: "u", school_id: "s", extra: 1 } as never);
    await vault?.get();
    await vault?.delete();
    expect(calls.slice(2)).toEqual([
      ["plugin:vault|vault_put", { token: "t", user_id: "u", school_id: "s" }],
      ["plugin:vault|vault_get", undefined],
      ["plugin:vault|vault_delete", undefined],
    ]);
  });
});

describe("vault holder", () => {
  test("probes at most once and is possible only inside the host", async () => {
    const calls = stubHost({
      "plugin:app|identifier": () => "com.tovin.quillbrook.school",
      "plugin:vault|vault_status": () => ({ state: "absent" }),
    });
    const holder = createVaultHolder("school");
    expect(holder.possible).toBe(true);
    const [a, b] = await Promise.all([holder.get(), holder.get()]);
    expect(a).toBe(b);
    expect(calls.filter(([cmd]) => cmd === "plugin:vault|vault_status")).toHaveLength(1);
    vi.unstubAllGlobals();
    expect(createVaultHolder("school").possible).toBe(false);
    expect(createVaultHolder("school", null).possible).toBe(false);
  });

  test("runs jobs one after another, and a failed job does not block the next", async () => {
    const holder = createVaultHolder("school", null);
    const log: string[] = [];
    let releaseFirst: () => void = () => undefined;
    const first = holder.run(
      () =>
        new Promise<void>((_, rejectFirst) => {
          log.push("first:start");
          releaseFirst = () => rejectFirst(new Error("fail"));
        }),
    );
    const second = holder.run(async () => {
      log.push("second:start");
      return 2;
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(log).toEqual(["first:start"]);
    releaseFirst();
    await expect(first).rejects.toThrow("fail");
    await expect(second).resolves.toBe(2);
    expect(log).toEqual(["first:start", "second:start"]);
  });
});

describe("record check and codes", () => {
  const good = { token: "a.b-c_d", user_id: "u", school_id: "s", saved_at: 5 };
  test.each<[string, unknown, boolean]>([
    ["a good record", good, true],
    ["a token of 8,192 characters", { ...good, token: "a".repeat(8192) }, true],
    ["a token of 8,193 characters", { ...good, token: "a".repeat(8193) }, false],
    ["an empty user id", { ...good, user_id: "" }, false],
    ["a user id of 128 characters", { ...good, user_id: "u".repeat(128) }, true],
    ["a user id of 129 characters", { ...good, user_id: "u".repeat(129) }, false],
    ["a school id that is a number", { ...good, school_id: 5 }, false],
    ["an array", ["a", "u", "s"], false],
  ])("%s", (_label, value, valid) => {
    expect(checkVaultRecord(value) !== undefined).toBe(valid);
  });

  test.each<[unknown, string]>([
    ["locked", "locked"],
    [{ code: "corrupt" }, "corrupt"],
    [{ code: "LOCKED" }, "denied"],
    [new Error("absent"), "denied"],
    [null, "denied"],
  ])("reads %o as %s", (reason, code) => {
    expect(readVaultCode(reason, "denied")).toBe(code);
  });
});
