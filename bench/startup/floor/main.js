// The floor of the sign-in benchmark: React 18 draws the program's sign-in markup, element by
// element, with the program's style sheet, and nothing else happens. The markup is the
// program's own screen as `bench_sign_in.py --capture` wrote it; capture it again whenever the
// sign-in screen changes.
import "../../../web/packages/design-system/src/tokens.css";
import "../../../web/packages/design-system/src/reset.css";
import "../../../web/packages/design-system/src/base.css";
import "../../../web/packages/design-system/src/layout.css";
import "../../../web/packages/design-system/src/components.css";
import "../../../web/packages/design-system/src/themes/school.css";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import screen from "./sign-in-screen.json";

const RENAMED = {
  class: "className",
  for: "htmlFor",
  tabindex: "tabIndex",
  maxlength: "maxLength",
  autocomplete: "autoComplete",
  autocapitalize: "autoCapitalize",
  autocorrect: "autoCorrect",
  spellcheck: "spellCheck",
  novalidate: "noValidate",
  readonly: "readOnly",
  inputmode: "inputMode",
  focusable: "focusable",
  viewbox: "viewBox",
};
const BOOLEAN = new Set(["disabled", "required", "hidden", "checked", "selected", "readOnly", "noValidate", "multiple"]);

function styleObject(text) {
  const style = {};
  for (const part of text.split(";")) {
    const at = part.indexOf(":");
    if (at < 0) continue;
    const name = part.slice(0, at).trim();
    const key = name.startsWith("--") ? name : name.replace(/-([a-z])/g, (_m, c) => c.toUpperCase());
    style[key] = part.slice(at + 1).trim();
  }
  return style;
}

function element(node, key) {
  if (typeof node === "string") return node;
  const [tag, attributes, children] = node;
  const props = { key };
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "@value") props.defaultValue = value;
    else if (name === "style") props.style = styleObject(value);
    else if (name === "value" && tag !== "option") props.defaultValue = value;
    else {
      const prop = RENAMED[name] ?? name;
      props[prop] = BOOLEAN.has(prop) ? true : value;
    }
  }
  return createElement(tag, props, ...children.map((child, index) => element(child, index)));
}

const root = document.documentElement;
root.setAttribute("lang", screen.html.lang);
root.setAttribute("dir", screen.html.dir);
if (screen.html.theme !== null) root.setAttribute("data-theme", screen.html.theme);
document.title = screen.title;
const container = document.getElementById("root");
if (container) createRoot(container).render(screen.tree.map((node, index) => element(node, index)));
