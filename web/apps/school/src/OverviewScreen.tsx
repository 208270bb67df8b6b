// The administrator's dashboard: four headline figures and the alerts and approvals that each
// lead to the screen where they are handled.
import { TITLE_SEPARATOR, translate, type ShellContext } from "@quillbrook/core";
import { Badge, BidiText, Button, Card, EmptyState, HairlineItem, HairlineList, Icon } from "@quillbrook/design-system";
import type { ReactNode } from "react";
import { loadOverview, PENDING_APPROVAL, tenthText, type OverviewAlert, type OverviewRecord } from "./school-api";
import { countText } from "./schoolText";
import { LoadGate, loadGateIds } from "./LoadGate";
import { useLatestLoad } from "./useLatestLoad";

// A term and its value in a description list: read as a pair, each figure with its label.
function Figure({ label, uiId, children }: { label: string; uiId: string; children: ReactNode }) {
  return (
    <div className="vq-stack-sm" data-ui-id={uiId}>
      <dt className="vq-text-secondary">{label}</dt>
      <dd>
        <BidiText variant="score">{children}</BidiText>
      </dd>
    </div>
  );
}

function Figures({ record, locale }: { record: OverviewRecord; locale: string }) {
  const { counts, submissionRate, pendingReviewTasks } = record;
  return (
    <Card padded>
      <dl className="vq-grid-2x2" data-ui-id="sch.overview.figures">
        <Figure label={translate(locale, "school.overview.students")} uiId="sch.overview.students">
          {countText(locale, counts.students)}
        </Figure>
        <Figure label={translate(locale, "school.overview.classes")} uiId="sch.overview.classes">
          {countText(locale, counts.classes)}
        </Figure>
        <Figure label={translate(locale, "school.overview.todaySubmissionRate")} uiId="sch.overview.submissionRate">
          {`${countText(locale, submissionRate.numerator)}/${countText(locale, submissionRate.denominator)}`}
          <br />
          {`(${tenthText(submissionRate.pct)}%)`}
        </Figure>
        <Figure label={translate(locale, "school.overview.pendingApprovals")} uiId="sch.overview.pendingApprovals">
          {countText(locale, pendingReviewTasks)}
        </Figure>
      </dl>
    </Card>
  );
}

const BADGE_SEPARATOR = ", ";

/** The two badge texts, looked up once for the whole list rather than once a row. */
interface BadgeTexts {
  readonly pending: string;
  readonly attention: string;
}

function AlertItem({ alert, ctx, badges }: { alert: OverviewAlert; ctx: ShellContext; badges: BadgeTexts }) {
  const pending = alert.severity === PENDING_APPROVAL;
  const title = alert.className !== "" ? `${alert.className}${TITLE_SEPARATOR}${alert.issue}` : alert.issue;
  // The trailing part lays its items out in a row itself. The row is one button whose name joins
  // its texts as they stand; the hidden separator keeps the badge's words apart from the title's.
  const trailing = (
    <>
      <span className="vq-sr-only">{BADGE_SEPARATOR}</span>
      {alert.ratioDisplay !== "" ? <BidiText variant="score">{alert.ratioDisplay}</BidiText> : null}
      <Badge variant={pending ? "in_progress" : "warning"}>{pending ? badges.pending : badges.attention}</Badge>
    </>
  );
  return (
    <HairlineItem
      title={title}
      trailing={trailing}
      onClick={() => ctx.navigate(alert.targetRoute)}
      data-ui-id="sch.overview.alert"
      data-alert-id={alert.id}
    />
  );
}

function Alerts({ record, ctx }: { record: OverviewRecord; ctx: ShellContext }) {
  const shown = record.anomalies.filter((alert) => alert.severity === "warning" || alert.severity === PENDING_APPROVAL);
  const badges: BadgeTexts = {
    pending: translate(ctx.locale, "school.overview.statusPendingApproval"),
    attention: translate(ctx.locale, "school.overview.statusNeedsAttention"),
  };
  return (
    <section className="vq-stack" aria-labelledby="sch-overview-alerts-title">
      <h2 className="vq-section-heading vq-row" id="sch-overview-alerts-title">
        <Icon name="warning" size={18} />
        <span>{translate(ctx.locale, "school.overview.anomaliesTitle")}</span>
      </h2>
      {shown.length === 0 ? (
        <EmptyState
          icon="check"
          title={translate(ctx.locale, "school.overview.anomaliesEmptyTitle")}
          description={translate(ctx.locale, "school.overview.anomaliesEmptyDesc")}
          data-ui-id="sch.overview.alertsEmpty"
        />
      ) : (
        <HairlineList data-ui-id="sch.overview.alerts">
          {shown.map((alert) => (
            <AlertItem key={alert.id} alert={alert} ctx={ctx} badges={badges} />
          ))}
        </HairlineList>
      )}
    </section>
  );
}

export function OverviewScreen({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const schoolId = ctx.user.school_id;
  const { data, error, loading, reload } = useLatestLoad(
    (signal) => loadOverview(api, schoolId, signal),
    [api, schoolId],
    `${ctx.generation}:${schoolId}`,
  );
  const schoolName = ctx.school?.name.trim() ?? "";

  let content: ReactNode;
  if (data !== null) {
    // A record on screen stays through a refresh, and a failed refresh says nothing.
    content = (
      <>
        <Figures record={data} locale={locale} />
        <Alerts record={data} ctx={ctx} />
      </>
    );
  } else {
    content = <LoadGate locale={locale} loading={loading} error={error} hasData={false} onRetry={reload} uiIds={loadGateIds("sch.overview")} />;
  }

  return (
    <section className="vq-stack" data-ui-id="sch.overview">
      <div className="vq-row-between">
        <h1 className="vq-page-heading" tabIndex={-1}>
          {schoolName !== "" ? `${schoolName}${TITLE_SEPARATOR}` : null}
          {translate(locale, "school.overviewTitle")}
        </h1>
        <Button variant="secondary" size="sm" disabled={loading} onClick={reload} data-ui-id="sch.overview.refresh">
          {translate(locale, "common.refresh")}
        </Button>
      </div>
      {content}
    </section>
  );
}
