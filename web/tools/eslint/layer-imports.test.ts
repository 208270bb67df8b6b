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
    // Inside a package: down the folder order, within a folder, and to and from files in src/.
    at("packages/core/src/http/hostHttp.ts", 'import { isRecord } from "../errors";'),
    at("packages/core/src/auth/AuthScreen.tsx", 'import { LocaleSelect } from "../i18n/LocaleSelect";'),
    at("packages/core/src/shell/AppShell.tsx", 'import { createInboxStore } from "../stores/inboxStore";'),
    at("packages/core/src/auth/session.ts", 'import { x } from "./session-core";'),
    at("packages/core/src/index.ts", 'export { AppShell } from "./shell";'),
    at("apps/school/src/operations/TeachersPanel.tsx", 'import { listTeachers } from "../school-api";'),
    at("apps/school/src/school-api/overview.ts", 'import { ROUTES } from "../routes";'),
    at("apps/school/src/OperationsScreen.tsx", 'import { TeachersPanel } from "./operations/TeachersPanel";'),
  ],
  invalid: [
    refused("packages/design-system/src/primitives/Card.tsx", 'import { translate } from "@quillbrook/core";'),
    refused("packages/design-system/src/primitives/Card.tsx", 'import { translate } from "../../../core/src/i18n";'),
    refused("packages/design-system/src/index.ts", 'export * from "@quillbrook/core/shell";'),
    refused("packages/core/src/shell/AppShell.tsx", 'import { ROUTES } from "@quillbrook/school";'),
    refused("packages/core/src/shell/AppShell.tsx", 'export { ROUTES } from "../../../../apps/school/src/routes";'),
    refused("packages/core/src/shell/AppShell.tsx", 'const screen = import("../../../../apps/school/src/AccountScreen");'),
    refused("apps/school/src/main.tsx", 'import { x } from "../../teacher/src/x";'),
    // Inside a package: up the folder order, as a file or as a folder, and to or from an unlisted folder.
    refused("packages/core/src/http/hostHttp.ts", 'import { isRecord } from "../auth/errors";'),
    refused("packages/core/src/auth/AuthScreen.tsx", 'import { LocaleSelect } from "../shell/LocaleSelect";'),
    refused("packages/core/src/errors/index.ts", 'import { x } from "../http";'),
    refused("packages/core/src/contract/index.ts", 'export { x } from "../i18n";'),
    refused("packages/core/src/stores/inboxStore.ts", 'const shell = import("../shell/AppShell");'),
    refused("apps/school/src/school-api/requests.ts", 'import { x } from "../operations/panelParts";'),
    refused("apps/school/src/widgets/Thing.tsx", 'import { x } from "../school-api";'),
    refused("apps/school/src/operations/TeachersPanel.tsx", 'import { x } from "../widgets/Thing";'),
  ],
});
