// The current hash route, `navigate`, and the navigation lock and guard, kept in step with the
// browser's history (back, forward, a typed hash).
import { useCallback, useEffect, useRef, useState } from "react";
import {
  decideHistoryChange,
  decideNavigate,
  normalizeRoute,
  type NavigateOptions,
  type NavigationGuard,
} from "./routes";

export interface HashRoute {
  route: string;
  navigate: (hash: string, options?: NavigateOptions) => void;
  locked: boolean;
  lockNotice: boolean;
  setLocked: (locked: boolean) => void;
  setGuard: (guard: NavigationGuard | null) => void;
}

function currentHash(): string {
  try {
    return window.location.hash;
  } catch {
    return "";
  }
}

function writeHistory(hash: string, replace: boolean): void {
  try {
    if (replace) window.history.replaceState(window.history.state, "", hash);
    else window.history.pushState(null, "", hash);
  } catch {
    // Without the history interface the address itself carries the route.
    if (replace) window.location.replace(hash);
    else window.location.hash = hash;
  }
}

export function useHashRoute(defaultHash: string): HashRoute {
  const [route, setRoute] = useState(() => normalizeRoute(currentHash(), defaultHash));
  const [locked, setLockedState] = useState(false);
  const [lockNotice, setLockNotice] = useState(false);
  // The history listener and `navigate` read these between renders.
  const routeRef = useRef(route);
  const lockedRef = useRef(false);
  const guardRef = useRef<NavigationGuard | null>(null);

  const enter = useCallback((next: string) => {
    routeRef.current = next;
    setRoute(next);
    setLockNotice(false);
  }, []);

  const state = () => ({ current: routeRef.current, locked: lockedRef.current, guard: guardRef.current });

  const navigate = useCallback(
    (hash: string, options: NavigateOptions = {}) => {
      const target = normalizeRoute(typeof hash === "string" ? hash : "", defaultHash);
      const decision = decideNavigate(target, state(), options);
      if (decision === "locked") setLockNotice(true);
      if (decision !== "go") return;
      writeHistory(target, options.replace === true);
      enter(target);
    },
    [defaultHash, enter],
  );

  useEffect(() => {
    const onHistoryChange = () => {
      const next = normalizeRoute(currentHash(), defaultHash);
      const decision = decideHistoryChange(next, state());
      if (decision === "stay") return;
      if (decision === "accept") {
        enter(next);
        return;
      }
      writeHistory(routeRef.current || defaultHash, true);
      if (decision === "restore-with-notice") setLockNotice(true);
    };
    window.addEventListener("hashchange", onHistoryChange);
    window.addEventListener("popstate", onHistoryChange);
    return () => {
      window.removeEventListener("hashchange", onHistoryChange);
      window.removeEventListener("popstate", onHistoryChange);
    };
  }, [defaultHash, enter]);

  const setLocked = useCallback((value: boolean) => {
    lockedRef.current = value === true;
    setLockedState(value === true);
    if (value !== true) setLockNotice(false);
  }, []);

  const setGuard = useCallback((guard: NavigationGuard | null) => {
    guardRef.current = typeof guard === "function" ? guard : null;
  }, []);

  return { route, navigate, locked, lockNotice, setLocked, setGuard };
}
