// The sign-in screen's links to the privacy policy and the terms of service. Inside the desktop
// host a click opens the page in the system browser instead of navigating the window.
import { ErrorAlert } from "@quillbrook/design-system";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { isInsideHost } from "../http/hostBridge";
import { translate } from "../i18n";
import { legalDocumentUrl, openLegalDocument, type LegalDocument } from "./legal-documents";

const LINKS: ReadonlyArray<{ document: LegalDocument; labelKey: string; uiId: string }> = [
  { document: "privacy", labelKey: "auth.privacyPolicy", uiId: "core.auth.privacyLink" },
  { document: "terms", labelKey: "auth.termsOfService", uiId: "core.auth.termsLink" },
];

export function LegalLinks({ locale }: { locale: string }) {
  const [failed, setFailed] = useState(false);
  const latestClick = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const open = (event: MouseEvent<HTMLAnchorElement>, url: string) => {
    if (!isInsideHost()) return;
    event.preventDefault();
    setFailed(false);
    latestClick.current += 1;
    const click = latestClick.current;
    openLegalDocument(url).catch(() => {
      // Only the latest click may report, and only while the links are still shown.
      if (mounted.current && click === latestClick.current) setFailed(true);
    });
  };

  return (
    <div className="vq-stack-sm">
      <p className="vq-row">
        {LINKS.map(({ document, labelKey, uiId }) => {
          const url = legalDocumentUrl(document, locale);
          return (
            <a
              key={document}
              className="vq-link"
              href={url}
              target="_blank"
              rel="noopener noreferrer"
              data-ui-id={uiId}
              onClick={(event) => open(event, url)}
            >
              {translate(locale, labelKey)}
            </a>
          );
        })}
      </p>
      {failed ? (
        <ErrorAlert>{translate(locale, "common.error.generic")}</ErrorAlert>
      ) : null}
    </div>
  );
}
