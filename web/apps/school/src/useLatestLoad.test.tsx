// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { useLatestLoad, useLatestRequest } from "./useLatestLoad";

afterEach(cleanup);

/** Loads whose answers the test releases by hand, in any order. */
function controlledLoads() {
  const pending: Array<{ key: string; signal: AbortSignal; resolve: (value: string) => void; reject: (error: unknown) => void }> = [];
  const load = (key: string) => (signal: AbortSignal) =>
    new Promise<string>((resolve, reject) => pending.push({ key, signal, resolve, reject }));
  return { pending, load };
}

test("an older answer that arrives after a newer one is dropped, and the older load was aborted", async () => {
  const { pending, load } = controlledLoads();
  const { result, rerender } = renderHook(({ key }) => useLatestLoad(load(key), [key]), { initialProps: { key: "a" } });
  rerender({ key: "b" });
  const [first, second] = [pending.at(-2), pending.at(-1)];
  expect(first?.signal.aborted).toBe(true);
  await act(async () => second?.resolve("B"));
  await act(async () => first?.resolve("A"));
  expect(result.current).toMatchObject({ data: "B", loading: false, error: null });
});

test("a failed reload keeps the record and reports the failure", async () => {
  const { pending, load } = controlledLoads();
  const { result } = renderHook(() => useLatestLoad(load("a"), []));
  await act(async () => pending.at(-1)?.resolve("A"));
  act(() => result.current.reload());
  expect(result.current).toMatchObject({ data: "A", loading: true });
  await act(async () => pending.at(-1)?.reject(new Error("down")));
  expect(result.current).toMatchObject({ data: "A", loading: false, error: new Error("down") });
});

test("nothing is applied after unmount, and the running load is aborted", async () => {
  const { pending, load } = controlledLoads();
  const { result, unmount } = renderHook(() => useLatestLoad(load("a"), []));
  const seen = result.current;
  unmount();
  expect(pending.at(-1)?.signal.aborted).toBe(true);
  await act(async () => pending.at(-1)?.resolve("late"));
  expect(result.current).toBe(seen);
});

test("data of another scope is never shown", async () => {
  const { pending, load } = controlledLoads();
  const { result, rerender } = renderHook(({ scope }) => useLatestLoad(load(scope), [scope], scope), { initialProps: { scope: "s1" } });
  await act(async () => pending.at(-1)?.resolve("S1"));
  rerender({ scope: "s2" });
  expect(result.current).toMatchObject({ data: null, loading: true });
});

test("a request of the latest kind aborts the one before it, and none is current after unmount", () => {
  const { result, unmount } = renderHook(() => useLatestRequest());
  const first = result.current();
  const second = result.current();
  expect([first.signal.aborted, first.isCurrent(), second.isCurrent()]).toEqual([true, false, true]);
  unmount();
  expect([second.signal.aborted, second.isCurrent()]).toEqual([true, false]);
});
