// The CSV files that exports hand to the screens: one byte-order mark and a cleaned file name.
// Saving one is the screens' part (`saveFile`).

export const CSV_MEDIA_TYPE = "text/csv;charset=utf-8";
export const DEFAULT_CSV_FILENAME = "export.csv";
const MAX_FILENAME_LENGTH = 120;
const BYTE_ORDER_MARK = "\uFEFF";

/**
 * Letters, digits, ".", "_" and "-" stay, everything else becomes "_", cut to 120 characters;
 * leading dots go too, so the name is never hidden and never "." or "..". Empty gives the default.
 */
export function cleanCsvFilename(name: unknown, fallback = DEFAULT_CSV_FILENAME): string {
  const raw = typeof name === "string" ? name : "";
  // By characters ("u"): one outside the basic plane becomes one "_", so the cut, made on a text
  // that is then all ASCII, counts characters too.
  const cleaned = raw.replace(/[^A-Za-z0-9._-]/gu, "_").slice(0, MAX_FILENAME_LENGTH).replace(/^\.+/, "");
  return cleaned === "" ? fallback : cleaned;
}

/** The text with exactly one byte-order mark in front, as UTF-8. */
export function csvBytes(text: string): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(BYTE_ORDER_MARK + text.replace(/^\uFEFF+/, ""));
}

/** A file for the user to save: its bytes and the name to offer. */
export interface DownloadFile {
  readonly blob: Blob;
  readonly name: string;
}

/** The CSV file of `text`, under the cleaned name. */
export function csvFile(text: string, filename: unknown, fallback = DEFAULT_CSV_FILENAME): DownloadFile {
  return { blob: new Blob([csvBytes(text)], { type: CSV_MEDIA_TYPE }), name: cleanCsvFilename(filename, fallback) };
}
