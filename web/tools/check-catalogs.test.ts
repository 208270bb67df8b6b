import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import { checkCatalogs } from "./check-catalogs.mjs";

const reference = {
  "a.greeting": "Hello, {name}",
  "b.pages": "{count, plural, one {# page} other {# pages}}",
  "c.title": "Title",
};

// A sound Russian counterpart of the reference catalog.
const russian = {
  "a.greeting": "Здравствуйте, {name}",
  "b.pages": "{count, plural, one {# страница} few {# страницы} many {# страниц} other {# страницы}}",
  "c.title": "Заголовок",
};

let folders: string[] = [];

function catalogFolder(files: Record<string, unknown>): string {
  const folder = mkdtempSync(join(tmpdir(), "catalogs-"));
  folders.push(folder);
  for (const [name, content] of Object.entries(files)) {
    writeFileSync(join(folder, name), typeof content === "string" ? content : JSON.stringify(content, null, 2));
  }
  return folder;
}

afterEach(() => {
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  folders = [];
});

describe("checkCatalogs", () => {
  test("the shipped catalogs are sound", () => {
    expect(checkCatalogs()).toEqual([]);
  });

  test("a sound set of catalogs passes", () => {
    expect(checkCatalogs(catalogFolder({ "en.json": reference, "ru.json": russian }))).toEqual([]);
  });

  test.each<[string, Record<string, unknown> | string, RegExp]>([
    ["a missing key", { "a.greeting": russian["a.greeting"], "b.pages": russian["b.pages"] }, /^ru: missing key "c\.title"$/],
    ["an extra key", { ...russian, "d.more": "Ещё" }, /^ru: extra key "d\.more"$/],
    ["keys out of byte order", { "c.title": "Заголовок", "a.greeting": russian["a.greeting"], "b.pages": russian["b.pages"] }, /^ru: keys are not in byte order at "a\.greeting"$/],
    ["a text that does not parse", { ...russian, "c.title": "Заголовок {" }, /^ru: "c\.title" does not compile/],
    ["a renamed argument", { ...russian, "a.greeting": "Здравствуйте, {имя}" }, /^ru: "a\.greeting" takes имя:argument; en takes name:argument$/],
    ["a lost argument", { ...russian, "a.greeting": "Здравствуйте" }, /^ru: "a\.greeting" takes no arguments; en takes name:argument$/],
    ["an argument of another type", { ...russian, "b.pages": "Страниц: {count, number}" }, /^ru: "b\.pages" takes count:number; en takes count:plural$/],
    ["a quote that swallows an argument", { ...russian, "a.greeting": "Здравствуйте, '{name}'" }, /^ru: "a\.greeting" takes no arguments/],
    ["markup in a text", { ...russian, "c.title": "<b>Заголовок</b>" }, /^ru: "c\.title" takes b:tag; en takes no arguments$/],
    ["a plural form the language lacks", { ...russian, "b.pages": "{count, plural, one {# с} two {# с} few {# с} many {# с} other {# с}}" }, /^ru: "b\.pages" plural "count" has the form "two", which ru does not use$/],
    ["a plural form the language needs", { ...russian, "b.pages": "{count, plural, one {# страница} many {# страниц} other {# страницы}}" }, /^ru: "b\.pages" plural "count" lacks the form "few" that ru needs$/],
    ["a plural without other", { ...russian, "b.pages": "{count, plural, one {# с} few {# с} many {# с}}" }, /^ru: "b\.pages" does not compile/],
    ["a blank text", { ...russian, "c.title": "  " }, /^ru: "c\.title" is blank$/],
    ["a value that is not a text", { ...russian, "c.title": 7 }, /^ru: "c\.title" is not a text$/],
    ["a file that is not JSON", "{ \"c.title\": ", /^ru: not valid JSON/],
    ["a JSON array", "[]", /^ru: not a JSON object$/],
  ])("reports %s", (_label, russianCatalog, problem) => {
    const problems = checkCatalogs(catalogFolder({ "en.json": reference, "ru.json": russianCatalog }));
    expect(problems.some((text: string) => problem.test(text)), problems.join("\n")).toBe(true);
  });

  test("a key written twice is reported once, and a quoted name inside a text is no key", () => {
    const text = JSON.stringify(russian).replace(
      '"c.title":',
      '"c.title": "Заголовок", "c.title": "Titel", "a.greeting": "Hallo {name}", "d.quote":',
    );
    const folder = catalogFolder({
      "en.json": reference,
      "ru.json": text,
      "uk.json": `{ "a.greeting": "Вітаю, {name}", "b.pages": ${JSON.stringify(russian["b.pages"])}, "c.title": "\\"a.greeting\\": заголовок" }`,
    });
    const repeated = checkCatalogs(folder).filter((problem: string) => problem.includes("more than once"));
    expect(repeated.sort()).toEqual([
      'ru: key "a.greeting" is written more than once',
      'ru: key "c.title" is written more than once',
    ]);
  });

  test("=N selectors are allowed beside the language's forms", () => {
    const polish = {
      ...reference,
      "b.pages": "{count, plural, =0 {Brak stron} one {Zrobiono # stronę} few {Zrobiono # strony} many {Zrobiono # stron} other {Zrobiono # strony}}",
    };
    expect(checkCatalogs(catalogFolder({ "en.json": reference, "pl.json": polish }))).toEqual([]);
  });

  test("a folder without the reference catalog is refused", () => {
    expect(checkCatalogs(catalogFolder({ "ru.json": russian }))).toEqual([
      "the reference catalog en.json is missing or unreadable",
    ]);
  });
});

describe("check-catalogs command", () => {
  const script = join(__dirname, "check-catalogs.mjs");

  test.each<[string, Record<string, unknown>, number]>([
    ["succeeds on sound catalogs", { "en.json": reference, "ru.json": russian }, 0],
    ["fails on a bad text", { "en.json": reference, "ru.json": { ...russian, "c.title": "{" } }, 1],
  ])("%s", (_label, files, status) => {
    const run = spawnSync(process.execPath, [script, catalogFolder(files)], { encoding: "utf8" });
    expect(run.status).toBe(status);
    if (status !== 0) expect(run.stderr).toContain('ru: "c.title" does not compile');
  });
});
