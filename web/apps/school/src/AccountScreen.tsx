// The account screen: who is signed in for which school, the theme and the language, the way
// to the messages, the school's organisation and the account deletion page, and signing out.
import {
  AccountDeletionFlow,
  greetingFor,
  normalizeTimeZone,
  translate,
  translatePair,
  LocaleSelect,
  MESSAGES_ROUTE,
  routePath,
  THEME_CYCLE,
  THEME_LABEL_KEYS,
  type ShellContext,
} from "@quillbrook/core";
import { BidiText, Button, Card, Chip, HairlineItem, HairlineList, Icon, type IconName } from "@quillbrook/design-system";
import { useId } from "react";
import { ROUTES } from "./routes";

const ZONE_LINE: readonly [string, string] = ["学校时区：", "School time zone: "];
const SCHOOL_ITEM_TITLE: readonly [string, string] = ["组织与班级", "Organisation & classes"];
const SCHOOL_NAME_MISSING: readonly [string, string] = ["未设置学校名称", "School name not set"];
const DELETION_SUBTITLE: readonly [string, string] = ["了解注销账号意味着什么", "What deleting your account means"];
const NAME_SEPARATOR = " · ";

const ignore = () => undefined;

function MenuItem(props: { icon: IconName; title: string; subtitle: string; onOpen: () => void; uiId: string }) {
  return (
    <HairlineItem
      leading={<Icon name={props.icon} size={18} />}
      title={props.title}
      subtitle={props.subtitle}
      trailing={<Icon name="chevron-right" size={16} />}
      onClick={props.onOpen}
      data-ui-id={props.uiId}
    />
  );
}

function AccountPage({ ctx }: { ctx: ShellContext }) {
  const { locale, user, school, navigate } = ctx;
  const t = (key: string, values?: Record<string, number>) => translate(locale, key, values);
  const themeLabelId = useId();
  const zone = normalizeTimeZone(school?.school_timezone);
  const displayName = user.name.trim() !== "" ? user.name : (user.username ?? "");
  const schoolName = school?.name.trim() ?? "";

  return (
    <section className="vq-stack-lg" data-ui-id="sch.account">
      <h1 className="vq-page-heading" tabIndex={-1}>
        {t("account.title")}
      </h1>
      <Card padded>
        <div className="vq-stack-sm">
          <p className="vq-section-heading" data-ui-id="sch.account.greeting">
            {greetingFor(zone, displayName, locale)}
          </p>
          {/* Each part of a label-and-value line keeps its own direction, so that a left-to-right
              label or name in a right-to-left page stays in one piece before its value. */}
          <p className="vq-text-secondary" data-ui-id="sch.account.identity">
            {schoolName !== "" ? (
              <>
                <bdi>{schoolName}</bdi>
                {NAME_SEPARATOR}
              </>
            ) : null}
            <BidiText variant="id">{user.username ?? user.id}</BidiText>
          </p>
          <p className="vq-text-secondary" data-ui-id="sch.account.timeZone">
            <bdi data-ui-id="sch.account.timeZoneLabel">{translatePair(locale, ZONE_LINE)}</bdi>
            <BidiText variant="id" data-ui-id="sch.account.timeZoneValue">
              {zone}
            </BidiText>
          </p>
        </div>
      </Card>
      <Card padded>
        <div className="vq-stack">
          <div className="vq-stack-sm">
            <span className="vq-label" id={themeLabelId}>
              {t("common.theme.label")}
            </span>
            <div className="vq-row" role="group" aria-labelledby={themeLabelId}>
              {THEME_CYCLE.map((choice) => (
                <Chip
                  key={choice}
                  selected={ctx.theme === choice}
                  onClick={() => ctx.setTheme(choice)}
                  data-ui-id={`sch.account.theme.${choice}`}
                >
                  {t(THEME_LABEL_KEYS[choice])}
                </Chip>
              ))}
            </div>
          </div>
          <div className="vq-field">
            {/* The selector names itself with the same text; this one is what the eye reads. */}
            <span className="vq-label" aria-hidden="true">
              {t("common.language")}
            </span>
            <LocaleSelect
              id="sch-account-language"
              locale={locale}
              onChange={ctx.setLocale}
              data-ui-id="sch.account.language"
            />
          </div>
        </div>
      </Card>
      <HairlineList data-ui-id="sch.account.menuList">
        <MenuItem
          icon="bell"
          title={t("common.notifications")}
          subtitle={t("common.unreadCount", { count: ctx.inbox.data?.unread ?? 0 })}
          onOpen={() => navigate(MESSAGES_ROUTE)}
          uiId="sch.account.notifications"
        />
        <MenuItem
          icon="school"
          title={translatePair(locale, SCHOOL_ITEM_TITLE)}
          subtitle={schoolName !== "" ? schoolName : translatePair(locale, SCHOOL_NAME_MISSING)}
          onOpen={() => navigate(ROUTES.organisation)}
          uiId="sch.account.school"
        />
        <MenuItem
          icon="trash"
          title={t("account.deletionTitle")}
          subtitle={translatePair(locale, DELETION_SUBTITLE)}
          onOpen={() => navigate(ROUTES.accountDeletion)}
          uiId="sch.account.deletion"
        />
      </HairlineList>
      <Button
        variant="secondary"
        fullWidth
        onClick={() => void ctx.session.logout().catch(ignore)}
        data-ui-id="sch.account.signOut"
      >
        <Icon name="logout" size={18} />
        {translate(locale, "auth.signOut")}
      </Button>
    </section>
  );
}

export function AccountScreen({ ctx }: { ctx: ShellContext }) {
  if (routePath(ctx.route) === ROUTES.accountDeletion) {
    return (
      <AccountDeletionFlow
        session={ctx.session}
        appId="school"
        locale={ctx.locale}
        onBack={() => ctx.navigate(ROUTES.account)}
      />
    );
  }
  return <AccountPage ctx={ctx} />;
}
