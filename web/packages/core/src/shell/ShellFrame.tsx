// The signed-in frame: skip link, top bar (title, bell, theme, language), the navigation and
// the main region with the screen of the current route inside the error boundary.
import { Badge, Button, EmptyState, ErrorAlert, Icon } from "@quillbrook/design-system";
import type { MouseEvent, ReactNode, Ref, RefObject } from "react";
import { errorText } from "../errors";
import type { ErrorRecord } from "../errors";
import { translate } from "../i18n";
import { ErrorBoundary } from "./ErrorBoundary";
import { LocaleSelect } from "../i18n/LocaleSelect";
import { isTabActive, MESSAGES_ROUTE } from "./routes";
import { nextTheme, THEME_LABEL_KEYS } from "./theme";
import type { ShellContext, ShellTab } from "./types";
import { applicationTitle } from "./useShellLocale";

export interface ShellFrameProps {
  ctx: ShellContext;
  tabs: readonly ShellTab[];
  defaultHash: string;
  locked: boolean;
  lockNotice: boolean;
  sessionError: ErrorRecord | null;
  headerTitle?: (ctx: ShellContext) => ReactNode;
  renderRoute: (ctx: ShellContext) => ReactNode;
  mainRef: RefObject<HTMLElement>;
  frameRef: Ref<HTMLDivElement>;
}

/** The bell's accessible name: the count is left out when nothing is unread. */
export function bellLabel(locale: string, unread: number): string {
  return `${translate(locale, "common.notifications")} ${unread > 0 ? String(unread) : ""}`.trim();
}

function RouteOutlet({ ctx, renderRoute, onHome }: { ctx: ShellContext; renderRoute: ShellFrameProps["renderRoute"]; onHome: () => void }) {
  const screen = renderRoute(ctx);
  if (screen !== null && screen !== undefined && screen !== false) return <>{screen}</>;
  return (
    <EmptyState
      icon="search"
      title={translate(ctx.locale, "common.error.notFoundTitle")}
      description={translate(ctx.locale, "common.error.notFoundDesc")}
      action={
        <Button onClick={onHome} data-ui-id="core.shell.notFoundHome">
          {translate(ctx.locale, "common.backHome")}
        </Button>
      }
    />
  );
}

export function ShellFrame(props: ShellFrameProps) {
  const { ctx, tabs, defaultHash, locked, lockNotice, sessionError, mainRef } = props;
  const { locale, theme, navigate } = ctx;
  const t = (key: string) => translate(locale, key);
  const unread = ctx.inbox.data?.unread ?? 0;
  const themeText = t(THEME_LABEL_KEYS[theme]);

  const focusMain = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    mainRef.current?.focus({ preventScroll: true });
  };
  const followTab = (event: MouseEvent<HTMLAnchorElement>, href: string) => {
    event.preventDefault();
    navigate(href);
  };

  return (
    <div className="vq-shell" data-role={ctx.appId} ref={props.frameRef}>
      <header className="vq-topbar">
        {/* Inside the banner, so that no content of the page stands outside a landmark. */}
        <a className="vq-skip-link" href={ctx.route} onClick={focusMain} data-ui-id="core.shell.skipLink">
          {t("common.skipToContent")}
        </a>
        <div className="vq-topbar-title" data-ui-id="core.shell.title">
          {props.headerTitle ? props.headerTitle(ctx) : applicationTitle(locale, ctx.appId)}
        </div>
        <div className="vq-topbar-actions">
          <Button
            variant="ghost"
            size="sm"
            data-ui-id="core.shell.bell"
            aria-label={bellLabel(locale, unread)}
            onClick={() => navigate(MESSAGES_ROUTE)}
          >
            <Icon name="bell" size={18} />
            {unread > 0 ? <Badge variant="error">{unread}</Badge> : null}
          </Button>
          <Button
            variant="ghost"
            size="sm"
            data-ui-id="core.shell.themeToggle"
            aria-label={`${t("common.theme.label")}: ${themeText}`}
            onClick={() => ctx.setTheme(nextTheme(theme))}
          >
            <Icon name={theme === "dark" ? "moon" : "sun"} size={18} />
            <span className="vq-sr-only">{themeText}</span>
          </Button>
          <LocaleSelect
            id="core-shell-language"
            locale={locale}
            onChange={ctx.setLocale}
            data-ui-id="core.shell.languageSelect"
          />
        </div>
      </header>
      {tabs.length > 0 ? (
        <nav className="vq-bottom-nav" aria-label={t("common.mainNav")} data-ui-id="core.shell.nav">
          {tabs.map((tab) => {
            const active = isTabActive(ctx.route, tab);
            return (
              <a
                key={tab.id}
                className="vq-bottom-nav-item"
                href={tab.href}
                data-ui-id={tab.uiId}
                aria-current={active ? "page" : undefined}
                aria-disabled={locked && !active ? "true" : undefined}
                onClick={(event) => followTab(event, tab.href)}
              >
                <Icon name={tab.icon} size={20} />
                <span>{t(tab.labelKey)}</span>
              </a>
            );
          })}
        </nav>
      ) : null}
      <main className="vq-main" id="core-shell-main" tabIndex={-1} ref={mainRef}>
        <div className="vq-stack">
          {sessionError ? (
            <ErrorAlert data-ui-id="core.shell.sessionError">{errorText(sessionError, locale)}</ErrorAlert>
          ) : null}
          {lockNotice ? (
            <div role="alert" className="vq-card vq-card--padded" data-ui-id="core.shell.lockNotice">
              {t("common.navLockedNotice")}
            </div>
          ) : null}
          <ErrorBoundary locale={locale} homeHref={defaultHash} resetKey={ctx.route}>
            <RouteOutlet ctx={ctx} renderRoute={props.renderRoute} onHome={() => navigate(defaultHash)} />
          </ErrorBoundary>
        </div>
      </main>
    </div>
  );
}
