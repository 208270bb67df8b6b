// The browser's CSV download: one byte-order mark, a cleaned file name, a link clicked once and
// the object URL revoked a second later (inside the desktop host the click becomes a download of
// the host's own).

export const CSV_MEDIA_TYPE = "text/csv;charset=utf-8";
export const DEFAULT_CSV_FILENAME = "export.csv";
export const REVOKE_DELAY_MS = 1000;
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

/** Saves `text` under the cleaned name and returns that name. */
export function downloadCsv(text: string, filename: unknown, fallback = DEFAULT_CSV_FILENAME): string {
  const name = cleanCsvFilename(filename, fallback);
  if (typeof document === "undefined" || typeof URL === "undefined" || typeof URL.createObjectURL !== "function") {
    return name;
  }
  const url = URL.createObjectURL(new Blob([csvBytes(text)], { type: CSV_MEDIA_TYPE }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), REVOKE_DELAY_MS);
  }
  return name;
}
