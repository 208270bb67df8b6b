// The school edition's routes and tabs.
import { MESSAGES_ROUTE, type ShellTab } from "@quillbrook/core";

export const ROUTES = {
  overview: "#/overview",
  teaching: "#/teaching",
  operations: "#/operations",
  messages: MESSAGES_ROUTE,
  account: "#/account",
  accountDeletion: "#/account/deletion",
  /** The operations sub-pages below the agents page, which is the operations route itself. */
  devices: "#/operations/devices",
  organisation: "#/operations/org",
  teachers: "#/operations/teachers",
  students: "#/operations/students",
  governance: "#/operations/governance",
} as const;

export const SCHOOL_TABS: readonly ShellTab[] = Object.freeze([
  { id: "overview", href: ROUTES.overview, labelKey: "nav.school.overview", icon: "home", uiId: "sch.nav.overview" },
  { id: "teaching", href: ROUTES.teaching, labelKey: "nav.school.teaching", icon: "chart", uiId: "sch.nav.teaching" },
  {
    id: "operations",
    href: ROUTES.operations,
    labelKey: "nav.school.operations",
    icon: "briefcase",
    activePrefixes: [ROUTES.operations],
    uiId: "sch.nav.operations",
  },
  { id: "messages", href: ROUTES.messages, labelKey: "nav.school.messages", icon: "message", uiId: "sch.nav.messages" },
  {
    id: "account",
    href: ROUTES.account,
    labelKey: "nav.school.account",
    icon: "user",
    activePrefixes: [ROUTES.account],
    uiId: "sch.nav.account",
  },
]);
