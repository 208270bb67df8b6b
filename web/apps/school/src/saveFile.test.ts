// @vitest-environment jsdom
import { afterEach, expect, test, vi } from "vitest";
import { saveFile } from "./saveFile";
import { csvFile } from "./school-api";

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

test("the link is clicked once, removed, and its URL revoked a second later", () => {
  vi.useFakeTimers();
  const file = csvFile("x", "审计.csv", "audit-log.csv");
  const created = vi.fn((_blob: Blob) => "blob:one");
  const revoked = vi.fn();
  Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
  const clicks: string[] = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    clicks.push(this.download);
  });
  saveFile(file);
  expect(created).toHaveBeenCalledWith(file.blob);
  expect(clicks).toEqual(["__.csv"]);
  expect(document.querySelector("a")).toBeNull();
  vi.advanceTimersByTime(999);
  expect(revoked).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(revoked).toHaveBeenCalledWith("blob:one");
});
