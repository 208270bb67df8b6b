import { isTabActive, type ShellContext } from "@quillbrook/core";
import { isValidElement } from "react";
import { describe, expect, test } from "vitest";
import { AccountScreen } from "./AccountScreen";
import { MessagesScreen } from "./MessagesScreen";
import { OperationsScreen } from "./OperationsScreen";
import { OverviewScreen } from "./OverviewScreen";
import { SCHOOL_TABS } from "./routes";
import { renderSchoolRoute, schoolHeaderTitle } from "./schoolApp";
import { TeachingScreen } from "./TeachingScreen";

const ctxAt = (route: string, school: ShellContext["school"] = { id: "s", name: "青溪实验中学" }) =>
  ({ route, locale: "zh", school }) as ShellContext;

describe("route renderer", () => {
  test.each<[string, unknown]>([
    ["#/overview", OverviewScreen],
    ["#/teaching", TeachingScreen],
    ["#/teaching?grade=7", TeachingScreen],
    ["#/operations", OperationsScreen],
    ["#/operations/devices", OperationsScreen],
    ["#/operations/org?class=3", OperationsScreen],
    ["#/messages", MessagesScreen],
    ["#/account", AccountScreen],
    ["#/account/deletion", AccountScreen],
    ["#/account?x=1", AccountScreen],
    ["#/operationsx", null],
    ["#/account/other", null],
    ["#/teaching/7", null],
    ["#/", null],
    ["#/unknown", null],
  ])("%s shows %o", (route, screen) => {
    const rendered = renderSchoolRoute(ctxAt(route));
    if (screen === null) expect(rendered).toBeNull();
    else expect(isValidElement(rendered) && rendered.type).toBe(screen);
  });
});

describe("tabs", () => {
  test("the five tabs in their order with their ids", () => {
    expect(SCHOOL_TABS.map((tab) => [tab.id, tab.href, tab.labelKey, tab.uiId])).toEqual([
      ["overview", "#/overview", "nav.school.overview", "sch.nav.overview"],
      ["teaching", "#/teaching", "nav.school.teaching", "sch.nav.teaching"],
      ["operations", "#/operations", "nav.school.operations", "sch.nav.operations"],
      ["messages", "#/messages", "nav.school.messages", "sch.nav.messages"],
      ["account", "#/account", "nav.school.account", "sch.nav.account"],
    ]);
  });

  test.each<[string, string[]]>([
    ["#/overview", ["overview"]],
    ["#/teaching?grade=7", ["teaching"]],
    ["#/operations/devices", ["operations"]],
    ["#/operationsx", []],
    ["#/account/deletion", ["account"]],
    ["#/nowhere", []],
  ])("%s marks %o active", (route, active) => {
    expect(SCHOOL_TABS.filter((tab) => isTabActive(route, tab)).map((tab) => tab.id)).toEqual(active);
  });
});

test.each<[ShellContext["school"], string]>([
  [{ id: "s", name: "青溪实验中学" }, "青溪实验中学 · 学校"],
  [{ id: "s", name: "  " }, "Quillbrook · 学校"],
  [null, "Quillbrook · 学校"],
])("header title for %o is %j", (school, title) => {
  expect(schoolHeaderTitle(ctxAt("#/overview", school))).toBe(title);
});
