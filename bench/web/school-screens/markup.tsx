// Markup captured from a drawn screen, and React 18 drawing it again element by element with
// every attribute, so that a floor draws what the program drew.
import { createElement, type ReactNode } from "react";

/** A text, or an element: its tag, attributes and children. */
export type Markup = string | readonly [string, Readonly<Record<string, string>>, readonly Markup[]];

export function captureMarkup(node: Node): Markup | null {
  if (node.nodeType === Node.TEXT_NODE) return node.nodeValue ?? "";
  if (!(node instanceof Element)) return null;
  const attributes: Record<string, string> = {};
  for (const attribute of node.attributes) attributes[attribute.name] = attribute.value;
  const children: Markup[] = [];
  for (const child of node.childNodes) {
    const item = captureMarkup(child);
    if (item !== null) children.push(item);
  }
  return [node.localName, attributes, children];
}

const RENAMED: Record<string, string> = {
  class: "className",
  for: "htmlFor",
  tabindex: "tabIndex",
  maxlength: "maxLength",
  autocomplete: "autoComplete",
  readonly: "readOnly",
  inputmode: "inputMode",
};
const BOOLEAN = new Set(["disabled", "required", "hidden", "checked", "selected", "readOnly", "multiple"]);

function styleObject(text: string): Record<string, string> {
  const style: Record<string, string> = {};
  for (const part of text.split(";")) {
    const at = part.indexOf(":");
    if (at < 0) continue;
    const name = part.slice(0, at).trim();
    style[name.startsWith("--") ? name : name.replace(/-([a-z])/g, (_m, c: string) => c.toUpperCase())] = part.slice(at + 1).trim();
  }
  return style;
}

export function drawMarkup(node: Markup, key?: string | number): ReactNode {
  if (typeof node === "string") return node;
  const [tag, attributes, children] = node;
  const props: Record<string, unknown> = { key };
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "style") props.style = styleObject(value);
    else if (name === "value") props.defaultValue = value;
    else {
      const prop = RENAMED[name] ?? name;
      props[prop] = BOOLEAN.has(prop) ? true : value;
    }
  }
  // Void elements take no children, not even an empty list.
  return createElement(tag, props, children.length > 0 ? children.map((child, index) => drawMarkup(child, index)) : undefined);
}
