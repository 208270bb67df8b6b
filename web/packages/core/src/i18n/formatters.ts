// Message, date and number formatting for the catalogs' locales.
//
// Every formatter works in a locale's "formatting locale": its language tag plus one fixed
// Unicode extension, so that all locales agree on the digits they show (scores, counts and
// identifiers must read the same for Arabic, Bengali or Urdu readers as for everyone else).

import { IntlMessageFormat, type PrimitiveType } from "intl-messageformat";

/** The values a message may be formatted with. */
export type MessageValues = Record<string, PrimitiveType>;

/** Appended to every language tag before it reaches `Intl` or the message compiler. */
export const FORMATTING_LOCALE_SUFFIX = "-u-nu-latn";

/** Simplified Chinese as mainland China writes it; "zh" alone leaves the region to the platform. */
const SIMPLIFIED_CHINESE_TAG = "zh-CN";

/** The zone a school without a usable time zone is shown in; the service runs on China time. */
export const DEFAULT_TIME_ZONE = "Asia/Shanghai";

const MAX_TIME_ZONE_LENGTH = 80;

/** The cache is emptied wholesale once it holds more than this many compiled messages. */
export const MESSAGE_CACHE_LIMIT = 4000;

const DEFAULT_DATE_OPTIONS: Intl.DateTimeFormatOptions = {
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
};

const DEFAULT_DATE_TIME_OPTIONS: Intl.DateTimeFormatOptions = {
  dateStyle: "medium",
  timeStyle: "short",
};

/**
 * The tag for the document's `lang` attribute and the language selector's options: the locale
 * tag itself, except that "zh" names its region.
 */
export function localeLanguageTag(locale: string): string {
  return locale === "zh" ? SIMPLIFIED_CHINESE_TAG : locale;
}

/** The locale that all date, number and message formatting of `locale` uses. */
export function formattingLocale(locale: string): string {
  return localeLanguageTag(locale) + FORMATTING_LOCALE_SUFFIX;
}

const compiledMessages = new Map<string, IntlMessageFormat>();

/**
 * Formats an ICU message text for `locale`, compiling it at most once per formatting locale,
 * key and text. Throws when the text does not compile or the values do not fit it; the caller
 * decides what to show instead.
 */
export function formatMessage(
  text: string,
  locale: string,
  key: string,
  values?: MessageValues,
): string {
  const formatLocale = formattingLocale(locale);
  const cacheKey = `${formatLocale}\u0000${key}\u0000${text}`;
  let compiled = compiledMessages.get(cacheKey);
  if (compiled === undefined) {
    compiled = new IntlMessageFormat(text, formatLocale);
    if (compiledMessages.size > MESSAGE_CACHE_LIMIT) compiledMessages.clear();
    compiledMessages.set(cacheKey, compiled);
  }
  const result: unknown = compiled.format(values);
  if (typeof result === "string") return result;
  return Array.isArray(result) ? result.map(String).join("") : String(result);
}

/** A usable IANA time-zone name: the trimmed `zone` when the platform accepts it, else the default. */
export function normalizeTimeZone(zone: unknown): string {
  if (typeof zone !== "string") return DEFAULT_TIME_ZONE;
  const trimmed = zone.trim();
  if (trimmed === "" || trimmed.length > MAX_TIME_ZONE_LENGTH) return DEFAULT_TIME_ZONE;
  try {
    new Intl.DateTimeFormat("en", { timeZone: trimmed });
    return trimmed;
  } catch {
    return DEFAULT_TIME_ZONE;
  }
}

function toValidDate(date: unknown): Date | null {
  // The date constructor reads null and booleans as instants near 1970; for a caller they
  // mean "no date", which must not show as 1 January 1970.
  if (date === null || typeof date === "boolean") return null;
  let value: Date;
  try {
    value = date instanceof Date ? date : new Date(date as string | number);
  } catch {
    // Symbols and big integers cannot become dates.
    return null;
  }
  return Number.isNaN(value.getTime()) ? null : value;
}

function formatWith(locale: string, date: Date, options: Intl.DateTimeFormatOptions): string {
  try {
    return new Intl.DateTimeFormat(formattingLocale(locale), options).format(date);
  } catch {
    // Conflicting options (a date style together with a year, say) make the input unusable.
    return "";
  }
}

/**
 * A date for `locale`; in `timeZone` when one is given (normalised), otherwise in the device's
 * own zone. An unusable date gives the empty text.
 */
export function formatDate(
  locale: string,
  date: unknown,
  options?: Intl.DateTimeFormatOptions,
  timeZone?: string | null,
): string {
  const value = toValidDate(date);
  if (value === null) return "";
  const base = options ?? DEFAULT_DATE_OPTIONS;
  const withZone =
    timeZone === undefined || timeZone === null
      ? base
      : { ...base, timeZone: normalizeTimeZone(timeZone) };
  return formatWith(locale, value, withZone);
}

/**
 * A date and time for `locale`, always in the school's zone: a missing or unusable `timeZone`
 * means the default zone, never the device's.
 */
export function formatDateTime(
  locale: string,
  date: unknown,
  timeZone?: string | null,
  options?: Intl.DateTimeFormatOptions,
): string {
  const value = toValidDate(date);
  if (value === null) return "";
  const base = options ?? DEFAULT_DATE_TIME_OPTIONS;
  return formatWith(locale, value, { ...base, timeZone: normalizeTimeZone(timeZone) });
}

/** A number for `locale`; anything but a finite number gives the empty text. */
export function formatNumber(
  locale: string,
  value: unknown,
  options?: Intl.NumberFormatOptions,
): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "";
  try {
    return new Intl.NumberFormat(formattingLocale(locale), options).format(value);
  } catch {
    return "";
  }
}
