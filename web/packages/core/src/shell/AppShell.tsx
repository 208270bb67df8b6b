// The frame of every role edition's web application: it owns the signed-in session's view of
// the world, the hash route, the theme and the locale, and shows either the sign-in screen or
// the signed-in frame with the current route's screen.
import { useCallback, useEffect, useMemo, useRef } from "react";
import { AuthScreen } from "../auth/AuthScreen";
import { createRequestClient } from "../http/requestClient";
import { useFocusAfterNavigation } from "./focusAfterNavigation";
import { ShellFrame } from "./ShellFrame";
import type { AppShellProps, ShellContext } from "./types";
import { useHashRoute } from "./useHashRoute";
import { useSessionSnapshot, useSessionUpkeep } from "./useSessionUpkeep";
import { useShellInbox } from "./useShellInbox";
import { useShellLocale } from "./useShellLocale";
import { useShellTheme } from "./useShellTheme";
import { useVisualViewport } from "../hooks/useVisualViewport";

const ignore = () => undefined;

export function AppShell({
  session,
  appId,
  tabs,
  defaultHash,
  headerTitle,
  renderRoute,
}: AppShellProps) {
  const snapshot = useSessionSnapshot(session);
  // Whether a screen shows one-time codes now; read when a revalidation starts, so no render needs it.
  const codesShown = useRef(false);
  const setCodesShown = useCallback((shown: boolean) => {
    codesShown.current = shown;
  }, []);
  useSessionUpkeep(session, snapshot, () => codesShown.current);
  const { locale, setLocale } = useShellLocale(appId);
  const { theme, setTheme } = useShellTheme();
  const { route, navigate, locked, lockNotice, setLocked, setGuard } = useHashRoute(defaultHash);
  const { store: inboxStore, inbox } = useShellInbox(session, snapshot);
  const api = useMemo(() => createRequestClient(session), [session]);
  const viewport = useVisualViewport();
  const mainRef = useRef<HTMLElement>(null);

  const signedIn = snapshot.phase === "authenticated" && snapshot.user !== null;
  useFocusAfterNavigation(route, signedIn, mainRef);

  useEffect(() => {
    if (signedIn) return;
    codesShown.current = false;
    setLocked(false);
    setGuard(null);
  }, [signedIn, setLocked, setGuard]);

  const ctx = useMemo<ShellContext | null>(() => {
    if (!signedIn || snapshot.user === null || inboxStore === null) return null;
    return {
      session,
      api,
      appId,
      user: snapshot.user,
      school: snapshot.school,
      generation: snapshot.generation,
      locale,
      setLocale,
      theme,
      setTheme,
      route,
      navigate,
      inboxStore,
      inbox,
      onNavigationLockChange: setLocked,
      onBeforeNavigateChange: setGuard,
      onOneTimeCodesChange: setCodesShown,
    };
  }, [signedIn, snapshot, session, api, appId, locale, setLocale, theme, setTheme, route, navigate, inboxStore, inbox, setLocked, setGuard, setCodesShown]);

  if (ctx === null) {
    const retryRestore = snapshot.restorable === true ? () => void session.restore().catch(ignore) : undefined;
    return (
      <AuthScreen
        session={session}
        appId={appId}
        locale={locale}
        onLocaleChange={setLocale}
        busy={snapshot.phase === "restoring"}
        error={snapshot.error}
        onRetryRestore={retryRestore}
      />
    );
  }

  return (
    <ShellFrame
      ctx={ctx}
      tabs={tabs}
      defaultHash={defaultHash}
      locked={locked}
      lockNotice={lockNotice}
      sessionError={snapshot.error}
      headerTitle={headerTitle}
      renderRoute={renderRoute}
      mainRef={mainRef}
      frameRef={viewport.ref}
    />
  );
}

