// The pseudo-locale: English with accented letters and padding, wrapped in brackets, so that
// untranslated, clipped or concatenated texts stand out on screen. It is never offered in the
// language selector, stored or detected; only `translate` knows it.

/** The pseudo-locale's tag (the conventional "accented English" tag). */
export const PSEUDO_LOCALE = "en-XA";

/** Padding characters are taken from here in turn; words keep the lengthened text readable. */
export const PSEUDO_PADDING = "one two three four five six seven eight nine ten ";

/** The share of a text's trimmed length that is added as padding. */
const PADDING_RATIO = 0.35;

const PLAIN_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// One entry per letter of PLAIN_LETTERS; "M" has no precomposed accented form.
const ACCENTED_LETTERS = [
  "\u00e1", "\u0180", "\u00e7", "\u0111", "\u00e9", "\u0192", "\u011d", "\u0125", "\u00ee",
  "\u0135", "\u0137", "\u013c", "\u0271", "\u00f1", "\u00f6", "\u00fe", "\u01eb", "\u0155",
  "\u0161", "\u0163", "\u00fb", "\u1e7d", "\u0175", "\u1e8b", "\u00fd", "\u017e",
  "\u00c1", "\u0243", "\u00c7", "\u0110", "\u00c9", "\u0191", "\u011c", "\u0124", "\u00ce",
  "\u0134", "\u0136", "\u013b", "M\u0303", "\u00d1", "\u00d6", "\u00de", "\u01ea", "\u0154",
  "\u0160", "\u0162", "\u00db", "\u1e7c", "\u0174", "\u1e8a", "\u00dd", "\u017d",
];

const ACCENT_MAP: ReadonlyMap<string, string> = new Map(
  [...PLAIN_LETTERS].map((letter, index) => [letter, ACCENTED_LETTERS[index] ?? letter]),
);

/** Accents every letter and appends a padding of about a third of the text's length. */
export function pseudoLocalizeText(text: string): string {
  if (text.trim() === "") return text;
  const accented = [...text].map((character) => ACCENT_MAP.get(character) ?? character).join("");
  const trimmedLength = [...text.trim()].length;
  const paddingLength = Math.max(1, Math.round(trimmedLength * PADDING_RATIO));
  let padding = "";
  for (let index = 0; index < paddingLength; index += 1) {
    padding += PSEUDO_PADDING[index % PSEUDO_PADDING.length];
  }
  return `${accented} ${padding}`;
}

/**
 * Pseudo-localises a message, leaving anything inside braces as it is, and wraps the result
 * in "[" and "]".
 */
export function pseudoLocalizeMessage(message: string): string {
  if (message === "") return "[]";
  let result = "";
  let gathered = "";
  let depth = 0;
  for (const character of message) {
    if (character === "{") {
      if (depth === 0 && gathered !== "") {
        result += pseudoLocalizeText(gathered);
        gathered = "";
      }
      depth += 1;
      result += character;
    } else if (character === "}" && depth > 0) {
      depth -= 1;
      result += character;
    } else if (depth > 0) {
      result += character;
    } else {
      gathered += character;
    }
  }
  result += pseudoLocalizeText(gathered);
  return `[${result}]`;
}
