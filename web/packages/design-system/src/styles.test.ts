import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { describe, expect, test } from "vitest";
import {
  allStyleRules,
  customProperties,
  definedClassNames,
  parseStyleSheet,
  readStyleSheet,
  sourceRoot,
  type StyleRule,
} from "./styleSheets.test-support";

const dark = ':root[data-theme="dark"]';

// token, light value, dark value
const palette = `
--vq-canvas #F1F5F9 #0B0F19
--vq-surface #FFFFFF #151C2C
--vq-surface-alt #F8FAFC #1E293B
--vq-text #0F172A #F8FAFC
--vq-text-secondary #475569 #CBD5E1
--vq-text-muted #526071 #94A3B8
--vq-border-interactive #64748B #64748B
--vq-border-decorative #E2E8F0 #334155
--vq-divider-interactive #64748B #64748B
--vq-focus #4338CA #A5B4FC
--vq-disabled-fg #6B7280 #64748B
--vq-disabled-bg #E5E7EB #1F2937
--vq-ok-fg #047857 #34D399
--vq-ok-bg #ECFDF5 #052E24
--vq-warn-fg #92400E #FBBF24
--vq-warn-bg #FEF3C7 #3B2306
--vq-err-fg #B91C1C #F87171
--vq-err-bg #FEF2F2 #450A0A
--vq-ai-fg #334155 #E2E8F0
--vq-ai-bg #F1F5F9 #1E293B
--vq-ai-border #64748B #64748B
--vq-school-primary #1E3A5F #93C5FD
--vq-school-primary-hover #172E4D #BFDBFE
--vq-school-primary-pressed #0F2038 #60A5FA
--vq-school-primary-fg #FFFFFF #0B0F19
--vq-school-tint #E2E8F0 #0F172A
--vq-school-tint-fg #1E3A5F #DBEAFE
--vq-school-accent-text #1E3A5F #93C5FD
--vq-teacher-primary #2563EB #60A5FA
--vq-teacher-primary-hover #1D4ED8 #93C5FD
--vq-teacher-primary-pressed #1E40AF #3B82F6
--vq-teacher-primary-fg #FFFFFF #0B0F19
--vq-teacher-tint #EFF6FF #172554
--vq-teacher-tint-fg #1D4ED8 #BFDBFE
--vq-teacher-accent-text #1D4ED8 #93C5FD
--vq-student-primary #4F46E5 #818CF8
--vq-student-primary-hover #4338CA #A5B4FC
--vq-student-primary-pressed #3730A3 #7480F6
--vq-student-primary-fg #FFFFFF #0B0F19
--vq-student-tint #EEF2FF #1E1B4B
--vq-student-tint-fg #4338CA #C7D2FE
--vq-student-accent-text #4338CA #A5B4FC
--vq-parent-primary #0F766E #2DD4BF
--vq-parent-primary-hover #115E59 #5EEAD4
--vq-parent-primary-pressed #134E4A #14B8A6
--vq-parent-primary-fg #FFFFFF #042F2E
--vq-parent-tint #F0FDFA #042F2E
--vq-parent-tint-fg #115E59 #99F6E4
--vq-parent-accent-text #115E59 #5EEAD4
`
  .trim()
  .split("\n")
  .map((line) => line.split(" ") as [string, string, string]);

const genericTokens = [
  ["--vq-primary", "primary"],
  ["--vq-primary-hover", "primary-hover"],
  ["--vq-primary-pressed", "primary-pressed"],
  ["--vq-primary-fg", "primary-fg"],
  ["--vq-tint", "tint"],
  ["--vq-tint-fg", "tint-fg"],
] as const;

const tokenRules = parseStyleSheet("tokens.css", readStyleSheet("tokens.css"));
const themeRules = parseStyleSheet("themes/school.css", readStyleSheet("themes/school.css"));
const rules = allStyleRules();

describe("tokens", () => {
  const light = customProperties(tokenRules, ":root");
  const darkValues = customProperties(tokenRules, dark);

  test.each(palette)("%s is %s in light and %s in dark", (token, lightValue, darkValue) => {
    expect(light.get(token)?.toUpperCase()).toBe(lightValue);
    expect(darkValues.get(token)?.toUpperCase()).toBe(darkValue);
  });

  test("the dark theme declares no token that the light theme lacks", () => {
    const missing = [...darkValues.keys()].filter((token) => !light.has(token));
    expect(missing).toEqual([]);
  });

  test.each(genericTokens)("%s points at the student palette in the token file", (token, suffix) => {
    expect(light.get(token)).toBe(`var(--vq-student-${suffix})`);
  });

  test.each(genericTokens)("the school theme points %s at the school palette in light and dark", (token, suffix) => {
    for (const selector of [":root", dark]) {
      expect(customProperties(themeRules, selector).get(token), selector).toBe(`var(--vq-school-${suffix})`);
    }
  });

  test("every var() in the style sheets names a declared token", () => {
    const declared = new Set(light.keys());
    const unknown = new Set<string>();
    for (const rule of rules) {
      for (const [, value] of rule.declarations) {
        for (const match of value.matchAll(/var\((--[\w-]+)/g)) {
          if (!declared.has(match[1] as string)) unknown.add(`${rule.file}: ${match[1]}`);
        }
      }
    }
    expect([...unknown]).toEqual([]);
  });
});

// Physical sides that must be mirrored for right-to-left documents.
const sidedProperty = /^(margin|padding|border)-(left|right)(-|$)|^(left|right)$/;

function sidedDeclarations(rule: StyleRule): string[] {
  const byName = new Map(rule.declarations);
  const sided: string[] = [];
  for (const [property, value] of rule.declarations) {
    // Safe-area insets belong to the device's edges, not to the reading direction.
    if (value.includes("safe-area-inset")) continue;
    if (sidedProperty.test(property)) {
      const opposite = property.includes("left") ? property.replace("left", "right") : property.replace("right", "left");
      if (byName.get(opposite) === value) continue;
      sided.push(property);
    } else if (/^(margin|padding)$/.test(property)) {
      const parts = value.split(" ");
      if (parts.length === 4 && parts[1] !== parts[3]) sided.push(property);
    } else if (property === "transform" && /translateX\((?!0)/.test(value)) {
      sided.push(property);
    }
  }
  return sided;
}

describe("right-to-left", () => {
  const mirroredSheets = new Set(["layout.css", "components.css"]);
  const cases = rules
    .filter((rule) => mirroredSheets.has(rule.file) && !rule.selectors.some((s) => s.startsWith('[dir="rtl"]')))
    .flatMap((rule) =>
      sidedDeclarations(rule).length === 0
        ? []
        : rule.selectors.map((selector) => ({ selector, rule, sided: sidedDeclarations(rule) })),
    );

  test("some rules have sides to mirror", () => {
    expect(cases.length).toBeGreaterThan(4);
  });

  test.each(cases)("$selector has a right-to-left twin", ({ selector, rule }) => {
    const twin = rules.find(
      (candidate) =>
        candidate.file === rule.file &&
        candidate.conditions.join("|") === rule.conditions.join("|") &&
        candidate.selectors.includes(`[dir="rtl"] ${selector}`),
    );
    expect(twin, `${rule.file} ${rule.conditions.join(" ")}`).toBeDefined();
  });

  test.each(["vq-icon-chevron-back", "vq-icon-arrow-next"])("%s is mirrored", (name) => {
    const mirror = rules.find((rule) => rule.selectors.includes(`[dir="rtl"] .${name}`));
    expect(mirror?.declarations).toContainEqual(["transform", "scaleX(-1)"]);
  });

  test.each(["vq-math", "vq-score", "vq-id", "vq-ts"])("%s is isolated and left to right", (name) => {
    const rule = rules.find((candidate) => candidate.selectors.includes(`.${name}`) && candidate.file === "base.css");
    expect(rule?.declarations).toEqual(expect.arrayContaining([["direction", "ltr"], ["unicode-bidi", "isolate"]]));
  });
});

// Screens compose the design system's classes and carry no styles of their own, so a class
// name in any web source file that no style sheet defines is a typo.
function sourceFiles(directory: string): string[] {
  return readdirSync(directory).flatMap((entry) => {
    const full = path.join(directory, entry);
    if (entry === "node_modules" || entry === "dist") return [];
    if (statSync(full).isDirectory()) return sourceFiles(full);
    return /\.tsx?$/.test(entry) && !/\.(test|browser)\.tsx?$|\.test-support\.ts$/.test(entry) ? [full] : [];
  });
}

describe("class names in the web sources", () => {
  const webRoot = path.resolve(sourceRoot, "../../..");
  const roots = ["packages", "apps"]
    .map((folder) => path.join(webRoot, folder))
    .flatMap((folder) => readdirSync(folder).map((name) => path.join(folder, name, "src")))
    .filter((folder) => {
      try {
        return statSync(folder).isDirectory();
      } catch {
        return false;
      }
    });
  const defined = definedClassNames(rules);

  test("every vq- class literal is defined by the style sheets", () => {
    const undefinedNames: string[] = [];
    for (const file of roots.flatMap(sourceFiles)) {
      const text = readFileSync(file, "utf8");
      for (const match of text.matchAll(/(?<![\w-])vq-[a-z0-9_]+(?:-[a-z0-9_]+)*(?:--[a-z0-9_]+)?(?![\w$-])/g)) {
        if (!defined.has(match[0])) undefinedNames.push(`${path.relative(webRoot, file)}: ${match[0]}`);
      }
    }
    expect(undefinedNames).toEqual([]);
  });
});
