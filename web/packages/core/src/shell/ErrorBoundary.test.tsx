// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { translate } from "../i18n";
import { ErrorBoundary } from "./ErrorBoundary";

const failing = { now: true };
function Screen() {
  if (failing.now) throw new Error("screen failed");
  return <h1>recovered</h1>;
}

// React rethrows a render failure as a window error event in development; the page would show it
// on the console, the test keeps its output to the assertions.
const quiet = (event: ErrorEvent) => event.preventDefault();

beforeEach(() => {
  window.addEventListener("error", quiet);
  failing.now = true;
  window.location.hash = "#/teaching";
  // React reports the caught failure on the console in development builds.
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  window.removeEventListener("error", quiet);
  cleanup();
  vi.restoreAllMocks();
});

function renderBoundary(props: { onRetry?: () => void; onReset?: () => void; resetKey?: string } = {}) {
  return render(
    <div>
      <nav>frame</nav>
      <ErrorBoundary locale="en" homeHref="#/overview" {...props}>
        <Screen />
      </ErrorBoundary>
    </div>,
  );
}

test("a failing screen is caught and the frame stays", () => {
  renderBoundary();
  const alert = screen.getByRole("alert");
  expect(alert.textContent).toContain(translate("en", "common.error.boundaryTitle"));
  expect(alert.textContent).toContain(translate("en", "common.error.boundaryDesc"));
  expect(screen.getByText("frame")).toBeTruthy();
});

test("retry clears the error and calls its callback", () => {
  const onRetry = vi.fn(() => {
    failing.now = false;
  });
  renderBoundary({ onRetry });
  fireEvent.click(screen.getByRole("button", { name: "Retry" }));
  expect(onRetry).toHaveBeenCalledOnce();
  expect(screen.getByRole("heading", { name: "recovered" })).toBeTruthy();
});

test("retry of a screen that still fails shows the error again", () => {
  renderBoundary();
  fireEvent.click(screen.getByRole("button", { name: "Retry" }));
  expect(screen.getByRole("alert")).toBeTruthy();
});

test("back home sets the hash and calls the reset callback", () => {
  const onReset = vi.fn();
  renderBoundary({ onReset });
  failing.now = false;
  fireEvent.click(screen.getByRole("button", { name: /home/i }));
  expect(window.location.hash).toBe("#/overview");
  expect(onReset).toHaveBeenCalledOnce();
});

test("a new route clears the error", () => {
  const view = renderBoundary({ resetKey: "#/teaching" });
  expect(screen.getByRole("alert")).toBeTruthy();
  failing.now = false;
  view.rerender(
    <div>
      <ErrorBoundary locale="en" homeHref="#/overview" resetKey="#/account">
        <Screen />
      </ErrorBoundary>
    </div>,
  );
  expect(screen.queryByRole("alert")).toBeNull();
});
