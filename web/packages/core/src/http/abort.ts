// Racing a wait against an abort signal, so that an abort ends the wait at once.

/** Rejection value of a wait that the signal ended; callers turn it into their abort error. */
export const ABORTED: unique symbol = Symbol("aborted");

export function raceAbort<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    if (signal.aborted) {
      promise.catch(noop);
      reject(ABORTED);
      return;
    }
    const onAbort = () => reject(ABORTED);
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(error);
      },
    );
  });
}

export function abortException(): DOMException {
  return new DOMException("The operation was aborted", "AbortError");
}

export function noop(): void {}
