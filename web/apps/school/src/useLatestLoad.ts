// The one load helper of the school screens: each load gets its own abort signal, a new load (a
// refresh, a filter change, new inputs) aborts the one before it, and only the latest load's
// answer is applied, never one that arrives after the screen is gone. `useLatestRequest` is the
// same rule for a request that is not a load (an export).
import { useCallback, useEffect, useRef, useState, type DependencyList } from "react";

/** One request of its kind: its abort signal, and whether its answer still applies. */
export interface LatestRequest {
  readonly signal: AbortSignal;
  /** True while it is the latest of its kind, not aborted, and the screen is still there. */
  readonly isCurrent: () => boolean;
}

/** Begins requests of one kind: each aborts the one before it; unmounting aborts the last. */
export function useLatestRequest(): () => LatestRequest {
  const running = useRef<AbortController | null>(null);
  useEffect(
    () => () => {
      running.current?.abort();
      running.current = null;
    },
    [],
  );
  return useCallback(() => {
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    return { signal: controller.signal, isCurrent: () => running.current === controller && !controller.signal.aborted };
  }, []);
}

export interface LoadState<T> {
  /** The last record loaded; kept while a newer load runs and when it fails. */
  readonly data: T | null;
  /** The latest load's failure, or null once a load succeeds. */
  readonly error: unknown;
  readonly loading: boolean;
}

export interface LatestLoad<T> extends LoadState<T> {
  /** Starts a new load with the current inputs. */
  readonly reload: () => void;
}

interface Held<T> extends LoadState<T> {
  readonly scope: string;
}

/**
 * Loads on mount and whenever `deps` change. `scope` names whose data it is (such as the signed-in
 * school): data of another scope is never shown, not even while the next load runs.
 */
export function useLatestLoad<T>(load: (signal: AbortSignal) => Promise<T>, deps: DependencyList, scope = ""): LatestLoad<T> {
  const [held, setHeld] = useState<Held<T>>({ data: null, error: null, loading: true, scope });
  const loadRef = useRef(load);
  loadRef.current = load;
  const scopeRef = useRef(scope);
  scopeRef.current = scope;
  const begin = useLatestRequest();

  const start = useCallback(() => {
    const { signal, isCurrent } = begin();
    const startedScope = scopeRef.current;
    setHeld((previous) =>
      previous.scope === startedScope
        ? { ...previous, loading: true }
        : { data: null, error: null, loading: true, scope: startedScope },
    );
    let pending: Promise<T>;
    try {
      pending = loadRef.current(signal);
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (data) => {
        if (isCurrent()) setHeld({ data, error: null, loading: false, scope: startedScope });
      },
      (error: unknown) => {
        if (isCurrent()) setHeld((previous) => ({ ...previous, error, loading: false }));
      },
    );
  }, [begin]);

  useEffect(() => {
    start();
    // The caller's inputs decide when a new load starts.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller names them, as for useEffect
  }, [start, ...deps]);

  if (held.scope !== scope) return { data: null, error: null, loading: true, reload: start };
  return { data: held.data, error: held.error, loading: held.loading, reload: start };
}
