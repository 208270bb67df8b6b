// The teachers sub-page: registration applications and their review, one-time invitations in
// batches, direct creation of teacher accounts, and enabling or disabling them. One component per
// section, each with its own state; the panel holds the load, the actions with their notice and
// error, and the open review, which the applications and the teacher list both start.
import { formatDateTime, translate, type ShellContext } from "@quillbrook/core";
import {
  Badge,
  BidiText,
  Button,
  Card,
  EmptyState,
  HairlineItem,
  HairlineList,
  Sheet,
} from "@quillbrook/design-system";
import { useRef, useState, type FormEvent } from "react";
import {
  type Invitation,
  type InvitationBatch,
  type InvitationState,
  type SchoolUser,
  createTeacher,
  invitationBatchStatus,
  issueInvitations,
  loadTeachers,
  newBatchRequestId,
  revokeInvitation,
  setUserStatus,
  teacherAction,
} from "../school-api";
import { useFocusRescue } from "../useFocusRescue";
import { LoadGate } from "../LoadGate";
import { useLatestLoad } from "../useLatestLoad";
import { useOneTimeCodesOnShow } from "../useOneTimeCodes";
import {
  batchToSend,
  emptyRow,
  INVITE_LIMITS,
  pendingAfterFailure,
  STILL_PENDING_TEXT,
  type InviteRow,
  type PendingBatch,
} from "./invitationBatch";
import { DialogMessages, InterfaceText, PanelMessages, TextField } from "./panelParts";
import {
  APPROVE,
  newTeacherBody,
  PASSWORD_MIN,
  REJECT,
  REVIEW_REASON_MAX,
  reviewBody,
  statusSwitch,
  TEACHER_LIMITS,
  type ReviewDecision,
  type TeacherFields,
} from "./teacherForms";
import { aboutRecord, usePanelActions, type PanelActions } from "./usePanelActions";

const UI = "sch.teachers";
const SEPARATOR = " · ";
const SHOWN_INVITATIONS = 20;

export const INVITATION_STATE_LABELS: Readonly<Record<InvitationState, string>> = Object.freeze({
  pending: "待消费",
  expired: "已过期",
  revoked: "已撤销",
  consumed: "已使用",
});

/** An approved applicant whose approval notice never went out can be sent it again. */
function needsApprovalNotice(teacher: SchoolUser): boolean {
  const application = teacher.registration_application;
  return application !== null && application.status === "approved" && application.notification_sent === false;
}

const emptyTeacher = (): TeacherFields => ({ name: "", username: "", password: "", phone: "" });

type Review = { user: SchoolUser; decision: ReviewDecision };
type OpenReview = (user: SchoolUser, decision: ReviewDecision) => void;

/** What every section shares: the context, the panel's actions and a reload of its lists. */
interface SectionProps {
  ctx: ShellContext;
  actions: PanelActions;
  reload: () => void;
}

export function TeachersPanel({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const schoolId = ctx.user.school_id;
  const load = useLatestLoad((signal) => loadTeachers(api, schoolId, signal), [api, schoolId], schoolId);
  const actions = usePanelActions(locale);
  const [review, setReview] = useState<Review | null>(null);

  const data = load.data;
  const root = useRef<HTMLDivElement>(null);
  useFocusRescue(root);
  const section: SectionProps = { ctx, actions, reload: load.reload };
  const openReview: OpenReview = (user, decision) => setReview({ user, decision });

  return (
    <div className="vq-stack" ref={root} data-ui-id={`${UI}.panel`}>
      <PanelMessages notice={actions.notice} error={actions.error} errorLang={actions.errorLang} uiPrefix={UI} held={review !== null} />
      <LoadGate locale={locale} loading={load.loading} error={load.error} hasData={data !== null} onRetry={load.reload} uiIds={{ retry: `${UI}.retry` }}>
        <Applications {...section} applicants={data?.pending ?? []} openReview={openReview} />
        <Invitations {...section} />
        <InvitationList {...section} invitations={data?.invitations ?? []} />
        <CreateTeacher {...section} />
        <TeacherList {...section} teachers={data?.teachers ?? []} openReview={openReview} />
      </LoadGate>
      <ReviewSheet {...section} review={review} onClose={() => setReview(null)} />
    </div>
  );
}

function Applications({ ctx, applicants, openReview }: SectionProps & { applicants: readonly SchoolUser[]; openReview: OpenReview }) {
  const { locale } = ctx;
  const timeZone = ctx.school?.school_timezone;
  return (
    <section className="vq-stack" aria-labelledby="sch-teachers-pending">
      <h2 className="vq-section-heading" id="sch-teachers-pending">
        待审批注册申请 ({applicants.length})
      </h2>
      {applicants.length === 0 ? (
        <EmptyState title="暂无待审批的注册申请" />
      ) : (
        <HairlineList data-ui-id={`${UI}.pendingList`}>
          {applicants.map((user) => (
            <HairlineItem
              key={user.id}
              data-ui-id={`${UI}.pending.${user.id}`}
              title={`${user.name} (${user.username})`}
              subtitle={
                <>
                  <BidiText variant="id">{user.id}</BidiText>
                  {user.applied_at !== "" ? (
                    <>
                      {SEPARATOR}
                      <BidiText variant="ts">{formatDateTime(locale, user.applied_at, timeZone)}</BidiText>
                    </>
                  ) : null}
                </>
              }
              trailing={
                <>
                  <Button size="sm" onClick={() => openReview(user, APPROVE)} data-ui-id={`${UI}.approve.${user.id}`}>
                    批准
                  </Button>
                  <Button variant="secondary" size="sm" onClick={() => openReview(user, REJECT)} data-ui-id={`${UI}.reject.${user.id}`}>
                    拒绝
                  </Button>
                </>
              }
            />
          ))}
        </HairlineList>
      )}
    </section>
  );
}

function ReviewSheet({ ctx, actions, reload, review, onClose }: SectionProps & { review: Review | null; onClose: () => void }) {
  const { locale } = ctx;
  return (
    <Sheet
      open={review !== null}
      onClose={onClose}
      title={review !== null ? `${review.decision === APPROVE ? "批准" : "拒绝"}：${review.user.name}` : ""}
      closeAriaLabel={translate(locale, "common.close")}
      data-ui-id={`${UI}.reviewSheet`}
    >
      {/* Keyed by the review: each one begins with an empty reason. */}
      {review !== null ? (
        <ReviewForm key={`${review.user.id}:${review.decision}`} ctx={ctx} actions={actions} reload={reload} review={review} onClose={onClose} />
      ) : null}
      <DialogMessages notice={actions.notice} error={actions.error} errorLang={actions.errorLang} uiPrefix={UI} />
    </Sheet>
  );
}

function ReviewForm({ ctx, actions, reload, review, onClose }: SectionProps & { review: Review; onClose: () => void }) {
  const { api, locale } = ctx;
  const { busy, run, setNotice, setError } = actions;
  const [reason, setReason] = useState("");

  const submitReview = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = reviewBody(review.decision, review.user.status, reason);
    if (!body.ok) return setError(body.error);
    void run(`review-${review.user.id}`, aboutRecord(review.user.name, () => setUserStatus(api, review.user.id, body.value)), () => {
      onClose();
      setNotice(review.decision === APPROVE ? "已批准注册申请" : "已拒绝注册申请");
      reload();
    });
  };

  return (
    <form className="vq-stack" onSubmit={submitReview}>
      <div className="vq-field">
        <label className="vq-label" htmlFor="sch-review-reason">
          {review.decision === APPROVE ? "备注（可选）" : "拒绝原因（至少 2 个字）"}
        </label>
        <textarea
          id="sch-review-reason"
          className="vq-textarea"
          maxLength={REVIEW_REASON_MAX}
          required={review.decision === REJECT}
          value={reason}
          onChange={(event) => setReason(event.target.value)}
          data-ui-id={`${UI}.reviewReason`}
        />
      </div>
      <div className="vq-row">
        <Button
          type="submit"
          variant={review.decision === APPROVE ? "primary" : "danger"}
          loading={busy === `review-${review.user.id}`}
          data-ui-id={`${UI}.reviewConfirm`}
        >
          <InterfaceText locale={locale}>{translate(locale, "common.confirm")}</InterfaceText>
        </Button>
        <Button variant="secondary" onClick={onClose} data-ui-id={`${UI}.reviewCancel`}>
          <InterfaceText locale={locale}>{translate(locale, "common.cancel")}</InterfaceText>
        </Button>
      </div>
    </form>
  );
}

/** The invitation form, a batch whose outcome is unknown, and the receipt of the last batch. */
function Invitations({ ctx, actions, reload }: SectionProps) {
  const { api } = ctx;
  const { busy, run, setNotice, setError } = actions;
  const [rows, setRows] = useState<InviteRow[]>(() => [emptyRow()]);
  const [pending, setPending] = useState<PendingBatch | null>(null);
  const [result, setResult] = useState<InvitationBatch | null>(null);
  const codes = new Map((result?.secrets ?? []).map((secret) => [secret.invitation_id, secret.invitation_code]));
  useOneTimeCodesOnShow(ctx, result !== null && result.invitations.length > 0 && codes.size > 0);

  const setRow = (index: number, change: Partial<InviteRow>) =>
    setRows((current) => current.map((row, at) => (at === index ? { ...row, ...change } : row)));

  const issue = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const batch = batchToSend(pending, rows, newBatchRequestId);
    if (!batch.ok) return setError(batch.error);
    const sent = batch.value;
    setPending(sent);
    void run(
      "issue-invitations",
      () => issueInvitations(api, { request_id: sent.request_id, entries: [...sent.entries] }),
      (issued) => {
        setPending(null);
        setResult(issued);
        setRows([emptyRow()]);
        setNotice(`已签发 ${issued.invitations.length} 份教师邀请`);
        reload();
      },
      (caught) => setPending(pendingAfterFailure(sent, caught)),
    );
  };

  const checkBatch = () => {
    if (busy !== null || pending === null) return;
    const requestId = pending.request_id;
    void run("check-batch", () => invitationBatchStatus(api, requestId), (status) => {
      if (status.status !== "completed") return setError(STILL_PENDING_TEXT);
      setPending(null);
      setResult(status.receipt);
      setNotice("这批邀请已确认签发");
      reload();
    });
  };

  return (
    <>
      <Card>
        <form className="vq-stack" onSubmit={issue} data-ui-id={`${UI}.inviteForm`}>
          <h2 className="vq-section-heading">签发一次性教师邀请</h2>
          {rows.map((row, index) => (
            <div className="vq-row" key={index} data-ui-id={`${UI}.inviteRow.${index}`}>
              <TextField
                id={`sch-inv-name-${index}`}
                label={`第 ${index + 1} 位 · 姓名`}
                maxLength={INVITE_LIMITS.name}
                value={row.name}
                onValue={(name) => setRow(index, { name })}
                data-ui-id={`${UI}.inviteName.${index}`}
              />
              <TextField
                id={`sch-inv-user-${index}`}
                label={`第 ${index + 1} 位 · 登录名`}
                maxLength={INVITE_LIMITS.username}
                value={row.username}
                onValue={(username) => setRow(index, { username })}
                dir="ltr"
                data-ui-id={`${UI}.inviteUsername.${index}`}
              />
            </div>
          ))}
          {pending !== null ? (
            <p className="vq-text-secondary" data-ui-id={`${UI}.pendingBatch`}>
              上一批 {pending.entries.length} 份邀请的结果未知：再次签发会原样重发这一批，也可以查询结果或放弃这一批。
            </p>
          ) : null}
          <div className="vq-row">
            <Button variant="secondary" size="sm" onClick={() => setRows((current) => [...current, emptyRow()])} data-ui-id={`${UI}.addInviteRow`}>
              添加一行
            </Button>
            <Button type="submit" loading={busy === "issue-invitations"} data-ui-id={`${UI}.issueInvites`}>
              签发邀请
            </Button>
            {pending !== null ? (
              <>
                <Button variant="secondary" loading={busy === "check-batch"} onClick={checkBatch} data-ui-id={`${UI}.checkBatch`}>
                  查询这批邀请
                </Button>
                <Button variant="ghost" disabled={busy !== null} onClick={() => setPending(null)} data-ui-id={`${UI}.discardBatch`}>
                  放弃这一批
                </Button>
              </>
            ) : null}
          </div>
        </form>
      </Card>

      {result !== null && result.invitations.length > 0 ? (
        <Card data-ui-id={`${UI}.inviteReceipt`}>
          <div className="vq-stack">
            <div className="vq-row-between">
              <h2 className="vq-section-heading">本批教师邀请</h2>
              <Button variant="ghost" size="sm" onClick={() => setResult(null)} data-ui-id={`${UI}.clearInviteReceipt`}>
                清除
              </Button>
            </div>
            <HairlineList>
              {result.invitations.map((invitation) => {
                const code = codes.get(invitation.id);
                return (
                  <HairlineItem
                    key={invitation.id}
                    data-ui-id={`${UI}.receipt.${invitation.id}`}
                    title={invitation.name}
                    subtitle={<BidiText variant="id">{invitation.username}</BidiText>}
                    trailing={
                      code !== undefined ? (
                        <BidiText variant="id" data-ui-id={`${UI}.inviteCode.${invitation.id}`}>
                          {code}
                        </BidiText>
                      ) : (
                        <span className="vq-text-muted">{INVITATION_STATE_LABELS[invitation.state]}</span>
                      )
                    }
                  />
                );
              })}
            </HairlineList>
          </div>
        </Card>
      ) : null}
    </>
  );
}

function InvitationList({ ctx, actions, reload, invitations }: SectionProps & { invitations: readonly Invitation[] }) {
  const { api } = ctx;
  const { busy, run, setNotice } = actions;
  const revoke = (invitation: Invitation) =>
    void run(`revoke-${invitation.id}`, aboutRecord(invitation.name, () => revokeInvitation(api, invitation.id, invitation.revision)), () => {
      setNotice("教师邀请已撤销");
      reload();
    });
  return invitations.length > 0 ? (
    <section className="vq-stack" aria-labelledby="sch-teachers-invitations">
      <h2 className="vq-section-heading" id="sch-teachers-invitations">
        教师邀请 ({invitations.length})
      </h2>
      <HairlineList tabIndex={-1} data-ui-id={`${UI}.invitationList`}>
        {invitations.slice(0, SHOWN_INVITATIONS).map((invitation) => (
          <HairlineItem
            key={invitation.id}
            data-ui-id={`${UI}.invitation.${invitation.id}`}
            title={invitation.name}
            subtitle={
              <>
                <BidiText variant="id">{invitation.username}</BidiText>
                {SEPARATOR}
                {INVITATION_STATE_LABELS[invitation.state]}
              </>
            }
            trailing={
              invitation.state === "pending" ? (
                <Button
                  variant="ghost"
                  size="sm"
                  loading={busy === `revoke-${invitation.id}`}
                  onClick={() => revoke(invitation)}
                  data-ui-id={`${UI}.revokeInvite.${invitation.id}`}
                >
                  撤销
                </Button>
              ) : (
                <span className="vq-text-muted">{INVITATION_STATE_LABELS[invitation.state]}</span>
              )
            }
          />
        ))}
      </HairlineList>
    </section>
  ) : null;
}

function CreateTeacher({ ctx, actions, reload }: SectionProps) {
  const { api } = ctx;
  const { busy, run, setNotice, setError } = actions;
  const [teacher, setTeacher] = useState(emptyTeacher);
  const teacherField = (name: keyof TeacherFields) => (value: string) => setTeacher((current) => ({ ...current, [name]: value }));

  const submitTeacher = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = newTeacherBody(teacher);
    if (!body.ok) return setError(body.error);
    void run("create-teacher", () => createTeacher(api, body.value), () => {
      setTeacher(emptyTeacher());
      setNotice("教师账号已创建");
      reload();
    });
  };

  return (
    <Card>
      <form className="vq-stack" onSubmit={submitTeacher} data-ui-id={`${UI}.createForm`}>
        <h2 className="vq-section-heading">直接创建教师账号</h2>
        <TextField id="sch-tch-name" label="姓名" required maxLength={TEACHER_LIMITS.name} value={teacher.name} onValue={teacherField("name")} data-ui-id={`${UI}.createName`} />
        <TextField
          id="sch-tch-user"
          label="登录名"
          required
          maxLength={TEACHER_LIMITS.username}
          value={teacher.username}
          onValue={teacherField("username")}
          dir="ltr"
          data-ui-id={`${UI}.createUsername`}
        />
        <TextField
          id="sch-tch-pass"
          label="初始密码"
          type="password"
          required
          minLength={PASSWORD_MIN}
          autoComplete="new-password"
          value={teacher.password}
          onValue={teacherField("password")}
          data-ui-id={`${UI}.createPassword`}
        />
        <TextField
          id="sch-tch-phone"
          label="手机号"
          type="tel"
          maxLength={TEACHER_LIMITS.phone}
          value={teacher.phone}
          onValue={teacherField("phone")}
          data-ui-id={`${UI}.createPhone`}
        />
        <div>
          <Button type="submit" loading={busy === "create-teacher"} data-ui-id={`${UI}.createSubmit`}>
            创建教师
          </Button>
        </div>
      </form>
    </Card>
  );
}

function TeacherList({ ctx, actions, reload, teachers, openReview }: SectionProps & { teachers: readonly SchoolUser[]; openReview: OpenReview }) {
  const { api } = ctx;
  const { busy, run, setNotice } = actions;

  const toggle = (user: SchoolUser) => {
    if (busy !== null) return;
    const next = statusSwitch(user);
    if ("review" in next) return openReview(user, next.review);
    void run(`status-${user.id}`, aboutRecord(user.name, () => setUserStatus(api, user.id, { status: next.status, expected_status: user.status })), () => {
      setNotice(next.status === APPROVE ? "教师账号已启用" : "教师账号已停用");
      reload();
    });
  };

  const sendNotice = (user: SchoolUser) =>
    void run(`notice-${user.id}`, aboutRecord(user.name, () => teacherAction(api, user.id)), () => {
      setNotice("已重新发送审批通过通知");
      reload();
    });

  return (
    <section className="vq-stack" aria-labelledby="sch-teachers-list">
      <h2 className="vq-section-heading" id="sch-teachers-list">
        在职与已停用教师 ({teachers.length})
      </h2>
      {teachers.length === 0 ? (
        <EmptyState title="还没有教师账号" />
      ) : (
        <HairlineList data-ui-id={`${UI}.list`}>
          {teachers.map((user) => (
            <HairlineItem
              key={user.id}
              data-ui-id={`${UI}.teacher.${user.id}`}
              title={user.name}
              subtitle={
                <>
                  <BidiText variant="id">{user.username}</BidiText>
                  {user.subjects.length > 0 ? `${SEPARATOR}${user.subjects.join("、")}` : null}
                </>
              }
              trailing={
                <>
                  {user.status === "active" ? "在职" : <Badge variant="warning">已停用</Badge>}
                  {needsApprovalNotice(user) ? (
                    <Button variant="ghost" size="sm" loading={busy === `notice-${user.id}`} onClick={() => sendNotice(user)} data-ui-id={`${UI}.sendNotice.${user.id}`}>
                      重发通过通知
                    </Button>
                  ) : null}
                  <Button
                    variant="secondary"
                    size="sm"
                    loading={busy === `status-${user.id}`}
                    onClick={() => toggle(user)}
                    data-ui-id={`${UI}.toggleStatus.${user.id}`}
                  >
                    {user.status === "active" ? "停用" : "启用"}
                  </Button>
                </>
              }
            />
          ))}
        </HairlineList>
      )}
    </section>
  );
}
