import { afterEach, describe, expect, test, vi } from "vitest";
import { supportedLocales } from "../i18n";
import { legalDocumentUrl, openLegalDocument, type LegalDocument } from "./legal-documents";

afterEach(() => vi.unstubAllGlobals());

function stubHost(answer: () => Promise<unknown> = () => Promise.resolve(null)) {
  const invoke = vi.fn((_cmd: string, _args?: unknown) => answer());
  vi.stubGlobal("__QB_HOST__", { invoke });
  return invoke;
}

describe("legal document addresses", () => {
  test.each<[string, LegalDocument, string]>([
    ["zh", "privacy", "https://school.test/privacy/"],
    ["zh-TW", "privacy", "https://school.test/privacy/"],
    ["zh-TW", "terms", "https://school.test/terms/"],
    ["ja", "privacy", "https://school.test/privacy/en/"],
    ["en", "terms", "https://school.test/terms/en/"],
    ["ar", "terms", "https://school.test/terms/en/"],
    ["pseudo", "privacy", "https://school.test/privacy/en/"],
  ])("in %s the %s page is %s", (locale, document, url) => {
    expect(legalDocumentUrl(document, locale)).toBe(url);
  });

  test("every locale gets one of the four pages", () => {
    const urls = new Set(supportedLocales.flatMap((locale) => [legalDocumentUrl("privacy", locale), legalDocumentUrl("terms", locale)]));
    expect([...urls].sort()).toEqual([
      "https://school.test/privacy/",
      "https://school.test/privacy/en/",
      "https://school.test/terms/",
      "https://school.test/terms/en/",
    ]);
  });
});

describe("opening in the system browser", () => {
  test("asks the host's link opener for a legal page", async () => {
    const invoke = stubHost();
    await openLegalDocument("https://school.test/terms/en/");
    expect(invoke.mock.calls).toEqual([["plugin:opener|open_url", { url: "https://school.test/terms/en/", with: null }]]);
  });

  test.each([
    "https://school.test/privacy",
    "https://school.test/privacy/?x=1",
    "https://school.test/privacy/#top",
    "https://school.test/api/auth/me",
    "http://school.test/privacy/",
    "https://evil.test/privacy/",
    "https://school.test.evil.test/privacy/",
    "mailto:admin@school.test",
    "javascript:alert(1)",
    "",
    null,
  ])("refuses %s before the host is called", async (url) => {
    const invoke = stubHost();
    await expect(openLegalDocument(url)).rejects.toMatchObject({ code: "OPEN_URL_REFUSED" });
    expect(invoke).not.toHaveBeenCalled();
  });

  test("refuses outside the host", async () => {
    await expect(openLegalDocument("https://school.test/privacy/")).rejects.toMatchObject({ code: "OPEN_URL_REFUSED" });
  });

  test("passes the opener's refusal to the caller", async () => {
    stubHost(() => Promise.reject("url not allowed on the configured scope"));
    await expect(openLegalDocument("https://school.test/privacy/")).rejects.toBe("url not allowed on the configured scope");
  });
});
