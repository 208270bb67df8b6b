import { describe, expect, test } from "vitest";
import { PSEUDO_LOCALE, translate } from "./index";
import { PSEUDO_PADDING, pseudoLocalizeMessage, pseudoLocalizeText } from "./pseudo";

describe("pseudoLocalizeMessage", () => {
  test.each<[string, string, string]>([
    ["an empty message", "", "[]"],
    ["a blank message stays blank", "   ", "[   ]"],
    ["a short word gets one padding character", "Hi", "[Ĥî o]"],
    ["35% of the length, rounded", "Close", "[Çļöšé on]"],
    ["surrounding blanks do not count towards the padding", "  Close  ", "[  Çļöšé   on]"],
    ["M takes a combining tilde", "Mm", "[M\u0303ɱ o]"],
    ["characters outside the map stay", "Ω 1-2", "[Ω 1-2 on]"],
    ["braces and what they hold stay as they are", "Hi {name}!", "[Ĥî  o{name}! o]"],
    ["nested braces stay", "a{b{c}d}e", "[á o{b{c}d}é o]"],
    ["a stray closing brace is text", "a}b", "[á}ƀ o]"],
  ])("%s", (_label, message, expected) => {
    expect(pseudoLocalizeMessage(message)).toBe(expected);
  });

  test("padding characters are taken from the padding text in turn", () => {
    const text = "x".repeat(200);
    const padding = pseudoLocalizeText(text).slice(text.length + 1);
    expect(padding).toHaveLength(70);
    expect(padding).toBe(PSEUDO_PADDING.repeat(2).slice(0, 70));
  });
});

describe("translate for the pseudo-locale", () => {
  test.each<[string, Record<string, string> | undefined, string]>([
    ["common.close", undefined, "[Çļöšé on]"],
    ["common.greeting.evening", { name: "Ann" }, "[Ĝööđ éṽéñîñĝ, Áññ one tw]"],
    ["no.such", undefined, "[ñö.šûçĥ on]"],
  ])("%s", (key, values, expected) => {
    expect(translate(PSEUDO_LOCALE, key, values)).toBe(expected);
  });

  test("every English text comes back wrapped and longer", () => {
    for (const key of ["auth.schoolAdminHint", "common.error.generic", "school.overview.anomaliesTitle"]) {
      const pseudo = translate(PSEUDO_LOCALE, key);
      expect(pseudo.startsWith("[") && pseudo.endsWith("]")).toBe(true);
      expect(pseudo.length).toBeGreaterThan(translate("en", key).length + 2);
    }
  });
});
