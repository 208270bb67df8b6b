// Keeps the session current while the page lives: the restore at start, its automatic retry
// after a network failure, and the revalidation whenever the window comes back.
import { useEffect, useRef, useSyncExternalStore } from "react";
import type { Session } from "../auth/session";
import type { SessionSnapshot } from "../auth/session-core";

const ignore = () => undefined;

export function useSessionSnapshot(session: Session): SessionSnapshot {
  return useSyncExternalStore(session.subscribe, session.getSnapshot);
}

const NON_TEXT_INPUTS = new Set(["hidden", "checkbox", "radio", "button", "submit", "reset", "image", "file"]);

/** True once the user has begun on the sign-in form: a text field is focused or holds text. */
export function signInFormStarted(root: ParentNode = document): boolean {
  for (const field of root.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("input, textarea")) {
    if (field instanceof HTMLInputElement && NON_TEXT_INPUTS.has(field.type)) continue;
    if (field === document.activeElement || field.value !== "") return true;
  }
  return false;
}

function pageVisible(): boolean {
  return document.visibilityState === "visible";
}

/** `codesOnShow` says whether a screen shows one-time codes now, which a sign-out would lose. */
export function useSessionUpkeep(session: Session, snapshot: SessionSnapshot, codesOnShow: () => boolean): void {
  const codesOnShowRef = useRef(codesOnShow);
  codesOnShowRef.current = codesOnShow;
  useEffect(() => {
    session.restore().catch(ignore);
  }, [session]);

  const retrying = useRef(false);
  const retryable = snapshot.phase === "anonymous" && snapshot.restorable === true && snapshot.error?.kind === "network";
  useEffect(() => {
    if (!retryable) return undefined;
    const retry = () => {
      if (retrying.current || !pageVisible() || signInFormStarted()) return;
      retrying.current = true;
      session
        .restore()
        .catch(ignore)
        .finally(() => {
          retrying.current = false;
        });
    };
    const onVisibility = () => {
      if (pageVisible()) retry();
    };
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("focus", retry);
    window.addEventListener("online", retry);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("focus", retry);
      window.removeEventListener("online", retry);
    };
  }, [session, retryable]);

  const revalidating = useRef(false);
  const signedIn = snapshot.phase === "authenticated";
  useEffect(() => {
    if (!signedIn) return undefined;
    // Focus and visibility often arrive together; one confirmation answers both.
    const revalidate = () => {
      if (revalidating.current) return;
      revalidating.current = true;
      session
        .revalidate({ keepOnNetworkFailure: codesOnShowRef.current() })
        .catch(ignore)
        .finally(() => {
          revalidating.current = false;
        });
    };
    const onVisibility = () => {
      if (document.visibilityState !== "hidden") revalidate();
    };
    window.addEventListener("focus", revalidate);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("focus", revalidate);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [session, signedIn]);
}
