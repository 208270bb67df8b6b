import { afterEach, describe, expect, test, vi } from "vitest";
import { translate } from "../i18n";
import { greetingFor, noteServerTime, resetClockOffset, serverNow } from "./timeSync";

afterEach(() => {
  vi.useRealTimers();
  resetClockOffset();
});

describe("greetingFor", () => {
  test.each<[string, string, string]>([
    ["04:59 in Shanghai", "2026-03-01T20:59:00Z", "common.greeting.evening"],
    ["05:00 in Shanghai", "2026-03-01T21:00:00Z", "common.greeting.morning"],
    ["11:59 in Shanghai", "2026-03-02T03:59:00Z", "common.greeting.morning"],
    ["12:00 in Shanghai", "2026-03-02T04:00:00Z", "common.greeting.afternoon"],
    ["17:59 in Shanghai", "2026-03-02T09:59:00Z", "common.greeting.afternoon"],
    ["18:00 in Shanghai", "2026-03-02T10:00:00Z", "common.greeting.evening"],
    ["midnight in Shanghai", "2026-03-01T16:00:00Z", "common.greeting.evening"],
  ])("%s", (_label, serverTime, key) => {
    // The device's clock is a day off; the greeting follows the server's clock.
    vi.useFakeTimers({ now: Date.parse("2026-03-05T00:00:00Z") });
    noteServerTime(new Date(serverTime).toUTCString(), 0);
    expect(greetingFor("Asia/Shanghai", "  王老师 ", "zh")).toBe(translate("zh", key, { name: "王老师" }));
  });

  test("a zone name follows the school's zone, not the device's", () => {
    vi.useFakeTimers({ now: Date.parse("2026-03-02T01:00:00Z") });
    expect(greetingFor("America/New_York", "A", "en")).toBe(translate("en", "common.greeting.evening", { name: "A" }));
    expect(greetingFor("Asia/Tokyo", "A", "en")).toBe(translate("en", "common.greeting.morning", { name: "A" }));
  });

  test("offset notes: a later answer replaces the earlier one", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    noteServerTime(new Date(2_000_000).toUTCString(), 0);
    noteServerTime(new Date(1_000_000).toUTCString(), -5);
    expect(serverNow()).toBe(1_000_000);
    noteServerTime("   ", 0);
    expect(serverNow()).toBe(1_000_000);
  });
});
