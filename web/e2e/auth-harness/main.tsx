// A test page that plays the shell's part around the sign-in screen and the account deletion
// page: it renders the sign-in screen while nobody is signed in, and a bare signed-in frame with
// the deletion route otherwise. It runs the real session against the fake service.
import "@quillbrook/design-system";
import { isSupportedLocale, localeDirection, localeLanguageTag, type Locale } from "@quillbrook/core";
import { StrictMode, useEffect, useState, useSyncExternalStore } from "react";
import { createRoot } from "react-dom/client";
import { AccountDeletionFlow } from "../../packages/core/src/auth/AccountDeletionFlow";
import { AuthScreen } from "../../packages/core/src/auth/AuthScreen";
import { createSessionWithSms } from "../../packages/core/src/auth/sms-login-adapter";

const session = createSessionWithSms("school");
const requested = new URLSearchParams(location.search).get("locale");
const startLocale: Locale = isSupportedLocale(requested) ? requested : "zh";

function useHash(): string {
  const [hash, setHash] = useState(location.hash);
  useEffect(() => {
    const update = () => setHash(location.hash);
    window.addEventListener("hashchange", update);
    return () => window.removeEventListener("hashchange", update);
  }, []);
  return hash;
}

function Harness() {
  const snapshot = useSyncExternalStore(session.subscribe, session.getSnapshot);
  const [locale, setLocale] = useState<Locale>(startLocale);
  const hash = useHash();

  useEffect(() => {
    session.restore().catch(() => undefined);
  }, []);
  useEffect(() => {
    document.documentElement.lang = localeLanguageTag(locale);
    document.documentElement.dir = localeDirection(locale);
  }, [locale]);

  if (snapshot.phase !== "authenticated" || snapshot.user === null) {
    return (
      <AuthScreen
        session={session}
        appId="school"
        locale={locale}
        onLocaleChange={setLocale}
        busy={snapshot.phase === "restoring"}
        error={snapshot.error}
        onRetryRestore={snapshot.restorable ? () => void session.restore().catch(() => undefined) : undefined}
      />
    );
  }
  return (
    <div className="vq-shell" data-role="school">
      <main className="vq-main" data-harness="signed-in">
        {hash === "#/account/deletion" ? (
          <AccountDeletionFlow
            session={session}
            appId="school"
            locale={locale}
            onBack={() => {
              location.hash = "#/account";
            }}
          />
        ) : (
          <section>
            <h1 data-harness="account">{snapshot.user.name}</h1>
            <a href="#/account/deletion" data-harness="to-deletion">
              deletion
            </a>
            <button type="button" data-harness="sign-out" onClick={() => void session.logout().catch(() => undefined)}>
              sign out
            </button>
          </section>
        )}
      </main>
    </div>
  );
}

declare global {
  interface Window {
    __qbAuthHarness: { snapshot: typeof session.getSnapshot };
  }
}
window.__qbAuthHarness = { snapshot: () => session.getSnapshot() };

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Harness />
    </StrictMode>,
  );
}
