import { describe, expect, test } from "vitest";
import { decideHistoryChange, decideNavigate, isTabActive, normalizeRoute, routePath, type NavigationGuard } from "./routes";

const HOME = "#/overview";

test.each([
  ["", HOME],
  ["#", HOME],
  ["#/", HOME],
  ["#/teaching", "#/teaching"],
  ["#/teaching?grade=7", "#/teaching?grade=7"],
  ["#//", "#//"],
])("normalizeRoute(%j) is %j", (hash, route) => {
  expect(normalizeRoute(hash, HOME)).toBe(route);
});

test.each([
  ["#/teaching?grade=7?x", "#/teaching"],
  ["#/teaching", "#/teaching"],
  ["#/?", "#/"],
])("routePath(%j) is %j", (route, path) => {
  expect(routePath(route)).toBe(path);
});

describe("tab activity", () => {
  const teaching = { href: "#/teaching" };
  const operations = { href: "#/operations", activePrefixes: ["#/operations"] };
  const account = { href: "#/account", activePrefixes: ["#/account"] };
  const viaPrefix = { href: "#/home", activePrefixes: ["#/school"] };

  test.each<[string, { href: string; activePrefixes?: string[] }, boolean]>([
    ["#/teaching", teaching, true],
    ["#/teaching?grade=7", teaching, true],
    ["#/teaching/classes", teaching, true],
    ["#/teachingx", teaching, false],
    ["#/operations/devices", operations, true],
    ["#/operationsx", operations, false],
    ["#/operations?tab=org", operations, true],
    ["#/account/deletion", account, true],
    ["#/school/classes", viaPrefix, true],
    ["#/schools", viaPrefix, false],
    ["#/overview", teaching, false],
  ])("%s against %o is %s", (route, tab, active) => {
    expect(isTabActive(route, tab)).toBe(active);
  });
});

describe("navigate", () => {
  const allowNone: NavigationGuard = () => false;
  const allowAll: NavigationGuard = () => true;
  const failing: NavigationGuard = () => {
    throw new Error("guard failed");
  };
  const base = { current: "#/a", locked: false, guard: null };

  test.each<[string, Parameters<typeof decideNavigate>, ReturnType<typeof decideNavigate>]>([
    ["the current route does nothing", ["#/a", base], "stay"],
    ["the current route does nothing even when locked", ["#/a", { ...base, locked: true }], "stay"],
    ["a new route goes", ["#/b", base], "go"],
    ["a lock shows its notice", ["#/b", { ...base, locked: true }], "locked"],
    ["a lock is passed with the option", ["#/b", { ...base, locked: true }, { bypassLock: true }], "go"],
    ["the lock comes before the guard", ["#/b", { ...base, locked: true, guard: allowNone }], "locked"],
    ["a refusing guard stops silently", ["#/b", { ...base, guard: allowNone }], "refused"],
    ["a failing guard refuses", ["#/b", { ...base, guard: failing }], "refused"],
    ["an allowing guard lets it go", ["#/b", { ...base, guard: allowAll }], "go"],
    ["the guard is skipped with the option", ["#/b", { ...base, guard: allowNone }, { bypassGuard: true }], "go"],
    ["replace alone does not pass a lock", ["#/b", { ...base, locked: true }, { replace: true }], "locked"],
  ])("%s", (_label, args, decision) => {
    expect(decideNavigate(...args)).toBe(decision);
  });
});

describe("history changes", () => {
  // Refuses one route only, so a refusal also shows that the guard saw the target.
  const refusesOne: NavigationGuard = (target) => target !== "#/refused";

  test.each<[string, string, { current: string; locked: boolean; guard: NavigationGuard | null }, ReturnType<typeof decideHistoryChange>]>([
    ["the same route", "#/a", { current: "#/a", locked: true, guard: null }, "stay"],
    ["a locked shell writes its route back with the notice", "#/b", { current: "#/a", locked: true, guard: null }, "restore-with-notice"],
    ["a refusing guard writes it back silently", "#/refused", { current: "#/a", locked: false, guard: refusesOne }, "restore"],
    ["an allowed change is accepted", "#/b", { current: "#/a", locked: false, guard: refusesOne }, "accept"],
  ])("%s", (_label, next, state, decision) => {
    expect(decideHistoryChange(next, state)).toBe(decision);
  });
});
