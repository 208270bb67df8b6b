import { RuleTester } from "eslint";
import { describe, it } from "vitest";
import layers from "./layer-imports.mjs";

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const root = "/ws";
const options = [{ root }];
const tester = new RuleTester({ languageOptions: { ecmaVersion: 2022, sourceType: "module" } });
const rule = layers.rules["layer-imports"];

const at = (file: string, code: string) => ({ filename: `${root}/${file}`, code, options });
const refused = (file: string, code: string) => ({ ...at(file, code), errors: [{ messageId: "refused" }] });

tester.run("layer-imports", rule, {
  valid: [
    at("apps/school/src/main.tsx", 'import { AuthScreen } from "@quillbrook/core";'),
    at("apps/school/src/main.tsx", 'import { Button } from "@quillbrook/design-system";'),
    at("apps/school/src/main.tsx", 'import { ROUTES } from "./routes";'),
    at("packages/core/src/shell/AppShell.tsx", 'import { Button } from "@quillbrook/design-system";'),
    at("packages/core/src/shell/AppShell.tsx", 'import { guardUrl } from "../http/urlGuard";'),
    at("packages/design-system/src/primitives/Card.tsx", 'import { Icon } from "./Icon";'),
    at("packages/design-system/src/index.ts", 'export { Card } from "./primitives/Card";'),
    at("e2e/shell.e2e.ts", 'import { MessagesScreen } from "../apps/school/src/MessagesScreen";'),
    at("tools/check.mjs", 'import { x } from "../packages/core/src/contract";'),
    at("packages/core/src/i18n/index.ts", 'import { IntlMessageFormat } from "intl-messageformat";'),
  ],
  invalid: [
    refused("packages/design-system/src/primitives/Card.tsx", 'import { translate } from "@quillbrook/core";'),
    refused("packages/design-system/src/primitives/Card.tsx", 'import { translate } from "../../../core/src/i18n";'),
    refused("packages/design-system/src/index.ts", 'export * from "@quillbrook/core/shell";'),
    refused("packages/core/src/shell/AppShell.tsx", 'import { ROUTES } from "@quillbrook/school";'),
    refused("packages/core/src/shell/AppShell.tsx", 'export { ROUTES } from "../../../../apps/school/src/routes";'),
    refused("packages/core/src/shell/AppShell.tsx", 'const screen = import("../../../../apps/school/src/AccountScreen");'),
    refused("apps/school/src/main.tsx", 'import { x } from "../../teacher/src/x";'),
  ],
});
