// The operations screen's sub-pages, in chip order, and the sub-page a route shows. A sub-page is
// its route in ROUTES, its row here and its panel in SUB_PAGE_PANELS (./subPagePanels), which
// must name a panel for every row.
import { routePath } from "@quillbrook/core";
import { ROUTES } from "../routes";

export interface SubPage {
  readonly id: string;
  readonly label: string;
  readonly route: string;
}

export const SUB_PAGES = Object.freeze([
  { id: "agents", label: "打印与扫描代理", route: ROUTES.operations },
  { id: "devices", label: "校级设备", route: ROUTES.devices },
  { id: "org", label: "组织与班级", route: ROUTES.organisation },
  { id: "teachers", label: "教师与邀请", route: ROUTES.teachers },
  { id: "students", label: "学生与激活码", route: ROUTES.students },
  { id: "governance", label: "审计与治理", route: ROUTES.governance },
] as const satisfies readonly SubPage[]);

export type SubPageId = (typeof SUB_PAGES)[number]["id"];

/** The sub-page of a route's part before "?"; any other route under the screen is the agents page. */
export function subPageOfRoute(route: string): SubPageId {
  const path = routePath(route);
  return SUB_PAGES.find((page) => page.route === path)?.id ?? "agents";
}
