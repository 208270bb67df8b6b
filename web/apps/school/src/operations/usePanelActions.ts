// The action state every operations panel shares: one action at a time under a busy key, the
// notice and the action error cleared when an action starts, and nothing applied once the panel
// is gone.
import { errorText, localeLanguageTag, translate } from "@quillbrook/core";
import { SCHOOL_ERRORS, SchoolApiError } from "../school-api";
import { useCallback, useEffect, useRef, useState } from "react";

export interface PanelActions {
  readonly busy: string | null;
  readonly notice: string;
  readonly error: string;
  /**
   * The action error's language when it is the interface's (a failure's text), not that of the
   * panel's fixed texts (a refusal the panel words itself).
   */
  readonly errorLang: string | undefined;
  readonly setNotice: (text: string) => void;
  readonly setError: (text: string) => void;
  /** Shows the text of a thrown value as the action error. */
  readonly fail: (error: unknown) => void;
  /** True while the panel is still on screen. */
  readonly live: () => boolean;
  /**
   * Runs `work` under `key` unless another action runs; `done` receives its result while the panel
   * is still on screen; a failure becomes the action error and is handed to `failed`.
   */
  readonly run: <T>(
    key: string,
    work: () => Promise<T>,
    done?: (result: T) => void,
    failed?: (error: unknown) => void,
  ) => Promise<void>;
}

/** A record the client will not act on: its id breaks the identifier rule, so it is never sent. */
class RefusedRecord extends Error {
  override readonly name = "RefusedRecord";
  constructor(readonly record: string) {
    super(SCHOOL_ERRORS.invalidId);
  }
}

/**
 * `work` on the record called `record`: when the client refuses the record's id, the failure
 * names the record, since retrying can never help.
 */
export function aboutRecord<T>(record: string, work: () => Promise<T>): () => Promise<T> {
  return async () => {
    try {
      return await work();
    } catch (caught) {
      if (caught instanceof SchoolApiError && caught.code === SCHOOL_ERRORS.invalidId) throw new RefusedRecord(record);
      throw caught;
    }
  };
}

export function usePanelActions(locale: string): PanelActions {
  const [busy, setBusy] = useState<string | null>(null);
  const [notice, setNotice] = useState("");
  const [shownError, setShownError] = useState<{ text: string; lang?: string }>({ text: "" });
  const setError = useCallback((text: string) => setShownError({ text }), []);
  const running = useRef<string | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const live = useCallback(() => mounted.current, []);
  const fail = useCallback(
    (caught: unknown) =>
      setShownError({
        text:
          caught instanceof RefusedRecord
            ? // Isolated: a name in another script does not reorder the sentence around it.
              translate(locale, "school.recordUnchangeable", { name: `\u2068${caught.record}\u2069` })
            : errorText(caught, locale),
        lang: localeLanguageTag(locale),
      }),
    [locale],
  );

  const run = useCallback(
    async <T>(key: string, work: () => Promise<T>, done?: (result: T) => void, failed?: (error: unknown) => void) => {
      if (running.current !== null) return;
      running.current = key;
      setBusy(key);
      setNotice("");
      setError("");
      try {
        const result = await work();
        if (mounted.current) done?.(result);
      } catch (caught) {
        if (mounted.current) {
          fail(caught);
          failed?.(caught);
        }
      } finally {
        running.current = null;
        if (mounted.current) setBusy(null);
      }
    },
    [fail, setError],
  );

  return { busy, notice, error: shownError.text, errorLang: shownError.lang, setNotice, setError, fail, live, run };
}
