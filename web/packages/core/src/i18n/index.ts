// The web core's language layer: the 21 locales and their catalogs, choosing a locale at start,
// looking texts up with a fixed fallback chain, and re-exporting the date and number formatters.
//
// The shell owns the current locale. Whenever it changes, the shell writes
// `localeLanguageTag(locale)` to the document element's `lang` and `localeDirection(locale)` to
// its `dir`, so that Arabic and Urdu lay the whole window out right to left.

import ar from "./catalogs/ar.json";
import bn from "./catalogs/bn.json";
import de from "./catalogs/de.json";
import en from "./catalogs/en.json";
import es from "./catalogs/es.json";
import fr from "./catalogs/fr.json";
import hi from "./catalogs/hi.json";
import id from "./catalogs/id.json";
import it from "./catalogs/it.json";
import ja from "./catalogs/ja.json";
import ko from "./catalogs/ko.json";
import nl from "./catalogs/nl.json";
import pl from "./catalogs/pl.json";
import ptBR from "./catalogs/pt-BR.json";
import ru from "./catalogs/ru.json";
import th from "./catalogs/th.json";
import tr from "./catalogs/tr.json";
import ur from "./catalogs/ur.json";
import vi from "./catalogs/vi.json";
import zhTW from "./catalogs/zh-TW.json";
import zh from "./catalogs/zh.json";
import { formatMessage, type MessageValues } from "./formatters";
import { PSEUDO_LOCALE, pseudoLocalizeMessage } from "./pseudo";

export {
  DEFAULT_TIME_ZONE,
  formatDate,
  formatDateTime,
  formatNumber,
  formattingLocale,
  localeLanguageTag,
  normalizeTimeZone,
  type MessageValues,
} from "./formatters";
export { PSEUDO_LOCALE } from "./pseudo";

/** The supported locale tags, in the order of the language selector. */
export const supportedLocales = [
  "zh",
  "zh-TW",
  "en",
  "es",
  "fr",
  "de",
  "pt-BR",
  "ru",
  "ja",
  "ko",
  "ar",
  "hi",
  "bn",
  "id",
  "it",
  "tr",
  "vi",
  "th",
  "nl",
  "pl",
  "ur",
] as const;

export type Locale = (typeof supportedLocales)[number];

/** A key of the catalogs; every catalog holds every key. */
export type CatalogKey = keyof typeof en;

export type Catalog = Readonly<Record<string, string>>;

/** Each language's name for itself. */
export const localeNames: Readonly<Record<Locale, string>> = Object.freeze({
  zh: "简体中文",
  "zh-TW": "繁體中文",
  en: "English",
  es: "Español",
  fr: "Français",
  de: "Deutsch",
  "pt-BR": "Português (Brasil)",
  ru: "Русский",
  ja: "日本語",
  ko: "한국어",
  ar: "العربية",
  hi: "हिन्दी",
  bn: "বাংলা",
  id: "Bahasa Indonesia",
  it: "Italiano",
  tr: "Türkçe",
  vi: "Tiếng Việt",
  th: "ไทย",
  nl: "Nederlands",
  pl: "Polski",
  ur: "اردو",
});

/** The local-storage entry that remembers the user's choice of language. */
export const LOCALE_STORAGE_KEY = "quillbrook.locale";

/** Stands in for the message key when an inline pair of texts is compiled. */
export const INLINE_PAIR_KEY = "@inline-pair";

const MAX_LANGUAGE_TAG_LENGTH = 80;
const MAX_DETECTED_LANGUAGES = 32;
const FALLBACK_LOCALE: Locale = "en";

const CATALOG_SOURCES: Readonly<Record<Locale, Record<string, string>>> = {
  zh,
  "zh-TW": zhTW,
  en,
  es,
  fr,
  de,
  "pt-BR": ptBR,
  ru,
  ja,
  ko,
  ar,
  hi,
  bn,
  id,
  it,
  tr,
  vi,
  th,
  nl,
  pl,
  ur,
};

// One private, frozen copy per locale, made once, so that nothing can change a text while the
// page runs.
const catalogs: ReadonlyMap<Locale, Catalog> = new Map(
  supportedLocales.map((locale) => [
    locale,
    Object.freeze(Object.assign(Object.create(null) as Record<string, string>, CATALOG_SOURCES[locale])),
  ]),
);

const SUPPORTED_LOCALE_SET: ReadonlySet<string> = new Set(supportedLocales);

export function isSupportedLocale(value: unknown): value is Locale {
  return typeof value === "string" && SUPPORTED_LOCALE_SET.has(value);
}

export function localeDirection(locale: string): "rtl" | "ltr" {
  return locale === "ar" || locale === "ur" ? "rtl" : "ltr";
}

/** The supported locale that a BCP 47 language tag stands for, or null when none does. */
export function normalizeLanguageTag(tag: unknown): Locale | null {
  if (typeof tag !== "string" || tag === "" || tag.length > MAX_LANGUAGE_TAG_LENGTH) return null;
  let parsed: Intl.Locale;
  try {
    parsed = new Intl.Locale(tag);
  } catch {
    return null;
  }
  if (parsed.language === "zh") {
    const traditional =
      parsed.script === "Hant" ||
      (parsed.script === undefined && ["TW", "HK", "MO"].includes(parsed.region ?? ""));
    return traditional ? "zh-TW" : "zh";
  }
  if (parsed.language === "pt") return "pt-BR";
  return isSupportedLocale(parsed.language) ? parsed.language : null;
}

function browserLanguages(): readonly unknown[] {
  return typeof navigator === "undefined" ? [] : (navigator.languages ?? []);
}

function browserPrimaryLanguage(): unknown {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

/** The first of the preferred languages that names a supported locale; English otherwise. */
export function detectLocale(languages: readonly unknown[] = browserLanguages()): Locale {
  let candidates = languages;
  if (candidates.length === 0) {
    const primary = browserPrimaryLanguage();
    candidates = [typeof primary === "string" && primary !== "" ? primary : FALLBACK_LOCALE];
  }
  for (const candidate of candidates.slice(0, MAX_DETECTED_LANGUAGES)) {
    const locale = normalizeLanguageTag(candidate);
    if (locale !== null) return locale;
  }
  return FALLBACK_LOCALE;
}

/** The stored choice, or null when there is none, it is not a supported tag or storage fails. */
export function readStoredLocale(): Locale | null {
  try {
    const stored = globalThis.localStorage?.getItem(LOCALE_STORAGE_KEY);
    return isSupportedLocale(stored) ? stored : null;
  } catch {
    return null;
  }
}

/** Stores a supported tag; null forgets the choice; anything else is ignored. */
export function storeLocale(locale: unknown): void {
  try {
    if (locale === null) globalThis.localStorage?.removeItem(LOCALE_STORAGE_KEY);
    else if (isSupportedLocale(locale)) globalThis.localStorage?.setItem(LOCALE_STORAGE_KEY, locale);
  } catch {
    // Unavailable or full storage only means the choice is not remembered.
  }
}

export function initialLocale(): Locale {
  return readStoredLocale() ?? detectLocale();
}

/** Every catalog is part of the bundle, so a supported locale never waits for one. */
export function isCatalogLoaded(locale: unknown): boolean {
  return isSupportedLocale(locale);
}

export function loadCatalog(locale: unknown): Promise<void> {
  return isSupportedLocale(locale)
    ? Promise.resolve()
    : Promise.reject(new Error("Unsupported locale"));
}

let localeRequestCounter = 0;

/**
 * Starts a locale change or selection and returns a test that stays true only until the next
 * one starts, so that a later choice always wins over an earlier one still waiting.
 */
export function beginLocaleRequest(): () => boolean {
  localeRequestCounter += 1;
  const request = localeRequestCounter;
  return () => request === localeRequestCounter;
}

function catalogText(locale: Locale, key: string): string | undefined {
  const catalog = catalogs.get(locale);
  if (catalog === undefined || !Object.prototype.hasOwnProperty.call(catalog, key)) return undefined;
  const text = catalog[key];
  return typeof text === "string" ? text : undefined;
}

function tryFormat(
  text: string,
  locale: string,
  key: string,
  values: MessageValues | undefined,
): string | undefined {
  try {
    return formatMessage(text, locale, key, values);
  } catch {
    return undefined;
  }
}

// The catalogs are checked at build time; should a text still fail to compile or to take the
// caller's values, the next step of the chain is shown instead, never an exception that would
// blank the window.
function translateCatalog(locale: Locale, key: string, values: MessageValues | undefined): string {
  const own = catalogText(locale, key);
  if (own !== undefined) {
    const formatted = tryFormat(own, locale, key, values);
    if (formatted !== undefined) return formatted;
  }
  if (locale !== FALLBACK_LOCALE) {
    const english = catalogText(FALLBACK_LOCALE, key);
    if (english !== undefined) {
      const formatted = tryFormat(english, FALLBACK_LOCALE, key, values);
      if (formatted !== undefined) return formatted;
    }
  }
  return key;
}

/**
 * The text of `key` in `locale`, formatted with `values`: the locale's own text, else the
 * English one, else the key itself. An unsupported locale reads English.
 */
export function translate(locale: string, key: string, values?: MessageValues): string {
  if (locale === PSEUDO_LOCALE) {
    const english = catalogText(FALLBACK_LOCALE, key) ?? key;
    return pseudoLocalizeMessage(tryFormat(english, FALLBACK_LOCALE, key, values) ?? key);
  }
  const effective = isSupportedLocale(locale) ? locale : FALLBACK_LOCALE;
  return translateCatalog(effective, key, values);
}

/**
 * Formats one of two inline texts that have no catalog key: the Simplified Chinese one for "zh",
 * the English one for every other locale.
 */
export function translatePair(
  locale: string,
  pair: readonly [simplifiedChinese: string, english: string],
  values?: MessageValues,
): string {
  const [text, formatLocale] = locale === "zh" ? [pair[0], "zh"] : [pair[1], FALLBACK_LOCALE];
  return tryFormat(text, formatLocale, INLINE_PAIR_KEY, values) ?? text;
}
