// Hash routes: normalisation, the part that picks a screen, tab activity, and the decisions of
// the navigation lock and the before-navigate guard.

/** The messages route of every edition; the header's bell opens it. */
export const MESSAGES_ROUTE = "#/messages";

export interface TabRoute {
  href: string;
  activePrefixes?: readonly string[];
}

/** An empty hash, "#" and "#/" stand for the default route; any other hash is the route. */
export function normalizeRoute(hash: string, defaultHash: string): string {
  return hash === "" || hash === "#" || hash === "#/" ? defaultHash : hash;
}

/** The part of a route before its first "?": the part that picks a screen. */
export function routePath(route: string): string {
  const query = route.indexOf("?");
  return query === -1 ? route : route.slice(0, query);
}

/** True when `path` is `prefix` itself or lies below it ("#/a" covers "#/a/b", not "#/ab"). */
export function isAtOrBelow(path: string, prefix: string): boolean {
  return path === prefix || path.startsWith(`${prefix}/`);
}

export function isTabActive(route: string, tab: TabRoute): boolean {
  const path = routePath(route);
  return isAtOrBelow(path, tab.href) || (tab.activePrefixes ?? []).some((prefix) => isAtOrBelow(path, prefix));
}

/** Decides whether the target route may be entered; null means no guard. */
export type NavigationGuard = (target: string) => boolean;

export interface NavigateOptions {
  /** Replace the current history entry instead of adding one. */
  replace?: boolean;
  /** Pass a navigation lock. */
  bypassLock?: boolean;
  /** Skip the before-navigate guard. */
  bypassGuard?: boolean;
}

interface NavigationState {
  current: string;
  locked: boolean;
  guard: NavigationGuard | null;
}

function guardAllows(guard: NavigationGuard | null, target: string): boolean {
  if (guard === null) return true;
  try {
    return guard(target) !== false;
  } catch {
    // A guard that fails cannot vouch for leaving, so the user stays.
    return false;
  }
}

/** What `navigate` does: nothing, show the lock notice, stop silently, or go. */
export type NavigateDecision = "stay" | "locked" | "refused" | "go";

export function decideNavigate(target: string, state: NavigationState, options: NavigateOptions = {}): NavigateDecision {
  if (target === state.current) return "stay";
  if (state.locked && options.bypassLock !== true) return "locked";
  if (options.bypassGuard !== true && !guardAllows(state.guard, target)) return "refused";
  return "go";
}

/**
 * What a hash or history change made outside the shell does: nothing, write the current route
 * back with the lock notice, write it back silently, or accept the new route.
 */
export type HistoryDecision = "stay" | "restore-with-notice" | "restore" | "accept";

export function decideHistoryChange(next: string, state: NavigationState): HistoryDecision {
  if (next === state.current) return "stay";
  if (state.locked) return "restore-with-notice";
  if (!guardAllows(state.guard, next)) return "restore";
  return "accept";
}
