// What a screen or panel shows before its first data: the loading line, or the load's failure
// (with a retry button when the screen offers one). Once there is data the content shows, kept
// through a refresh, and a failed refresh is the content's to mention.
import { errorText, localeLanguageTag, translate } from "@quillbrook/core";
import { Button, Card, EmptyState } from "@quillbrook/design-system";
import type { ReactNode } from "react";

/** The `data-ui-id`s of the gate's parts, where the screen names them. */
export interface LoadGateIds {
  readonly loading?: string;
  readonly error?: string;
  readonly retry?: string;
}

export interface LoadGateProps {
  locale: string;
  loading: boolean;
  error: unknown;
  /** Whether there is data to show; the gate only speaks while there is none. */
  hasData: boolean;
  /** Without it the failure has no retry button (the screen has its own way to load again). */
  onRetry?: () => void;
  uiIds?: LoadGateIds;
  children?: ReactNode;
}

/** The ids a screen gives its gate's parts: `<prefix>.loading`, `.error` and `.retry`. */
export function loadGateIds(prefix: string): LoadGateIds {
  return { loading: `${prefix}.loading`, error: `${prefix}.error`, retry: `${prefix}.retry` };
}

export function LoadGate({ locale, loading, error, hasData, onRetry, uiIds = {}, children }: LoadGateProps) {
  // The gate's texts are the interface's, also inside a panel that speaks in pairs.
  const lang = localeLanguageTag(locale);
  if (!hasData && loading) {
    return (
      <Card padded role="status" lang={lang} data-ui-id={uiIds.loading}>
        {translate(locale, "common.loading")}
      </Card>
    );
  }
  if (!hasData && error !== null && error !== undefined) {
    const title = translate(locale, "common.error.generic");
    const description = errorText(error, locale);
    return (
      <EmptyState
        role="alert"
        lang={lang}
        icon="warning"
        title={title}
        description={description !== title ? description : undefined}
        data-ui-id={uiIds.error}
        action={
          onRetry !== undefined ? (
            <Button onClick={onRetry} data-ui-id={uiIds.retry}>
              {translate(locale, "common.retry")}
            </Button>
          ) : undefined
        }
      />
    );
  }
  return <>{children}</>;
}
