// The shared application shell: the frame, routing, theme and language selector.
export { AppShell } from "./AppShell";
export { ErrorBoundary, type ErrorBoundaryProps } from "./ErrorBoundary";
export { LocaleSelect, type LocaleSelectProps } from "../i18n/LocaleSelect";
export {
  isAtOrBelow,
  isTabActive,
  MESSAGES_ROUTE,
  normalizeRoute,
  routePath,
  type NavigateOptions,
  type NavigationGuard,
} from "./routes";
export {
  applyTheme,
  isThemePreference,
  nextTheme,
  readStoredTheme,
  resolveTheme,
  storeTheme,
  THEME_CYCLE,
  THEME_LABEL_KEYS,
  THEME_STORAGE_KEY,
  watchSystemScheme,
  type ResolvedTheme,
  type ThemePreference,
} from "./theme";
export { SCREEN_FOCUS_ATTRIBUTE, type AppShellProps, type ShellContext, type ShellTab } from "./types";
export { applicationTitle, TITLE_SEPARATOR } from "./useShellLocale";
export {
  createInboxStore,
  type InboxData,
  type InboxItem,
  type InboxNotice,
  type InboxPhase,
  type InboxSnapshot,
  type InboxStore,
  type ReadReceipt,
} from "../stores/inboxStore";
export { useVisualViewport, type VisualViewportState } from "../hooks/useVisualViewport";
