// The language selector shared by the shell's header, the account screen and the sign-in
// screen. A choice whose catalog still has to load applies only if it is still the latest one
// when the load ends.
import { Icon } from "@quillbrook/design-system";
import { useEffect, useRef, useState, type ChangeEvent } from "react";
import {
  beginLocaleRequest,
  isCatalogLoaded,
  isSupportedLocale,
  loadCatalog,
  localeLanguageTag,
  localeNames,
  supportedLocales,
  translate,
  type Locale,
} from "./index";

export interface LocaleSelectProps {
  id: string;
  locale: string;
  onChange: (locale: Locale) => void;
  /** The select's accessible name; the text of `common.language` when absent. */
  label?: string;
  "data-ui-id"?: string;
}

export function LocaleSelect({ id, locale, onChange, label, "data-ui-id": uiId }: LocaleSelectProps) {
  const [busy, setBusy] = useState(false);
  const mounted = useRef(false);
  const latestRequest = useRef(0);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A new locale from outside settles whatever this selector was still waiting for.
  useEffect(() => {
    latestRequest.current += 1;
    setBusy(false);
  }, [locale]);

  const choose = (event: ChangeEvent<HTMLSelectElement>) => {
    const chosen = event.target.value;
    if (!isSupportedLocale(chosen) || !mounted.current) return;
    latestRequest.current += 1;
    const request = latestRequest.current;
    const stillLatestLocaleRequest = beginLocaleRequest();
    const isLatest = () => mounted.current && latestRequest.current === request;
    if (isCatalogLoaded(chosen)) {
      setBusy(false);
      onChangeRef.current(chosen);
      return;
    }
    setBusy(true);
    loadCatalog(chosen)
      .then(
        () => {
          if (isLatest() && stillLatestLocaleRequest()) onChangeRef.current(chosen);
        },
        () => undefined,
      )
      .finally(() => {
        if (isLatest()) setBusy(false);
      });
  };

  const name = label ?? translate(locale, "common.language");
  return (
    <span className="vq-language">
      <label htmlFor={id} className="vq-sr-only">
        {name}
      </label>
      <select
        id={id}
        className="vq-select"
        value={locale}
        onChange={choose}
        disabled={busy}
        aria-busy={busy ? true : undefined}
        data-ui-id={uiId}
      >
        {supportedLocales.map((tag) => (
          <option key={tag} value={tag} lang={localeLanguageTag(tag)}>
            {localeNames[tag]}
          </option>
        ))}
      </select>
      <Icon name="chevron-down" size={16} className="vq-language-caret" />
    </span>
  );
}
