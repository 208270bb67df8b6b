// The colour theme: the user's preference kept in local storage, resolved against the system's
// scheme and written to the document element's `data-theme`.

export type ThemePreference = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "quillbrook.theme";

/** The header toggle's cycle and the account screen's order of choices. */
export const THEME_CYCLE: readonly ThemePreference[] = Object.freeze(["light", "dark", "system"]);

const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function isThemePreference(value: unknown): value is ThemePreference {
  return value === "light" || value === "dark" || value === "system";
}

/** The stored preference; anything invalid or unreadable is "system". */
export function readStoredTheme(): ThemePreference {
  try {
    const stored = globalThis.localStorage?.getItem(THEME_STORAGE_KEY);
    return isThemePreference(stored) ? stored : "system";
  } catch {
    return "system";
  }
}

export function storeTheme(preference: unknown): void {
  if (!isThemePreference(preference)) return;
  try {
    globalThis.localStorage?.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // Unavailable or full storage only means the choice is not remembered.
  }
}

function darkSchemeQuery(): MediaQueryList | null {
  try {
    return typeof globalThis.matchMedia === "function" ? globalThis.matchMedia(DARK_SCHEME_QUERY) : null;
  } catch {
    return null;
  }
}

function systemPrefersDark(): boolean {
  try {
    return darkSchemeQuery()?.matches === true;
  } catch {
    return false;
  }
}

export function resolveTheme(preference: ThemePreference): ResolvedTheme {
  if (preference === "light" || preference === "dark") return preference;
  return systemPrefersDark() ? "dark" : "light";
}

/** Resolves the preference and writes it to the document; returns what was written. */
export function applyTheme(preference: ThemePreference): ResolvedTheme {
  const resolved = resolveTheme(preference);
  if (typeof document !== "undefined") document.documentElement.setAttribute("data-theme", resolved);
  return resolved;
}

/** Calls `onChange` whenever the system's scheme changes; returns the unsubscribe function. */
export function watchSystemScheme(onChange: () => void): () => void {
  const query = darkSchemeQuery();
  if (query === null) return () => undefined;
  const listener = () => onChange();
  try {
    if (typeof query.addEventListener === "function") {
      query.addEventListener("change", listener);
      return () => query.removeEventListener("change", listener);
    }
    if (typeof query.addListener === "function") {
      query.addListener(listener);
      return () => query.removeListener(listener);
    }
  } catch {
    // A query that cannot be watched simply is not watched.
  }
  return () => undefined;
}

export function nextTheme(preference: ThemePreference): ThemePreference {
  const index = THEME_CYCLE.indexOf(preference);
  return THEME_CYCLE[(index + 1) % THEME_CYCLE.length] ?? "light";
}

export const THEME_LABEL_KEYS: Readonly<Record<ThemePreference, string>> = Object.freeze({
  light: "common.theme.light",
  dark: "common.theme.dark",
  system: "common.theme.system",
});
