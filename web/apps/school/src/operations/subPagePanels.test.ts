import { expect, test } from "vitest";
import { SUB_PAGE_PANELS } from "./subPagePanels";
import { SUB_PAGES } from "./subPages";

test("the panel table is typed by every sub-page, so one left out does not compile", () => {
  const { governance, ...others } = SUB_PAGE_PANELS;
  // @ts-expect-error the governance sub-page has no panel here
  const table: typeof SUB_PAGE_PANELS = others;
  expect(Object.keys(table)).not.toContain("governance");
  expect(governance).toBeTypeOf("function");
  expect(Object.keys(SUB_PAGE_PANELS)).toEqual(SUB_PAGES.map((page) => page.id));
});
