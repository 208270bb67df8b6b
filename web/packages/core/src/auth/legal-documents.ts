// The privacy policy and the terms of service: pages on the service host, in Chinese or English
// by locale, opened in the system browser when the page runs inside the desktop host.
import { invokeHost, isInsideHost } from "../http/hostBridge";
import { SERVICE_ORIGIN } from "../http/settings";
import { RoleSessionError } from "../errors";

export type LegalDocument = "privacy" | "terms";

export const LEGAL_DOCUMENTS: readonly LegalDocument[] = ["privacy", "terms"];

const LEGAL_PATHS: Readonly<Record<LegalDocument, { chinese: string; english: string }>> = {
  privacy: { chinese: "/privacy/", english: "/privacy/en/" },
  terms: { chinese: "/terms/", english: "/terms/en/" },
};

/** The link opener's command; its URL scope allows the service host. */
export const OPEN_URL_COMMAND = "plugin:opener|open_url";

const CHINESE_PAGE_LOCALES: ReadonlySet<string> = new Set(["zh", "zh-TW"]);

export function legalDocumentUrl(document: LegalDocument, locale: string): string {
  const paths = LEGAL_PATHS[document];
  return SERVICE_ORIGIN + (CHINESE_PAGE_LOCALES.has(locale) ? paths.chinese : paths.english);
}

const LEGAL_URLS: ReadonlySet<string> = new Set(
  LEGAL_DOCUMENTS.flatMap((document) => [
    SERVICE_ORIGIN + LEGAL_PATHS[document].chinese,
    SERVICE_ORIGIN + LEGAL_PATHS[document].english,
  ]),
);

export function isLegalDocumentUrl(url: unknown): url is string {
  return typeof url === "string" && LEGAL_URLS.has(url);
}

function openRefusedError(): RoleSessionError {
  return new RoleSessionError("validation", "OPEN_URL_REFUSED", "此链接不能在系统浏览器中打开");
}

/**
 * Asks the host to open one of the four legal pages in the system browser. Any other URL, and
 * any call outside the host, is refused before the host is asked.
 */
export async function openLegalDocument(url: unknown): Promise<void> {
  if (!isLegalDocumentUrl(url) || !isInsideHost()) throw openRefusedError();
  await invokeHost(OPEN_URL_COMMAND, { url, with: null });
}
