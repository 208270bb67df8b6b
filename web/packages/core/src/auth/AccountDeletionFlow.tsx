// The account deletion page. A school administrator's account is not deleted from this
// application: the page states what a deletion means and leads back; it asks the service
// nothing and stores nothing.
import { Button, Card, ErrorAlert, Icon } from "@quillbrook/design-system";
import { useEffect, useId, useState } from "react";
import { translate } from "../i18n";
import { authErrorText } from "./auth-input";
import type { Session } from "./session";

export interface AccountDeletionFlowProps {
  session: Session;
  appId: string;
  locale: string;
  /** Returns to the account screen. */
  onBack?: () => void;
}

/**
 * What the page has to load before it can offer a deletion. The school edition has no precheck,
 * receipt or child list, so there is nothing to fetch.
 */
async function prepareDeletion(_session: Session, _appId: string, _signal: AbortSignal): Promise<void> {}

export function AccountDeletionFlow({ session, appId, locale, onBack }: AccountDeletionFlowProps) {
  const headingId = useId();
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    const controller = new AbortController();
    setLoading(true);
    setError(null);
    prepareDeletion(session, appId, controller.signal).then(
      () => {
        if (!controller.signal.aborted) setLoading(false);
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setError(failure);
        setLoading(false);
      },
    );
    return () => controller.abort();
  }, [session, appId]);

  return (
    <section aria-labelledby={headingId}>
      <div className="vq-row-between">
        <h1 id={headingId} className="vq-page-heading" tabIndex={-1}>
          {translate(locale, "account.deletionTitle")}
        </h1>
        {onBack ? (
          <Button variant="ghost" size="sm" onClick={onBack} data-ui-id="core.account.deletionBack">
            <Icon name="chevron-left" size={16} />
            {translate(locale, "account.title")}
          </Button>
        ) : null}
      </div>
      <Card padded>
        <div className="vq-stack">
          <p>{translate(locale, "account.deletionWarning")}</p>
          {loading ? (
            <p role="status" className="vq-text-muted">
              {translate(locale, "common.loading")}
            </p>
          ) : null}
          {error !== null ? <ErrorAlert>{authErrorText(error, locale)}</ErrorAlert> : null}
        </div>
      </Card>
    </section>
  );
}
