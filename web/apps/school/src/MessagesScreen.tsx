// The messages screen: the inbox store's view, with the unread count and marking read one
// message or all of them.
import { canMarkRead, errorText, formatDateTime, translate, translatePair } from "@quillbrook/core";
import type { InboxItem, ShellContext } from "@quillbrook/core";
import { Badge, Button, Card, EmptyState, ErrorAlert, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { useId, useRef } from "react";
import { useFocusRescue } from "./useFocusRescue";

const READ: readonly [string, string] = ["已读", "Read"];
const UNREAD: readonly [string, string] = ["未读", "Unread"];
const SUBTITLE_SEPARATOR = " · ";
const NOT_REFRESHED: readonly [string, string] = [
  "列表未能刷新，显示的是上次读取的内容；刷新成功后才能标为已读",
  "The list could not be refreshed and shows what was last read; refresh it before marking messages read",
];

/** Why the mark-read buttons are disabled, when the list on screen is not the current one. */
interface MarkState {
  enabled: boolean;
  reasonId: string | undefined;
}

function MessageRow({ item, ctx, mark }: { item: InboxItem; ctx: ShellContext; mark: MarkState }) {
  const { locale, inboxStore } = ctx;
  const time = formatDateTime(locale, item.createdAt, ctx.school?.school_timezone);
  const subtitle = (
    <>
      {item.body !== "" ? `${item.body}${SUBTITLE_SEPARATOR}` : null}
      {/* In the interface's own date format, which may read right to left: isolated only. */}
      <bdi>{time}</bdi>
    </>
  );
  const trailing = item.read ? (
    <span className="vq-text-muted">{translatePair(locale, READ)}</span>
  ) : (
    <span className="vq-row">
      <Badge variant="in_progress">{translatePair(locale, UNREAD)}</Badge>
      <Button
        variant="secondary"
        size="sm"
        disabled={!mark.enabled}
        aria-describedby={mark.reasonId}
        onClick={() => void inboxStore.markRead([item.id])}
        data-ui-id="sch.messages.markRead"
      >
        {translate(locale, "common.markRead")}
      </Button>
    </span>
  );
  return <HairlineItem title={item.title} subtitle={subtitle} trailing={trailing} data-message-id={item.id} />;
}

export function MessagesScreen({ ctx }: { ctx: ShellContext }) {
  const { locale, inbox, inboxStore } = ctx;
  const t = (key: string, values?: Record<string, number>) => translate(locale, key, values);
  const reasonId = useId();
  const root = useRef<HTMLElement>(null);
  useFocusRescue(root);
  const items = inbox.data?.items ?? [];
  const unread = inbox.data?.unread ?? 0;
  // A kept list after a failed read is shown as it was, but nothing is marked on its strength.
  const notRefreshed = inbox.phase === "error" && items.length > 0;
  const refreshing = inbox.phase === "loading" && items.length > 0;
  const mark: MarkState = {
    enabled: canMarkRead(inbox),
    reasonId: notRefreshed || refreshing ? reasonId : undefined,
  };

  let content;
  if (items.length > 0) {
    content = (
      <HairlineList tabIndex={-1} data-ui-id="sch.messages.list">
        {items.map((item) => (
          <MessageRow key={item.id} item={item} ctx={ctx} mark={mark} />
        ))}
      </HairlineList>
    );
  } else if (inbox.phase === "loading") {
    content = (
      <Card padded role="status">
        {t("common.loading")}
      </Card>
    );
  } else if (inbox.phase === "error") {
    content = (
      <EmptyState
        icon="warning"
        title={errorText(inbox.error, locale)}
        action={
          <Button onClick={() => void inboxStore.refresh()} data-ui-id="sch.messages.retry">
            {t("common.retry")}
          </Button>
        }
      />
    );
  } else {
    content = <EmptyState icon="inbox" title={t("common.unreadCount", { count: 0 })} />;
  }

  return (
    <section className="vq-stack" ref={root} data-ui-id="sch.messages">
      <div className="vq-row-between">
        <h1 className="vq-page-heading" tabIndex={-1}>
          {t("common.notifications")}
        </h1>
        <div className="vq-row">
          {unread > 0 ? (
            <Button
              variant="secondary"
              size="sm"
              loading={inbox.marking}
              disabled={!mark.enabled}
              aria-describedby={mark.reasonId}
              onClick={() => void inboxStore.markAllRead()}
              data-ui-id="sch.messages.markAllRead"
            >
              {t("common.markAllRead")}
            </Button>
          ) : null}
          <Button
            variant="secondary"
            size="sm"
            disabled={inbox.phase === "loading"}
            onClick={() => void inboxStore.refresh()}
            data-ui-id="sch.messages.refresh"
          >
            {t("common.refresh")}
          </Button>
        </div>
      </div>
      {inbox.data !== null ? (
        // Without a list that was read there is no count to claim.
        <p className="vq-text-secondary" data-ui-id="sch.messages.unreadCount">
          {t("common.unreadCount", { count: unread })}
        </p>
      ) : null}
      {/* At the window's lower edge like the operations panels' notices: the list never moves. */}
      <div className="vq-notice-dock">
        <div role="status" className="vq-notice" data-ui-id="sch.messages.notice">
          {inbox.notice !== null ? t("common.readReceiptConfirmed") : null}
          {refreshing ? <span id={reasonId}>{t("common.loading")}</span> : null}
        </div>
      </div>
      {notRefreshed ? (
        // A failed refresh or mark-read keeps the list it had; the failure is still said.
        <ErrorAlert className="vq-stack-sm" data-ui-id="sch.messages.error">
          <p>{errorText(inbox.error, locale)}</p>
          <p id={reasonId} data-ui-id="sch.messages.notRefreshed">
            {translatePair(locale, NOT_REFRESHED)}
          </p>
        </ErrorAlert>
      ) : null}
      {content}
    </section>
  );
}
