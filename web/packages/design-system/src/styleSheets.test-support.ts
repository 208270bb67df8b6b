import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const sourceRoot = path.dirname(fileURLToPath(import.meta.url));

export const styleSheetFiles = [
  "tokens.css",
  "reset.css",
  "base.css",
  "layout.css",
  "components.css",
  "themes/school.css",
] as const;

export type StyleSheetFile = (typeof styleSheetFiles)[number];

export interface StyleRule {
  file: string;
  /** Enclosing at-rules, outermost first, e.g. ["@media (min-width: 1024px)"]. */
  conditions: string[];
  selectors: string[];
  declarations: Array<[property: string, value: string]>;
}

export function readStyleSheet(file: StyleSheetFile): string {
  return readFileSync(path.join(sourceRoot, file), "utf8");
}

/** A small reader for our own style sheets: rules, media blocks and keyframes, no escapes. */
export function parseStyleSheet(file: string, text: string): StyleRule[] {
  const source = text.replace(/\/\*[\s\S]*?\*\//g, "");
  const rules: StyleRule[] = [];
  let position = 0;

  const readBlock = (conditions: string[]): void => {
    while (position < source.length) {
      const open = source.indexOf("{", position);
      const close = source.indexOf("}", position);
      if (close !== -1 && (open === -1 || close < open)) {
        position = close + 1;
        return;
      }
      if (open === -1) return;
      const prelude = source.slice(position, open).trim();
      position = open + 1;
      if (prelude.startsWith("@keyframes")) {
        skipBlock();
      } else if (prelude.startsWith("@")) {
        readBlock([...conditions, prelude]);
      } else {
        const end = source.indexOf("}", position);
        const body = source.slice(position, end);
        position = end + 1;
        rules.push({
          file,
          conditions,
          selectors: prelude.split(",").map((selector) => selector.trim().replace(/\s+/g, " ")),
          declarations: splitDeclarations(body),
        });
      }
    }
  };

  const skipBlock = (): void => {
    let depth = 1;
    while (position < source.length && depth > 0) {
      const character = source[position];
      if (character === "{") depth += 1;
      if (character === "}") depth -= 1;
      position += 1;
    }
  };

  readBlock([]);
  return rules;
}

function splitDeclarations(body: string): Array<[string, string]> {
  return body
    .split(";")
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map((part) => {
      const colon = part.indexOf(":");
      return [part.slice(0, colon).trim(), part.slice(colon + 1).trim().replace(/\s+/g, " ")];
    });
}

export function allStyleRules(): StyleRule[] {
  return styleSheetFiles.flatMap((file) => parseStyleSheet(file, readStyleSheet(file)));
}

/** Every class name that some selector of the style sheets mentions. */
export function definedClassNames(rules: StyleRule[] = allStyleRules()): Set<string> {
  const names = new Set<string>();
  for (const rule of rules) {
    for (const selector of rule.selectors) {
      for (const match of selector.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)) names.add(match[1] as string);
    }
  }
  return names;
}

/** The custom properties declared by the rules whose selector list includes `selector`. */
export function customProperties(rules: StyleRule[], selector: string): Map<string, string> {
  const values = new Map<string, string>();
  for (const rule of rules) {
    if (rule.conditions.length > 0 || !rule.selectors.includes(selector)) continue;
    for (const [property, value] of rule.declarations) {
      if (property.startsWith("--")) values.set(property, value);
    }
  }
  return values;
}
