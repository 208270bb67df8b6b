// Small text helpers the school screens share: counts for the current language and inline
// Chinese/English pairs. One-decimal percentages are printed by `tenthText`, never through a
// number formatter that could drop the decimal.
import { formatNumber, translatePair } from "@quillbrook/core";

export type Pair = readonly [simplifiedChinese: string, english: string];

/** A whole number for the current language. */
export function countText(locale: string, value: number): string {
  return formatNumber(locale, value);
}

export function pair(locale: string, texts: Pair, values?: Record<string, string | number>): string {
  return translatePair(locale, texts, values);
}
