#!/usr/bin/env node
// Build-time check of the language catalogs: every catalog must hold exactly the reference
// catalog's keys in byte order, and every text must compile as an ICU message, take the same
// arguments of the same types as the reference text, name only the plural forms its language
// has (and all of them), and format without error. A text that passes cannot blank the window.
//
//   node tools/check-catalogs.mjs [catalog folder]

import { readdirSync, readFileSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { IntlMessageFormat } from "intl-messageformat";

/** @typedef {import("@formatjs/icu-messageformat-parser").MessageFormatElement} Element */
/** @typedef {import("@formatjs/icu-messageformat-parser").PluralElement} PluralElement */
/** @typedef {import("@formatjs/icu-messageformat-parser").TYPE} ElementType */
/** Argument name to the element kinds it appears as, and every plural element. */
/** @typedef {{ types: Map<string, Set<string>>, plurals: PluralElement[] }} FoundArguments */
/** Argument name to its kinds joined by "+". */
/** @typedef {Record<string, string>} Signature */
/** @typedef {(problem: string) => void} Report */

export const REFERENCE_LOCALE = "en";

export const DEFAULT_CATALOG_DIR = resolve(
  dirname(fileURLToPath(import.meta.url)),
  "../packages/core/src/i18n/catalogs",
);

// The element types of the message parser's syntax tree.
/** @type {Partial<Record<ElementType, string>>} */
const ELEMENT_TYPE_NAMES = {
  1: "argument",
  2: "number",
  3: "date",
  4: "time",
  5: "select",
  6: "plural",
  8: "tag",
};
const LITERAL = /** @type {import("@formatjs/icu-messageformat-parser").TYPE.literal} */ (0);
const POUND = /** @type {import("@formatjs/icu-messageformat-parser").TYPE.pound} */ (7);
const SELECT = /** @type {import("@formatjs/icu-messageformat-parser").TYPE.select} */ (5);
const PLURAL = /** @type {import("@formatjs/icu-messageformat-parser").TYPE.plural} */ (6);
const TAG = /** @type {import("@formatjs/icu-messageformat-parser").TYPE.tag} */ (8);

// Numbers that reach every plural form of the 21 languages, fractions included.
const SAMPLE_NUMBERS = [0, 1, 2, 3, 5, 11, 21, 22, 25, 100, 101, 1.5, 1000000];

/**
 * The arguments of a message: name to the sorted list of element types it appears as, plus
 * every plural element with its options, for the plural-form check.
 * @param {Element[]} elements
 * @param {FoundArguments} [found]
 * @returns {FoundArguments}
 */
function collectArguments(elements, found = { types: new Map(), plurals: [] }) {
  for (const element of elements) {
    if (element.type === LITERAL || element.type === POUND) continue;
    const typeName = ELEMENT_TYPE_NAMES[element.type] ?? `unknown(${element.type})`;
    const kind =
      element.type === PLURAL ? (element.pluralType === "ordinal" ? "selectordinal" : "plural") : typeName;
    let kinds = found.types.get(element.value);
    if (kinds === undefined) {
      kinds = new Set();
      found.types.set(element.value, kinds);
    }
    kinds.add(kind);
    if (element.type === PLURAL) found.plurals.push(element);
    if (element.type === PLURAL || element.type === SELECT) {
      /** @type {import("@formatjs/icu-messageformat-parser").PluralOrSelectOption[]} */
      const options = Object.values(element.options);
      for (const option of options) collectArguments(option.value, found);
    }
    if (element.type === TAG) collectArguments(element.children, found);
  }
  return found;
}

/**
 * @param {FoundArguments} found
 * @returns {Signature}
 */
function signatureOf(found) {
  /** @type {Signature} */
  const signature = {};
  for (const [name, kinds] of [...found.types].sort(([left], [right]) => (left < right ? -1 : left > right ? 1 : 0))) {
    signature[name] = [...kinds].sort().join("+");
  }
  return signature;
}

/**
 * @param {Signature} left
 * @param {Signature} right
 */
function sameSignature(left, right) {
  return JSON.stringify(left) === JSON.stringify(right);
}

/** @param {Signature} signature */
function describeSignature(signature) {
  const names = Object.keys(signature);
  return names.length === 0 ? "no arguments" : names.map((name) => `${name}:${signature[name]}`).join(", ");
}

/**
 * @param {string} text
 * @param {string} locale
 */
function compile(text, locale) {
  return new IntlMessageFormat(text, locale, undefined, { requiresOtherClause: true });
}

/**
 * The values of one trial run: every numeric argument set to `number`.
 * @param {Signature} signature
 * @param {number} number
 */
function sampleValues(signature, number) {
  /** @type {Record<string, unknown>} */
  const values = {};
  for (const [name, kinds] of Object.entries(signature)) {
    if (kinds.includes("tag")) values[name] = (/** @type {string[]} */ chunks) => chunks.join("");
    else if (kinds.includes("date") || kinds.includes("time")) values[name] = new Date(0);
    else if (kinds.includes("select")) values[name] = "other";
    else if (kinds.includes("plural") || kinds.includes("selectordinal") || kinds.includes("number")) {
      values[name] = number;
    } else values[name] = String(number);
  }
  return values;
}

/**
 * @param {FoundArguments} found
 * @param {string} locale
 * @param {Report} report
 */
function checkPluralForms(found, locale, report) {
  for (const plural of found.plurals) {
    const rules = new Intl.PluralRules(locale, { type: plural.pluralType ?? "cardinal" });
    /** @type {string[]} */
    const categories = rules.resolvedOptions().pluralCategories;
    const selectors = Object.keys(plural.options);
    for (const selector of selectors) {
      if (!selector.startsWith("=") && !categories.includes(selector)) {
        report(`plural "${plural.value}" has the form "${selector}", which ${locale} does not use`);
      }
    }
    for (const category of categories) {
      if (!selectors.includes(category)) {
        report(`plural "${plural.value}" lacks the form "${category}" that ${locale} needs`);
      }
    }
  }
}

/**
 * @param {string[]} keys
 * @returns {{ ordered: true } | { ordered: false, at: string }}
 */
function isByteOrdered(keys) {
  for (let index = 1; index < keys.length; index += 1) {
    if (Buffer.compare(Buffer.from(keys[index - 1] ?? ""), Buffer.from(keys[index] ?? "")) >= 0) {
      return { ordered: false, at: keys[index] ?? "" };
    }
  }
  return { ordered: true };
}

/**
 * The member names of the top-level object that occur more than once. JSON.parse keeps the last
 * one silently, so a text written twice would lose the first without a word. Called only on text
 * that JSON.parse accepted.
 * @param {string} text
 * @returns {string[]}
 */
function repeatedTopLevelKeys(text) {
  const seen = new Set();
  const repeated = [];
  let depth = 0;
  for (let index = 0; index < text.length; index += 1) {
    const character = text[index];
    if (character === "{" || character === "[") depth += 1;
    else if (character === "}" || character === "]") depth -= 1;
    else if (character === '"') {
      let end = index + 1;
      while (text[end] !== '"') end += text[end] === "\\" ? 2 : 1;
      const literal = text.slice(index, end + 1);
      index = end;
      if (depth !== 1) continue;
      let next = end + 1;
      while (/\s/.test(text[next] ?? "")) next += 1;
      if (text[next] !== ":") continue;
      const key = JSON.parse(literal);
      if (seen.has(key)) repeated.push(key);
      seen.add(key);
    }
  }
  return repeated;
}

/**
 * @param {string} path
 * @param {string[]} problems
 * @param {string} locale
 * @returns {Record<string, unknown> | null}
 */
function readCatalog(path, problems, locale) {
  let parsed;
  let text;
  try {
    text = readFileSync(path, "utf8");
    parsed = JSON.parse(text);
  } catch (error) {
    problems.push(`${locale}: not valid JSON (${errorMessage(error)})`);
    return null;
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) {
    problems.push(`${locale}: not a JSON object`);
    return null;
  }
  for (const key of repeatedTopLevelKeys(text)) problems.push(`${locale}: key "${key}" is written more than once`);
  return parsed;
}

/** @param {unknown} error */
function errorMessage(error) {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Analyses one text; returns its argument signature, or null when it does not compile.
 * @param {string} text
 * @param {string} locale
 * @param {Report} report
 * @returns {Signature | null}
 */
function analyseText(text, locale, report) {
  let compiled;
  try {
    compiled = compile(text, locale);
  } catch (error) {
    report(`does not compile: ${errorMessage(error)}`);
    return null;
  }
  const found = collectArguments(compiled.getAst());
  const signature = signatureOf(found);
  checkPluralForms(found, locale, report);
  for (const number of SAMPLE_NUMBERS) {
    try {
      const result = compiled.format(sampleValues(signature, number));
      if (typeof result !== "string") report(`formats to ${typeof result}, not text`);
    } catch (error) {
      report(`fails to format with ${number}: ${errorMessage(error)}`);
      break;
    }
  }
  return signature;
}

/**
 * Checks every "<locale>.json" in `catalogDir` against the reference catalog and returns the
 * problems found, one text each; an empty list means the catalogs are sound.
 * @param {string} [catalogDir]
 * @returns {string[]}
 */
export function checkCatalogs(catalogDir = DEFAULT_CATALOG_DIR) {
  /** @type {string[]} */
  const problems = [];
  const files = readdirSync(catalogDir).filter((name) => name.endsWith(".json")).sort();
  /** @type {Map<string, Record<string, unknown>>} */
  const catalogs = new Map();
  for (const file of files) {
    const locale = basename(file, ".json");
    const catalog = readCatalog(join(catalogDir, file), problems, locale);
    if (catalog !== null) catalogs.set(locale, catalog);
  }
  const reference = catalogs.get(REFERENCE_LOCALE);
  if (reference === undefined) {
    problems.push(`the reference catalog ${REFERENCE_LOCALE}.json is missing or unreadable`);
    return problems;
  }

  /** @type {Map<string, Signature>} */
  const referenceSignatures = new Map();
  for (const [key, text] of Object.entries(reference)) {
    if (typeof text !== "string") continue;
    const signature = analyseText(text, REFERENCE_LOCALE, () => {});
    if (signature !== null) referenceSignatures.set(key, signature);
  }

  for (const [locale, catalog] of catalogs) {
    try {
      new Intl.Locale(locale);
    } catch {
      problems.push(`${locale}: the file name is not a language tag`);
      continue;
    }
    const keys = Object.keys(catalog);
    const order = isByteOrdered(keys);
    if (!order.ordered) problems.push(`${locale}: keys are not in byte order at "${order.at}"`);
    for (const key of Object.keys(reference)) {
      if (!Object.prototype.hasOwnProperty.call(catalog, key)) problems.push(`${locale}: missing key "${key}"`);
    }
    for (const key of keys) {
      const report = (/** @type {string} */ problem) => problems.push(`${locale}: "${key}" ${problem}`);
      if (!Object.prototype.hasOwnProperty.call(reference, key)) {
        problems.push(`${locale}: extra key "${key}"`);
        continue;
      }
      const text = catalog[key];
      if (typeof text !== "string") {
        report("is not a text");
        continue;
      }
      if (text.trim() === "") {
        report("is blank");
        continue;
      }
      const signature = analyseText(text, locale, report);
      const expected = referenceSignatures.get(key);
      if (signature !== null && expected !== undefined && !sameSignature(signature, expected)) {
        report(`takes ${describeSignature(signature)}; ${REFERENCE_LOCALE} takes ${describeSignature(expected)}`);
      }
    }
  }
  return problems;
}

function main() {
  const catalogDir = process.argv[2] === undefined ? DEFAULT_CATALOG_DIR : resolve(process.argv[2]);
  const problems = checkCatalogs(catalogDir);
  if (problems.length > 0) {
    for (const problem of problems) console.error(problem);
    console.error(`check-catalogs: ${problems.length} problem(s) in ${catalogDir}`);
    process.exitCode = 1;
    return;
  }
  console.log(`check-catalogs: all catalogs in ${catalogDir} are sound`);
}

if (process.argv[1] !== undefined && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main();
}
