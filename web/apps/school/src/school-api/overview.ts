// The overview's loader: five reads at once, then the figures and alerts, taken from the
// summary where the service sends them and derived from the other reads where it does not.
import { serviceContract, type RequestClient } from "@quillbrook/core";
import { ROUTES } from "../routes";
import type { SchoolDevice } from "./devices";
import { readDrilldown, taskEnrolled, type Drilldown, type EnrolledCounts } from "./drilldown";
import { isWeak, percentOneDecimal, roundTenth, tenthText } from "./figures";
import type { SchoolUser } from "./people";
import { enrolledCounts, optional, readClasses, readDevices, readPendingUsers } from "./requests";
import { count, object, rate, text, type Fields } from "./values";

const { SCHOOL_PATHS, SUMMARY_FIELDS, SUMMARY_COUNTS, FALLBACK_RATE_COUNTS, ALERT_SEVERITY, TASK_STATUS } = serviceContract;
const { TASK_PUBLISH_PENDING, DEVICE_STATUS } = serviceContract;

export type OverviewCounts = Record<(typeof SUMMARY_COUNTS)[number], number>;

export interface SubmissionRate {
  scopeLabel?: string;
  numerator: number;
  denominator: number;
  pct: number;
}

export const PENDING_APPROVAL = "pending_approval";
export type AlertSeverity = "warning" | typeof PENDING_APPROVAL;

export interface OverviewAlert {
  id: string;
  className: string;
  issue: string;
  ratioDisplay: string;
  severity: AlertSeverity;
  targetRoute: string;
}

export interface OverviewRecord {
  counts: OverviewCounts;
  submissionRate: SubmissionRate;
  pendingReviewTasks: number;
  anomalies: OverviewAlert[];
  gradeCompare: Array<{ grade: string; rate: number }>;
  subjectRank: Array<{ subject: string; rate: number }>;
}

/** Where each kind of alert leads. */
export const ALERT_ROUTES = {
  approvals: ROUTES.teachers,
  review: ROUTES.teaching,
  submission: ROUTES.teaching,
  score: ROUTES.teaching,
  devices: ROUTES.operations,
} as const;

export const ALERT_ID_PREFIXES = {
  service: "alert-",
  review: "review-",
  submission: "submission-",
  score: "score-",
  user: "registration-",
  device: "device-",
} as const;

export const ALERT_TEXTS = {
  reviewSuffix: " 发布待审核",
  reviewRatio: "",
  submissionSuffix: " 提交率偏低",
  scoreSuffix: " 成绩偏低",
  registration: "注册申请待审批",
  registrationRatio: "待审 1 项",
  offlineSuffix: " 已离线",
  offlineRatio: "离线",
} as const;

const LOW_SUBMISSION_SHARE = 0.75;

function readCounts(value: unknown): OverviewCounts {
  const fields = object(value);
  return Object.fromEntries(SUMMARY_COUNTS.map((name) => [name, count(fields[name])])) as OverviewCounts;
}

function isObject(value: unknown): value is Fields {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function pctOf(numerator: number, denominator: number, sent?: unknown): number {
  if (typeof sent === "number" && Number.isFinite(sent)) return roundTenth(sent);
  return percentOneDecimal(numerator, denominator);
}

function submissionRateOf(summary: Fields, counts: OverviewCounts, drilldown: Drilldown | null, enrolled: EnrolledCounts): SubmissionRate {
  const sent = summary[SUMMARY_FIELDS.submissionRate];
  if (isObject(sent)) {
    const numerator = count(sent.numerator);
    const denominator = count(sent.denominator);
    const rateRecord: SubmissionRate = { numerator, denominator, pct: pctOf(numerator, denominator, sent.pct) };
    return typeof sent.scopeLabel === "string" ? { scopeLabel: sent.scopeLabel, ...rateRecord } : rateRecord;
  }
  if (drilldown !== null && drilldown.tasks.length > 0) {
    let numerator = 0;
    let denominator = 0;
    for (const task of drilldown.tasks) {
      numerator += task.answer_count;
      denominator += Math.max(taskEnrolled(task, enrolled), task.answer_count);
    }
    return { numerator, denominator, pct: pctOf(numerator, denominator) };
  }
  const denominator = counts[FALLBACK_RATE_COUNTS.denominator];
  const cap = denominator > 0 ? denominator : counts[FALLBACK_RATE_COUNTS.capWhenEmpty];
  const numerator = Math.min(counts[FALLBACK_RATE_COUNTS.numerator], cap);
  return { numerator, denominator, pct: pctOf(numerator, denominator) };
}

function pendingReviewOf(summary: Fields, drilldown: Drilldown | null, pendingUsers: readonly SchoolUser[] | null): number {
  const sent = summary[SUMMARY_FIELDS.pendingReviewTasks];
  if (typeof sent === "number" && Number.isSafeInteger(sent)) return Math.max(0, sent);
  const waiting = (drilldown?.tasks ?? []).filter(
    (task) => task.status === TASK_STATUS.collecting || task.status === TASK_STATUS.underReview,
  ).length;
  return waiting + (pendingUsers?.length ?? 0);
}

function serviceAlerts(sent: readonly unknown[]): OverviewAlert[] {
  const alerts: OverviewAlert[] = [];
  sent.forEach((item, position) => {
    if (!isObject(item) || item.severity === ALERT_SEVERITY.ignorable) return;
    const pending = item.severity === ALERT_SEVERITY.pendingApproval;
    alerts.push({
      id: typeof item.id === "string" && item.id !== "" ? item.id : `${ALERT_ID_PREFIXES.service}${position}`,
      className: text(item.className),
      issue: text(item.issue),
      ratioDisplay: text(item.ratioDisplay),
      severity: pending ? PENDING_APPROVAL : "warning",
      targetRoute: pending ? ALERT_ROUTES.approvals : ROUTES.teaching,
    });
  });
  return alerts;
}

function taskAlert(task: Drilldown["tasks"][number], enrolled: EnrolledCounts): OverviewAlert | null {
  if (task.status === TASK_STATUS.reviewPending || task.publish_status === TASK_PUBLISH_PENDING) {
    return {
      id: `${ALERT_ID_PREFIXES.review}${task.id}`,
      className: task.class_name,
      issue: `${task.name}${ALERT_TEXTS.reviewSuffix}`,
      ratioDisplay: ALERT_TEXTS.reviewRatio,
      severity: PENDING_APPROVAL,
      targetRoute: ALERT_ROUTES.review,
    };
  }
  const students = taskEnrolled(task, enrolled);
  if (students > 0 && task.answer_count < LOW_SUBMISSION_SHARE * students) {
    const pct = tenthText(percentOneDecimal(task.answer_count, students));
    return {
      id: `${ALERT_ID_PREFIXES.submission}${task.id}`,
      className: task.class_name,
      issue: `${task.name}${ALERT_TEXTS.submissionSuffix}`,
      ratioDisplay: `${task.answer_count}/${students} (${pct}%)`,
      severity: "warning",
      targetRoute: ALERT_ROUTES.submission,
    };
  }
  if (isWeak(task)) {
    return {
      id: `${ALERT_ID_PREFIXES.score}${task.id}`,
      className: task.class_name,
      issue: `${task.name}${ALERT_TEXTS.scoreSuffix}`,
      ratioDisplay: `${tenthText(roundTenth(task.avg_rate))}%`,
      severity: "warning",
      targetRoute: ALERT_ROUTES.score,
    };
  }
  return null;
}

function derivedAlerts(
  drilldown: Drilldown | null,
  enrolled: EnrolledCounts,
  pendingUsers: readonly SchoolUser[] | null,
  devices: readonly SchoolDevice[] | null,
): OverviewAlert[] {
  const alerts: OverviewAlert[] = [];
  for (const task of drilldown?.tasks ?? []) {
    const alert = taskAlert(task, enrolled);
    if (alert) alerts.push(alert);
  }
  for (const user of pendingUsers ?? []) {
    alerts.push({
      id: `${ALERT_ID_PREFIXES.user}${user.id}`,
      className: user.name,
      issue: ALERT_TEXTS.registration,
      ratioDisplay: ALERT_TEXTS.registrationRatio,
      severity: PENDING_APPROVAL,
      targetRoute: ALERT_ROUTES.approvals,
    });
  }
  for (const device of devices ?? []) {
    if (device.status !== DEVICE_STATUS.offline) continue;
    alerts.push({
      id: `${ALERT_ID_PREFIXES.device}${device.id}`,
      className: device.location !== "" ? device.location : device.model,
      issue: `${device.model}${ALERT_TEXTS.offlineSuffix}`,
      ratioDisplay: ALERT_TEXTS.offlineRatio,
      severity: "warning",
      targetRoute: ALERT_ROUTES.devices,
    });
  }
  return alerts;
}

function rankList<K extends string>(value: unknown, key: K): Array<Record<K, string> & { rate: number }> {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((item) => ({ [key]: text(item[key]), rate: rate(item.rate) }) as Record<K, string> & { rate: number });
}

/** Everything the overview needs, from the reads that answered. */
export function buildOverview(
  summaryValue: unknown,
  drilldown: Drilldown | null,
  enrolled: EnrolledCounts,
  pendingUsers: readonly SchoolUser[] | null,
  devices: readonly SchoolDevice[] | null,
): OverviewRecord {
  const summary = object(summaryValue);
  const counts = readCounts(summary[SUMMARY_FIELDS.counts]);
  const sentAlerts = summary[SUMMARY_FIELDS.anomalies];
  return {
    counts,
    submissionRate: submissionRateOf(summary, counts, drilldown, enrolled),
    pendingReviewTasks: pendingReviewOf(summary, drilldown, pendingUsers),
    anomalies: Array.isArray(sentAlerts) ? serviceAlerts(sentAlerts) : derivedAlerts(drilldown, enrolled, pendingUsers, devices),
    gradeCompare: rankList(summary[SUMMARY_FIELDS.gradeCompare], "grade"),
    subjectRank: rankList(summary[SUMMARY_FIELDS.subjectRank], "subject"),
  };
}

export async function loadOverview(api: RequestClient, schoolId: string, signal?: AbortSignal | null): Promise<OverviewRecord> {
  // The drill-down is checked once the class list's counts are known; the five requests still
  // leave at once.
  const [summary, replyOfDrilldown, classes, pendingUsers, devices] = await Promise.all([
    api.get(SCHOOL_PATHS.dashboardSummary, signal),
    optional(api.get(SCHOOL_PATHS.adminDrilldown, signal)),
    optional(readClasses(api, schoolId, signal)),
    optional(readPendingUsers(api, schoolId, signal)),
    optional(readDevices(api, schoolId, signal)),
  ]);
  const enrolled = enrolledCounts(classes);
  let drilldown: Drilldown | null = null;
  if (replyOfDrilldown !== null) {
    try {
      drilldown = readDrilldown(replyOfDrilldown, enrolled);
    } catch {
      drilldown = null;
    }
  }
  return buildOverview(summary, drilldown, enrolled, pendingUsers, devices);
}
