// The shell's theme preference: applied on every change and, while it follows the system,
// re-applied whenever the system's scheme changes.
import { useCallback, useLayoutEffect, useState } from "react";
import { applyTheme, isThemePreference, readStoredTheme, storeTheme, watchSystemScheme, type ThemePreference } from "./theme";

export function useShellTheme(): { theme: ThemePreference; setTheme: (theme: ThemePreference) => void } {
  const [theme, setThemeState] = useState<ThemePreference>(() => readStoredTheme());

  useLayoutEffect(() => {
    applyTheme(theme);
    if (theme !== "system") return undefined;
    return watchSystemScheme(() => applyTheme("system"));
  }, [theme]);

  const setTheme = useCallback((next: ThemePreference) => {
    if (!isThemePreference(next)) return;
    storeTheme(next);
    setThemeState(next);
  }, []);

  return { theme, setTheme };
}
