// @vitest-environment jsdom
import { translate } from "@quillbrook/core";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { LoadGate, loadGateIds } from "./LoadGate";

afterEach(cleanup);

const t = (key: string) => translate("zh", key);
const serverDown = Object.assign(new Error("raw"), { kind: "server", code: "HTTP_503" });

test.each([
  ["loading, no data", { loading: true, error: null, hasData: false }, [t("common.loading")], "status"],
  ["failed, no data", { loading: false, error: serverDown, hasData: false }, [t("common.error.generic")], "alert"],
  ["loading over data", { loading: true, error: null, hasData: true }, ["content"], null],
  ["failed over data", { loading: false, error: serverDown, hasData: true }, ["content"], null],
])("%s", (_label, state, texts, role) => {
  render(
    <LoadGate locale="zh" onRetry={() => {}} {...state}>
      <p>content</p>
    </LoadGate>,
  );
  for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
  if (role !== null) expect(screen.getByRole(role).getAttribute("lang")).toBe("zh-CN");
  else expect(screen.queryByRole("status") ?? screen.queryByRole("alert")).toBeNull();
});

test("a failure whose text is the title says it once, and retry is offered only where the screen has it", () => {
  const unknownFailure = new Error("x");
  const { rerender } = render(<LoadGate locale="zh" loading={false} error={unknownFailure} hasData={false} />);
  expect(screen.getAllByText(t("common.error.generic"))).toHaveLength(1);
  expect(screen.queryByRole("button")).toBeNull();
  const retry = vi.fn();
  rerender(<LoadGate locale="zh" loading={false} error={unknownFailure} hasData={false} onRetry={retry} uiIds={loadGateIds("sch.x")} />);
  fireEvent.click(screen.getByRole("button", { name: t("common.retry") }));
  expect(retry).toHaveBeenCalledOnce();
  expect(screen.getByRole("alert").getAttribute("data-ui-id")).toBe("sch.x.error");
});
