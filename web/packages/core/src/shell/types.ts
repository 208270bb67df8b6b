// What the shell hands to an edition's screens, and what an edition hands to the shell.
import type { IconName } from "@quillbrook/design-system";
import type { ReactNode } from "react";
import type { AppId, SessionSchool, SessionUser } from "../auth/identity";
import type { SmsSession } from "../auth/sms-login-adapter";
import type { RequestClient } from "../http/requestClient";
import type { Locale } from "../i18n";
import type { InboxSnapshot, InboxStore } from "../stores/inboxStore";
import type { NavigateOptions, NavigationGuard } from "./routes";
import type { ThemePreference } from "./theme";

export interface ShellTab {
  id: string;
  href: string;
  labelKey: string;
  icon: IconName;
  /** Routes at or below one of these also mark the tab active. */
  activePrefixes?: readonly string[];
  /** The tab link's `data-ui-id`. */
  uiId: string;
}

/** The one object that every screen receives. */
export interface ShellContext {
  readonly session: SmsSession;
  readonly api: RequestClient;
  readonly appId: AppId;
  readonly user: SessionUser;
  readonly school: SessionSchool | null;
  readonly generation: number;
  readonly locale: Locale;
  readonly setLocale: (locale: string) => void;
  readonly theme: ThemePreference;
  readonly setTheme: (theme: ThemePreference) => void;
  readonly route: string;
  readonly navigate: (hash: string, options?: NavigateOptions) => void;
  readonly inboxStore: InboxStore;
  readonly inbox: InboxSnapshot;
  readonly onNavigationLockChange: (locked: boolean) => void;
  readonly onBeforeNavigateChange: (guard: NavigationGuard | null) => void;
  /**
   * A screen says while it shows one-time codes, which a sign-out would lose for good; while it
   * does, a revalidation that cannot reach the service keeps the sign-in instead of ending it.
   */
  readonly onOneTimeCodesChange: (shown: boolean) => void;
}

export interface AppShellProps {
  /** The session with its SMS operations, which the sign-in screen needs. */
  session: SmsSession;
  appId: AppId;
  tabs: readonly ShellTab[];
  defaultHash: string;
  headerTitle?: (ctx: ShellContext) => ReactNode;
  /** The screen of the current route, or null when the route is not one of the edition's. */
  renderRoute: (ctx: ShellContext) => ReactNode;
}

/** A screen marks the element that should take focus after navigation with this attribute. */
export const SCREEN_FOCUS_ATTRIBUTE = "data-shell-focus";
