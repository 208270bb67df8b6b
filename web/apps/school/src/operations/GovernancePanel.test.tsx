// @vitest-environment jsdom
import type { RequestClient, ShellContext } from "@quillbrook/core";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { GovernancePanel } from "./GovernancePanel";

afterEach(cleanup);

/** A request client whose reads wait until the test answers them, in any order. */
function heldReads() {
  const reads: Array<{ path: string; signal: AbortSignal | null | undefined; answer: (value: unknown) => void }> = [];
  const api = {
    get: (path: string, signal?: AbortSignal | null) => new Promise((resolve) => reads.push({ path, signal, answer: resolve })),
  } as unknown as RequestClient;
  return { api, reads };
}

const entry = (id: string, user_name: string) => ({ id, user_id: "u", user_name, action: "user.create", created_at: "2026-12-31T01:00:00Z" });

function ctxOf(api: RequestClient, generation: number, user = { id: "u-admin", username: "admin" }): ShellContext {
  return { api, locale: "zh", generation, user: { ...user, school_id: "sch-1" }, school: { school_timezone: "Asia/Shanghai" } } as unknown as ShellContext;
}

test.each([
  ["a new session generation", ctxOf, 2, { id: "u-admin", username: "admin" }],
  ["another user", ctxOf, 1, { id: "u-other", username: "other" }],
])("after %s no answer of the identity before is applied, and its requests were aborted", async (_label, make, generation, user) => {
  const { api, reads } = heldReads();
  const view = render(<GovernancePanel ctx={make(api, 1)} />);
  fireEvent.click(screen.getByRole("button", { name: "导出审计 CSV" }));
  const [oldList, oldExport] = reads;
  expect(oldExport?.path).toMatch(/^\/api\/audit-logs\/export\?/);

  view.rerender(<GovernancePanel ctx={make(api, generation, user)} />);
  expect(oldList?.signal?.aborted).toBe(true);
  expect(oldExport?.signal?.aborted).toBe(true);
  const newList = reads.at(-1);
  await act(async () => newList?.answer([entry("a-new", "新的一位")]));
  await act(async () => {
    oldList?.answer([entry("a-old", "上一位")]);
    oldExport?.answer({ csv: "x", filename: "audit-log.csv", count: 1 });
  });

  expect(screen.getByText(/新的一位/)).toBeTruthy();
  expect(screen.queryByText(/上一位/)).toBeNull();
  expect(screen.queryByText(/已导出/)).toBeNull();
  expect(screen.getByRole("button", { name: "导出审计 CSV" }).getAttribute("aria-busy")).not.toBe("true");
});
