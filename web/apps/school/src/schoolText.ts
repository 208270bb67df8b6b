// Small text helpers the school screens share: counts for the current language and inline
// Chinese/English pairs. One-decimal percentages are printed by `tenthText`, never through a
// number formatter that could drop the decimal.
import { formatNumber, localeLanguageTag, translatePair } from "@quillbrook/core";

export type Pair = readonly [simplifiedChinese: string, english: string];

/** A whole number for the current language. */
export function countText(locale: string, value: number): string {
  return formatNumber(locale, value);
}

/** The language of the operations screens' fixed texts, Simplified Chinese in every interface. */
export const FIXED_TEXT_LANG = localeLanguageTag("zh");

/** The language of an inline pair's text: its Chinese half in Simplified Chinese, else English. */
export function pairLanguage(locale: string): string {
  return locale === "zh" ? FIXED_TEXT_LANG : localeLanguageTag("en");
}

export function pair(locale: string, texts: Pair, values?: Record<string, string | number>): string {
  return translatePair(locale, texts, values);
}
