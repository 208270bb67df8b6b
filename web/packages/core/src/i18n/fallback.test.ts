// Catalog texts that slipped past the build-time check must never throw into a render: the
// lookup falls back along its chain instead. The catalogs are replaced here with broken copies.
import { describe, expect, test, vi } from "vitest";
import frSource from "./catalogs/fr.json";
import { PSEUDO_LOCALE, translate } from "./index";

vi.mock("./catalogs/fr.json", async (importOriginal) => {
  const actual = (await importOriginal<{ default: Record<string, string> }>()).default;
  const broken: Record<string, string> = {
    ...actual,
    "common.close": "Fermer {",
    "common.greeting.morning": "Bonjour, {nom}",
    "common.save": "Enregistrer {",
  };
  delete broken["common.retry"];
  return { default: broken };
});

vi.mock("./catalogs/en.json", async (importOriginal) => {
  const actual = (await importOriginal<{ default: Record<string, string> }>()).default;
  return { default: { ...actual, "common.save": "Save {", "common.cancel": "Cancel {" } };
});

describe("translate with broken texts", () => {
  test.each<[string, string, string, Record<string, string> | undefined, string]>([
    ["a text that does not compile falls back to English", "fr", "common.close", undefined, "Close"],
    ["a missing key falls back to English", "fr", "common.retry", undefined, "Retry"],
    ["a text whose arguments do not fit falls back to English", "fr", "common.greeting.morning", { name: "Ana" }, "Good morning, Ana"],
    ["both texts broken shows the key", "fr", "common.save", undefined, "common.save"],
    ["a broken English text shows the key", "en", "common.cancel", undefined, "common.cancel"],
    ["a sound text is unaffected", "fr", "common.delete", undefined, "Supprimer"],
  ])("%s", (_label, locale, key, values, expected) => {
    expect(() => translate(locale, key, values)).not.toThrow();
    expect(translate(locale, key, values)).toBe(expected);
  });

  test("the pseudo-locale shows a broken English text as its key, pseudo-localised", () => {
    expect(translate(PSEUDO_LOCALE, "common.cancel")).toMatch(/^\[çöɱɱöñ\.çáñçéļ .+\]$/u);
  });

  test("the module reads its own copy of a catalog, not the bundled object", () => {
    (frSource as Record<string, string>)["common.delete"] = "Changed afterwards";
    expect(translate("fr", "common.delete")).toBe("Supprimer");
  });
});
