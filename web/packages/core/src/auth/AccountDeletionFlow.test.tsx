// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { createFakeFetch } from "../http/fake-fetch.test-support";
import { AccountDeletionFlow } from "./AccountDeletionFlow";
import { createSession } from "./session";

afterEach(cleanup);

function setup(onBack?: () => void) {
  const service = createFakeFetch();
  const session = createSession("school", { fetch: service.fetch, vault: null });
  const view = render(<AccountDeletionFlow session={session} appId="school" locale="zh" onBack={onBack} />);
  return { service, view };
}

test("informs only: title, back button and warning, no form, no request", async () => {
  const onBack = vi.fn();
  const { service, view } = setup(onBack);
  const heading = screen.getByRole("heading", { level: 1 });
  expect(heading.textContent).toBe("注销账号");
  expect(heading.tabIndex).toBe(-1);
  expect(screen.getByRole("region", { name: "注销账号" })).toBeTruthy();
  expect(screen.getByText("账号注销后不可恢复，相关数据将无法找回。")).toBeTruthy();
  await act(async () => {
    await Promise.resolve();
  });
  expect(screen.queryByRole("status")).toBeNull();
  expect(view.container.querySelector("form, input, textarea, select")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "我的账号" }));
  expect(onBack).toHaveBeenCalledTimes(1);
  expect(service.requests).toHaveLength(0);
});

test("without a way back there is no back button", () => {
  setup();
  expect(screen.queryByRole("button")).toBeNull();
});

test("shows the muted loading line while its check runs", () => {
  setup();
  const status = screen.getByRole("status");
  expect(status.textContent).toBe("加载中…");
  expect(status.className).toBe("vq-text-muted");
});
