// The school edition's part of the shell: its header title and route renderer.
import { isAtOrBelow, routePath, TITLE_SEPARATOR, translate, type ShellContext } from "@quillbrook/core";
import type { ReactNode } from "react";
import { AccountScreen } from "./AccountScreen";
import { MessagesScreen } from "./MessagesScreen";
import { OperationsScreen } from "./OperationsScreen";
import { OverviewScreen } from "./OverviewScreen";
import { ROUTES } from "./routes";
import { TeachingScreen } from "./TeachingScreen";

/** The school's name and the role, or the application's name and the role. */
export function schoolHeaderTitle(ctx: ShellContext): ReactNode {
  const schoolName = ctx.school?.name.trim() ?? "";
  const first = schoolName !== "" ? schoolName : translate(ctx.locale, "common.appName");
  return `${first}${TITLE_SEPARATOR}${translate(ctx.locale, "common.role.school")}`;
}

/** The screen of the route's part before "?", or null for a route of no screen. */
export function renderSchoolRoute(ctx: ShellContext): ReactNode {
  const path = routePath(ctx.route);
  if (path === ROUTES.overview) return <OverviewScreen ctx={ctx} />;
  if (path === ROUTES.teaching) return <TeachingScreen ctx={ctx} />;
  if (isAtOrBelow(path, ROUTES.operations)) return <OperationsScreen ctx={ctx} />;
  if (path === ROUTES.messages) return <MessagesScreen ctx={ctx} />;
  if (path === ROUTES.account || path === ROUTES.accountDeletion) return <AccountScreen ctx={ctx} />;
  return null;
}
