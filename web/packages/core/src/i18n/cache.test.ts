// The compiled-message cache, observed through the number of messages the compiler is asked
// to compile.
import { beforeEach, describe, expect, test, vi } from "vitest";

const compiler = vi.hoisted(() => ({ compiled: 0 }));

vi.mock("intl-messageformat", async (importOriginal) => {
  const actual = await importOriginal<typeof import("intl-messageformat")>();
  class CountingMessageFormat extends actual.IntlMessageFormat {
    constructor(...args: ConstructorParameters<typeof actual.IntlMessageFormat>) {
      super(...args);
      compiler.compiled += 1;
    }
  }
  return { ...actual, IntlMessageFormat: CountingMessageFormat };
});

type Formatters = typeof import("./formatters");
let formatters: Formatters;

beforeEach(async () => {
  vi.resetModules();
  formatters = await import("./formatters");
  compiler.compiled = 0;
});

function format(text: string, locale = "en", key = "test.key"): string {
  return formatters.formatMessage(text, locale, key, { n: 1 });
}

describe("compiled-message cache", () => {
  test("compiles each combination of formatting locale, key and text once", () => {
    format("A {n}");
    format("A {n}");
    expect(compiler.compiled).toBe(1);
    format("A {n}", "fr");
    format("A {n}", "en", "other.key");
    format("B {n}");
    expect(compiler.compiled).toBe(4);
    format("A {n}", "fr");
    expect(compiler.compiled).toBe(4);
  });

  test("keeps 4,001 messages and empties itself before the next new one", () => {
    const limit = formatters.MESSAGE_CACHE_LIMIT + 1;
    for (let index = 0; index < limit; index += 1) format(`message ${index}`);
    expect(compiler.compiled).toBe(limit);

    // All 4,001 are still there: no compile for any of them.
    format("message 0");
    format(`message ${limit - 1}`);
    expect(compiler.compiled).toBe(limit);

    // The next new message clears the cache, then is kept on its own.
    format("one more");
    format("one more");
    expect(compiler.compiled).toBe(limit + 1);
    format("message 0");
    expect(compiler.compiled).toBe(limit + 2);
  });

  test("a text that does not compile is not cached and throws to the caller", () => {
    expect(() => format("broken {")).toThrow();
    expect(() => format("broken {")).toThrow();
    format("fine");
    format("fine");
    expect(compiler.compiled).toBe(1);
  });
});
