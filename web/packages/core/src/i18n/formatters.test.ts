import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  DEFAULT_TIME_ZONE,
  formatDate,
  formatDateTime,
  formatNumber,
  formattingLocale,
  normalizeTimeZone,
} from "./formatters";

// 03:00 on 2 January in UTC is still 1 January in New York and in Los Angeles (the device's
// zone in these tests), so the day and hour show which zone a formatter used.
const MOMENT = new Date(Date.UTC(2025, 0, 2, 3, 0));

/** Intl may use narrow or no-break spaces; the tests compare the visible text. */
function plain(text: string): string {
  return text.replace(/\s/gu, " ");
}

beforeEach(() => vi.stubEnv("TZ", "America/Los_Angeles"));
afterEach(() => vi.unstubAllEnvs());

describe("normalizeTimeZone", () => {
  test.each<[unknown, string]>([
    ["Asia/Tokyo", "Asia/Tokyo"],
    ["  Europe/Paris\t", "Europe/Paris"],
    ["UTC", "UTC"],
    ["Mars/Olympus_Mons", DEFAULT_TIME_ZONE],
    ["", DEFAULT_TIME_ZONE],
    ["   ", DEFAULT_TIME_ZONE],
    [`Asia/${"x".repeat(80)}`, DEFAULT_TIME_ZONE],
    [null, DEFAULT_TIME_ZONE],
    [undefined, DEFAULT_TIME_ZONE],
    [480, DEFAULT_TIME_ZONE],
  ])("%j gives %s", (zone, expected) => {
    expect(normalizeTimeZone(zone)).toBe(expected);
  });
});

describe("formatDateTime", () => {
  test.each<[string, string | null | undefined, string]>([
    ["the school's zone", "America/New_York", "2025年1月1日 22:00"],
    ["a zone with blanks around it", "  America/New_York  ", "2025年1月1日 22:00"],
    ["an unknown zone means the default zone", "Nowhere/Land", "2025年1月2日 11:00"],
    ["no zone means the default zone, not the device's", undefined, "2025年1月2日 11:00"],
    ["a null zone likewise", null, "2025年1月2日 11:00"],
  ])("%s", (_label, zone, expected) => {
    expect(plain(formatDateTime("zh", MOMENT, zone))).toBe(expected);
  });

  test("takes other options, still in the school's zone", () => {
    expect(formatDateTime("en", MOMENT, "Asia/Tokyo", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" })).toBe("12:00");
  });

  test.each<[unknown]>([["not a date"], [Number.NaN], [new Date(Number.NaN)], [{}], [Symbol("when")], [10n]])(
    "an unusable date %s gives the empty text",
    (date) => {
      expect(formatDateTime("en", date, "Asia/Shanghai")).toBe("");
    },
  );
});

describe("formatDate", () => {
  test.each<[string, string, string | undefined, string]>([
    ["without a zone the device's zone applies", "en", undefined, "01/01/2025"],
    ["a given zone is used", "en", "Asia/Tokyo", "01/02/2025"],
    ["an unknown given zone means the default zone", "en", "Not/AZone", "01/02/2025"],
    ["Simplified Chinese", "zh", "Asia/Shanghai", "2025/01/02"],
    ["German", "de", "Europe/Berlin", "02.01.2025"],
    ["Arabic keeps Latin digits", "ar", "UTC", "02\u200f/01\u200f/2025"],
    ["Bengali keeps Latin digits", "bn", "UTC", "02/01/2025"],
  ])("%s", (_label, locale, zone, expected) => {
    expect(plain(formatDate(locale, MOMENT, undefined, zone))).toBe(expected);
  });

  test("accepts date texts and timestamps, and its own options", () => {
    expect(formatDate("en", "2025-03-04T00:00:00Z", undefined, "UTC")).toBe("03/04/2025");
    expect(formatDate("en", Date.UTC(2025, 2, 4), { month: "long", day: "2-digit" }, "UTC")).toBe("March 04");
  });

  test("options that contradict each other give the empty text", () => {
    expect(formatDate("en", MOMENT, { dateStyle: "long", year: "numeric" })).toBe("");
  });

  test.each<[unknown]>([["31/31/2025"], [Number.POSITIVE_INFINITY], [undefined], [null], [true], [false]])(
    "an unusable date %s gives the empty text",
    (date) => {
      expect(formatDate("en", date)).toBe("");
      expect(formatDateTime("en", date)).toBe("");
    },
  );
});

describe("formatNumber", () => {
  test.each<[string, string, unknown, Intl.NumberFormatOptions | undefined, string]>([
    ["English grouping", "en", 1234567, undefined, "1,234,567"],
    ["German grouping", "de", 1234567, undefined, "1.234.567"],
    ["Arabic keeps Latin digits", "ar", 1234, undefined, "1,234"],
    ["Hindi keeps Latin digits", "hi", 120, undefined, "120"],
    ["options are passed on", "en", 12.345, { maximumFractionDigits: 1 }, "12.3"],
    ["NaN", "en", Number.NaN, undefined, ""],
    ["infinity", "en", Number.POSITIVE_INFINITY, undefined, ""],
    ["negative infinity", "en", Number.NEGATIVE_INFINITY, undefined, ""],
    ["a numeric text is no number", "en", "12", undefined, ""],
    ["null", "en", null, undefined, ""],
    ["a big integer is no number", "en", 12n, undefined, ""],
    ["impossible options", "en", 1, { maximumFractionDigits: 200 }, ""],
  ])("%s", (_label, locale, value, options, expected) => {
    expect(formatNumber(locale, value, options)).toBe(expected);
  });
});

describe("formattingLocale", () => {
  test.each<[string, string]>([
    ["zh", "zh-CN-u-nu-latn"],
    ["zh-TW", "zh-TW-u-nu-latn"],
    ["pt-BR", "pt-BR-u-nu-latn"],
    ["ur", "ur-u-nu-latn"],
  ])("%s formats as %s", (locale, expected) => {
    expect(formattingLocale(locale)).toBe(expected);
    expect(() => new Intl.NumberFormat(expected)).not.toThrow();
  });
});
