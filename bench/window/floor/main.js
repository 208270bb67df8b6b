// The floor of the window benchmark: React 18 draws the program's screens as the program's own
// window drew them, element by element with every attribute, from the markup that
// `bench_window.py` captured in the program's window (plan.json). A click on a tab reads the
// same answers from the same service as the program did for that tab, then draws its screen; the
// students search filters the captured rows by the list's rule. Nothing else happens.
import "../../../web/packages/design-system/src/tokens.css";
import "../../../web/packages/design-system/src/reset.css";
import "../../../web/packages/design-system/src/base.css";
import "../../../web/packages/design-system/src/layout.css";
import "../../../web/packages/design-system/src/components.css";
import "../../../web/packages/design-system/src/themes/school.css";
import "./floor.css";
import { Fragment, createElement, useEffect, useMemo, useState } from "react";
import { createRoot } from "react-dom/client";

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
  enterkeyhint: "enterKeyHint",
};
const BOOLEAN = new Set(["disabled", "required", "hidden", "checked", "selected", "readOnly", "noValidate", "multiple"]);
const SCREEN = "#screen";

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

function propsOf(tag, attributes, key) {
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
  return props;
}

/** The id of the record a captured row draws: the part after `prefix` of one of its ui ids. */
const rowIds = new WeakMap();
function rowId(node, prefix) {
  if (typeof node !== "string" && rowIds.has(node)) return rowIds.get(node);
  const found = findRowId(node, prefix);
  if (typeof node !== "string") rowIds.set(node, found);
  return found;
}

function findRowId(node, prefix) {
  if (typeof node === "string") return null;
  const id = node[1]["data-ui-id"];
  if (id !== undefined && id.startsWith(prefix)) return id.slice(prefix.length);
  for (const child of node[2]) {
    const found = findRowId(child, prefix);
    if (found !== null) return found;
  }
  return null;
}

const needleOf = (text) => text.trim().toLowerCase();
const holds = (record, needle) =>
  needle === "" || [record.name, record.username, record.student_no].some((text) => String(text ?? "").toLowerCase().includes(needle));

function Floor({ plan }) {
  const [view, setView] = useState(null);
  const [search, setSearch] = useState("");

  useEffect(() => {
    let generation = 0;
    const read = async (name) => {
      generation += 1;
      const mine = generation;
      const tab = plan.tabs[name];
      const answers = await Promise.all(
        tab.paths.map((path) => fetch(plan.service + path, { headers: plan.headers, cache: "no-store" }).then((reply) => reply.json())),
      );
      if (mine === generation) {
        setSearch("");
        setView({ name, answers });
      }
    };
    const onClick = (event) => {
      const target = event.target instanceof Element ? event.target.closest("[data-ui-id]") : null;
      if (!target) return;
      const id = target.getAttribute("data-ui-id");
      const name = Object.keys(plan.tabs).find((one) => plan.tabs[one].click === id);
      if (name === undefined) return;
      event.preventDefault();
      void read(name);
    };
    document.addEventListener("click", onClick, true);
    void read(plan.start);
    return () => document.removeEventListener("click", onClick, true);
  }, [plan]);

  // A row once drawn is the same element on the next draw, as the program's memoised rows are.
  const rows = useMemo(() => new WeakMap(), [view]);
  const searching = plan.search && view !== null && view.name === plan.search.tab;
  let matching = null;
  if (searching) {
    const index = plan.tabs[view.name].paths.indexOf(plan.search.path);
    const records = index < 0 ? [] : (view.answers[index]?.data ?? []);
    const needle = needleOf(search);
    matching = new Set(records.filter((record) => holds(record, needle)).map((record) => record.id));
  }

  const element = (node, key) => {
    if (typeof node === "string") return node;
    const [tag, attributes, children] = node;
    if (tag === SCREEN) {
      return view === null ? null : createElement(Fragment, { key: view.name }, plan.tabs[view.name].screen.map(element));
    }
    const props = propsOf(tag, attributes, key);
    const uiId = attributes["data-ui-id"];
    if (searching && uiId === plan.search.field) {
      delete props.defaultValue;
      props.value = search;
      props.onChange = (event) => setSearch(event.target.value);
    }
    if (searching && uiId === plan.search.list) {
      const shown = [];
      for (const child of children) {
        const id = rowId(child, plan.search.rowPrefix);
        if (id !== null && !matching.has(id)) continue;
        let row = rows.get(child);
        if (row === undefined) {
          row = element(child, id ?? shown.length);
          rows.set(child, row);
        }
        shown.push(row);
      }
      return createElement(tag, props, shown);
    }
    // Void elements take no children, not even an empty list.
    return createElement(tag, props, children.length > 0 ? children.map(element) : undefined);
  };

  return plan.shell.map(element);
}

const plan = await (await fetch("./plan.json")).json();
const root = document.documentElement;
root.setAttribute("lang", plan.html.lang);
root.setAttribute("dir", plan.html.dir ?? "ltr");
if (plan.html.theme !== null) root.setAttribute("data-theme", plan.html.theme);
document.title = plan.title;
createRoot(document.getElementById("root")).render(createElement(Floor, { plan }));
