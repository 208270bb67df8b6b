// The shell's current locale: the stored choice or the browser's languages at start, the user's
// choice afterwards, and the document's language, direction and title to match.
import { useCallback, useEffect, useLayoutEffect, useState } from "react";
import {
  beginLocaleRequest,
  detectLocale,
  initialLocale,
  isCatalogLoaded,
  isSupportedLocale,
  loadCatalog,
  localeDirection,
  localeLanguageTag,
  readStoredLocale,
  storeLocale,
  translate,
  type Locale,
} from "../i18n";

/** Joins the parts of the header and document titles. */
export const TITLE_SEPARATOR = " · ";

export function applicationTitle(locale: string, appId: string): string {
  return `${translate(locale, "common.appName")}${TITLE_SEPARATOR}${translate(locale, `common.role.${appId}`)}`;
}

export function useShellLocale(appId: string): { locale: Locale; setLocale: (locale: string) => void } {
  const [locale, setLocaleState] = useState<Locale>(() => initialLocale());
  const [catalogsLoaded, setCatalogsLoaded] = useState(0);

  const setLocale = useCallback((next: string) => {
    if (!isSupportedLocale(next)) return;
    beginLocaleRequest();
    storeLocale(next);
    setLocaleState(next);
  }, []);

  // Before paint, so that a right-to-left language never shows one frame laid out left to right.
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.setAttribute("lang", localeLanguageTag(locale));
    root.setAttribute("dir", localeDirection(locale));
    document.title = applicationTitle(locale, appId);
  }, [locale, appId, catalogsLoaded]);

  useEffect(() => {
    if (isCatalogLoaded(locale)) return undefined;
    let current = true;
    loadCatalog(locale).then(
      () => {
        if (current) setCatalogsLoaded((count) => count + 1);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [locale]);

  useEffect(() => {
    const onLanguagesChange = () => {
      if (readStoredLocale() !== null) return;
      beginLocaleRequest();
      setLocaleState(detectLocale());
    };
    window.addEventListener("languagechange", onLanguagesChange);
    return () => window.removeEventListener("languagechange", onLanguagesChange);
  }, []);

  return { locale, setLocale };
}
