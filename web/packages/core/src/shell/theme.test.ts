// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from "vitest";
import { applyTheme, nextTheme, readStoredTheme, resolveTheme, storeTheme, THEME_STORAGE_KEY, watchSystemScheme } from "./theme";

/** A dark-scheme media query whose answer the test changes. */
function fakeScheme(options: { dark: boolean; legacyOnly?: boolean }) {
  const listeners = new Set<() => void>();
  const query = {
    matches: options.dark,
    addEventListener: options.legacyOnly ? undefined : (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: options.legacyOnly ? undefined : (_type: string, listener: () => void) => listeners.delete(listener),
    addListener: (listener: () => void) => listeners.add(listener),
    removeListener: (listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", () => query);
  return {
    listeners,
    set(dark: boolean) {
      query.matches = dark;
      for (const listener of [...listeners]) listener();
    },
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("stored preference", () => {
  test.each<[string | null, string]>([
    ["dark", "dark"],
    ["light", "light"],
    ["system", "system"],
    ["DARK", "system"],
    ["", "system"],
    [null, "system"],
  ])("stored %j reads as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readStoredTheme()).toBe(expected);
  });

  test("only the three preferences are written", () => {
    storeTheme("dark");
    storeTheme("sepia");
    storeTheme(null);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
  });

  test("unavailable storage reads as system and ignores writes", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    });
    expect(readStoredTheme()).toBe("system");
    expect(() => storeTheme("light")).not.toThrow();
  });
});

describe("resolving", () => {
  test.each<[Parameters<typeof resolveTheme>[0], boolean, string]>([
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", true, "dark"],
    ["system", false, "light"],
  ])("%s with a dark system %s is %s", (preference, dark, resolved) => {
    fakeScheme({ dark });
    expect(resolveTheme(preference)).toBe(resolved);
  });

  test("a failing media query counts as not dark", () => {
    vi.stubGlobal("matchMedia", () => {
      throw new Error("no media queries");
    });
    expect(resolveTheme("system")).toBe("light");
    expect(watchSystemScheme(() => undefined)).toBeTypeOf("function");
  });

  test("apply writes the resolved theme to the document element", () => {
    fakeScheme({ dark: true });
    expect(applyTheme("system")).toBe("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});

test.each([false, true])("watching the system scheme (legacy listener only: %s) follows it until unsubscribed", (legacyOnly) => {
  const scheme = fakeScheme({ dark: true, legacyOnly });
  const applied: string[] = [];
  const stop = watchSystemScheme(() => applied.push(applyTheme("system")));
  scheme.set(false);
  stop();
  scheme.set(true);
  expect(applied).toEqual(["light"]);
  expect(scheme.listeners.size).toBe(0);
});

test("the toggle cycles light, dark, system", () => {
  expect([nextTheme("light"), nextTheme("dark"), nextTheme("system")]).toEqual(["dark", "system", "light"]);
});
