// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { keyboardInsetOf, useVisualViewport } from "./useVisualViewport";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

test.each<[string, number, { height: number; offsetTop: number } | null, number]>([
  ["no visual viewport", 800, null, 0],
  ["no keyboard", 800, { height: 800, offsetTop: 0 }, 0],
  ["a keyboard of 300 px", 800, { height: 500, offsetTop: 0 }, 300],
  ["a scrolled visual viewport", 800, { height: 500, offsetTop: 120 }, 180],
  ["a fraction is rounded", 800, { height: 499.4, offsetTop: 0 }, 301],
  ["never below 0", 800, { height: 900, offsetTop: 0 }, 0],
])("%s", (_label, innerHeight, viewport, inset) => {
  expect(keyboardInsetOf({ innerHeight, visualViewport: viewport as VisualViewport | null })).toBe(inset);
});

function fakeViewport(height: number) {
  const target = new EventTarget();
  return Object.assign(target, { height, offsetTop: 0, width: 400, offsetLeft: 0, pageTop: 0, pageLeft: 0, scale: 1 });
}

function Probe({ attach }: { attach: boolean }) {
  const { keyboardInset, ref } = useVisualViewport();
  return (
    <div ref={attach ? ref : undefined} data-testid="probe">
      {keyboardInset}
    </div>
  );
}

test("the inset follows the visual viewport and goes back to 0px on cleanup", () => {
  const viewport = fakeViewport(window.innerHeight);
  vi.stubGlobal("visualViewport", viewport);
  const view = render(<Probe attach={false} />);
  const root = document.documentElement;
  expect(root.style.getPropertyValue("--vq-vv-offset")).toBe("0px");
  act(() => {
    viewport.height = window.innerHeight - 250;
    viewport.dispatchEvent(new Event("resize"));
  });
  expect(view.getByTestId("probe").textContent).toBe("250");
  expect(root.style.getPropertyValue("--vq-vv-offset")).toBe("250px");
  view.unmount();
  expect(root.style.getPropertyValue("--vq-vv-offset")).toBe("0px");
});

test("an attached element carries the property instead of the document", () => {
  const viewport = fakeViewport(window.innerHeight - 40);
  vi.stubGlobal("visualViewport", viewport);
  document.documentElement.style.removeProperty("--vq-vv-offset");
  const view = render(<Probe attach />);
  expect(view.getByTestId("probe").style.getPropertyValue("--vq-vv-offset")).toBe("40px");
  expect(document.documentElement.style.getPropertyValue("--vq-vv-offset")).toBe("");
});
