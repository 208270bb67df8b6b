// The panel of each operations sub-page. Typed by every sub-page id, so a sub-page without a
// panel does not compile.
import type { ShellContext } from "@quillbrook/core";
import type { ReactNode } from "react";
import { AgentsAndDevicesPanel } from "./AgentsAndDevicesPanel";
import { GovernancePanel } from "./GovernancePanel";
import { OrgAndClassesPanel } from "./OrgAndClassesPanel";
import { StudentsPanel } from "./StudentsPanel";
import { TeachersPanel } from "./TeachersPanel";
import type { SubPageId } from "./subPages";

export const SUB_PAGE_PANELS: Readonly<Record<SubPageId, (ctx: ShellContext) => ReactNode>> = {
  agents: (ctx) => <AgentsAndDevicesPanel ctx={ctx} mode="agents" />,
  devices: (ctx) => <AgentsAndDevicesPanel ctx={ctx} mode="devices" />,
  org: (ctx) => <OrgAndClassesPanel ctx={ctx} />,
  teachers: (ctx) => <TeachersPanel ctx={ctx} />,
  students: (ctx) => <StudentsPanel ctx={ctx} />,
  governance: (ctx) => <GovernancePanel ctx={ctx} />,
};
