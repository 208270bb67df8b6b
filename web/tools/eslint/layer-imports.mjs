// Imports flow one way: the design system, then core, then the apps; an app never imports
// another app. Inside a package the folders of its src/ flow one way too, in the order that
// FOLDER_ORDER gives. A layer is known by where a file lives; a target by its path or package name.
import path from "node:path";
import { fileURLToPath } from "node:url";

const WEB_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

/** @typedef {{ rank: number, name: string, folder: string | null }} Layer */

/**
 * The folders of each package's src/, lowest first: a folder imports only from itself and the
 * folders before it. Files directly in src/ (the entry points, app-wide pieces) are not ranked.
 * A folder left out of its package's list may not be imported by any other folder.
 */
export const FOLDER_ORDER = new Map([
  ["design-system", ["primitives"]],
  ["core", ["contract", "i18n", "errors", "hooks", "http", "auth", "stores", "shell"]],
  ["school", ["school-api", "operations"]],
]);

/** The workspace packages by the names that bare imports use, and the folders they live in. */
const PACKAGE_FOLDERS = new Map([
  ["@quillbrook/design-system", "packages/design-system"],
  ["@quillbrook/core", "packages/core"],
  ["@quillbrook/school", "apps/school"],
]);

/**
 * The layer of a path inside the web workspace, or null for files outside the layers (tests
 * of the whole app, tools, configuration).
 * @param {string} relative path from the web root, with forward slashes
 * @returns {Layer | null}
 */
function layerOfRelative(relative) {
  const [top, name, src, folder, below] = relative.split("/");
  if (name === undefined || name === "") return null;
  // "src/errors" is the folder itself when imported as a directory; "src/routes" a file in src/.
  const listed = FOLDER_ORDER.get(name)?.includes(folder ?? "") ?? false;
  const inner = src === "src" && folder !== undefined && (below !== undefined || listed) ? folder : null;
  if (top === "packages" && name === "design-system") return { rank: 0, name, folder: inner };
  if (top === "packages" && name === "core") return { rank: 1, name, folder: inner };
  if (top === "apps") return { rank: 2, name, folder: inner };
  return null;
}

/**
 * @param {string} file absolute path
 * @param {string} root the web root
 */
export function layerOfFile(file, root = WEB_ROOT) {
  const relative = path.relative(root, file).split(path.sep).join("/");
  if (relative.startsWith("../")) return null;
  return layerOfRelative(relative);
}

/**
 * The layer an import specifier reaches from `file`, or null when it leaves the workspace.
 * @param {string} specifier
 * @param {string} file
 * @param {string} root
 * @returns {Layer | null}
 */
export function layerOfImport(specifier, file, root = WEB_ROOT) {
  if (specifier.startsWith(".")) return layerOfFile(path.resolve(path.dirname(file), specifier), root);
  for (const [name, folder] of PACKAGE_FOLDERS) {
    if (specifier === name || specifier.startsWith(`${name}/`)) return layerOfRelative(folder);
  }
  return null;
}

/**
 * Why `from` may not import `to`, or null when it may.
 * @param {Layer} from
 * @param {Layer} to
 */
function refusal(from, to) {
  if (to.rank > from.rank) return `${from.name} may not import ${to.name}: imports go from the apps to core to the design system`;
  if (from.rank === 2 && to.rank === 2 && from.name !== to.name) return `the ${from.name} app may not import the ${to.name} app`;
  if (from.name !== to.name || from.folder === null || to.folder === null || from.folder === to.folder) return null;
  const order = FOLDER_ORDER.get(from.name) ?? [];
  const fromRank = order.indexOf(from.folder);
  const toRank = order.indexOf(to.folder);
  if (toRank === -1 || fromRank === -1 || toRank > fromRank) {
    return `${from.name}/${from.folder} may not import ${from.name}/${to.folder}: inside ${from.name} folders import in the order ${order.join(" < ")}`;
  }
  return null;
}

/** @type {import("eslint").Rule.RuleModule} */
const layerImports = {
  meta: {
    type: "problem",
    docs: {
      description:
        "imports flow from the apps to core to the design system, no app imports another, and inside a package its folders import one way",
    },
    schema: [{ type: "object", properties: { root: { type: "string" } }, additionalProperties: false }],
    messages: { refused: "{{reason}}" },
  },
  create(context) {
    const options = /** @type {{ root?: string } | undefined} */ (context.options[0]);
    const root = options?.root ?? WEB_ROOT;
    const from = layerOfFile(context.filename, root);
    if (from === null) return {};
    /** @param {import("estree").Node | null | undefined} source */
    const check = (source) => {
      if (!source || source.type !== "Literal" || typeof source.value !== "string") return;
      const to = layerOfImport(source.value, context.filename, root);
      const reason = to === null ? null : refusal(from, to);
      if (reason !== null) context.report({ node: source, messageId: "refused", data: { reason } });
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
    };
  },
};

export default { rules: { "layer-imports": layerImports } };
