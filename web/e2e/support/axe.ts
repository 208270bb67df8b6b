// The accessibility check of the browser tests: axe-core over the whole page as it stands.
// Screens call `expectAccessible` once they show what is to be checked.
import AxeBuilder from "@axe-core/playwright";
import type { Page } from "@playwright/test";
import { expect } from "@playwright/test";

export type Impact = "minor" | "moderate" | "serious" | "critical";

const IMPACT_ORDER: readonly Impact[] = ["minor", "moderate", "serious", "critical"];

export interface AccessibilityOptions {
  /** The least impact that fails the check (default "serious"). */
  failAt?: Impact;
  /** CSS selectors of parts of the page that the check leaves out. */
  exclude?: readonly string[];
}

/** One line for each violation at or above `failAt`: the rule, its impact and the elements. */
export async function accessibilityViolations(page: Page, options: AccessibilityOptions = {}): Promise<string[]> {
  const threshold = IMPACT_ORDER.indexOf(options.failAt ?? "serious");
  let builder = new AxeBuilder({ page });
  for (const selector of options.exclude ?? []) builder = builder.exclude(selector);
  const { violations } = await builder.analyze();
  return violations
    .filter((violation) => IMPACT_ORDER.indexOf((violation.impact ?? "minor") as Impact) >= threshold)
    .map((violation) => {
      const targets = violation.nodes.map((node) => node.target.join(" ")).join(", ");
      return `${violation.id} (${violation.impact ?? "unknown"}): ${violation.help} at ${targets}`;
    });
}

/** Fails the test when axe finds a violation at or above `failAt` on the page. */
export async function expectAccessible(page: Page, options: AccessibilityOptions = {}): Promise<void> {
  expect(await accessibilityViolations(page, options)).toEqual([]);
}
