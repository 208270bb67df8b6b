// The governance sub-page: the school's audit log, searchable by free text, and its export as a
// CSV file. Every text comes in Chinese and English. The panel belongs to one signed-in identity:
// a new session generation, school or user starts it afresh, and no answer of the one before is
// ever applied.
import { errorText, formatDateTime, localeLanguageTag, translate, translatePair, type ShellContext } from "@quillbrook/core";
import { BidiText, Button, Card, EmptyState, ErrorAlert, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { exportAudit, listAudit, type AuditEntry } from "../school-api";
import { pairLanguage } from "../schoolText";

const UI = "sch.governance";
const AUDIT_LIMIT = 100;
const SHOWN_ENTRIES = 30;
const SEPARATOR = " · ";

const TEXT = {
  heading: ["本校审计日志", "This school's audit log"],
  export: ["导出审计 CSV", "Export audit CSV"],
  exported: ["已导出 {count} 条审计记录：{filename}", "Exported {count} audit entries: {filename}"],
  searchLabel: ["搜索审计日志", "Search the audit log"],
  searchPlaceholder: ["操作人、动作或对象", "Actor, action or target"],
  search: ["查询", "Search"],
  empty: ["暂无审计记录", "No audit entries"],
  emptyDescription: ["管理员在教务中的操作会记录在这里。", "Administrators' operations are recorded here."],
} as const satisfies Record<string, readonly [string, string]>;

/** Whose audit log it is: the session generation, the school and the signed-in user. */
export function auditIdentityKey(ctx: Pick<ShellContext, "generation" | "user">): string {
  return [ctx.generation, ctx.user.school_id, ctx.user.id, ctx.user.username].join(":");
}

/** The entry's actor: the user's name, else the user's id, else "-". */
export function auditActor(entry: Pick<AuditEntry, "user_name" | "user_id">): string {
  if (entry.user_name !== "") return entry.user_name;
  return entry.user_id !== "" ? entry.user_id : "-";
}

/**
 * An answer applies only while the panel is on screen, when its request was not aborted, is still
 * the latest of its kind and began under the identity that is signed in now.
 */
function answerApplies(check: { mounted: boolean; controller: AbortController; current: AbortController | null; identity: string; startedFor: string }) {
  return check.mounted && !check.controller.signal.aborted && check.current === check.controller && check.identity === check.startedFor;
}

export function GovernancePanel({ ctx }: { ctx: ShellContext }) {
  return <AuditLog key={auditIdentityKey(ctx)} ctx={ctx} />;
}

type ExportMessage = { readonly text: string; readonly failed: boolean } | null;

function AuditLog({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const timeZone = ctx.school?.school_timezone;
  const pair = (text: readonly [string, string], values?: Record<string, string | number>) => translatePair(locale, text, values);

  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<unknown>(null);
  const [entries, setEntries] = useState<AuditEntry[]>([]);
  const [search, setSearch] = useState("");
  const [exportMessage, setExportMessage] = useState<ExportMessage>(null);
  const [exporting, setExporting] = useState(false);

  const identity = auditIdentityKey(ctx);
  const identityRef = useRef(identity);
  identityRef.current = identity;
  const mounted = useRef(true);
  const listRead = useRef<AbortController | null>(null);
  const exportRead = useRef<AbortController | null>(null);
  const exportRunning = useRef(false);
  const apiRef = useRef(api);
  apiRef.current = api;

  const stillCurrent = (controller: AbortController, current: () => AbortController | null, startedFor: string) =>
    answerApplies({ mounted: mounted.current, controller, current: current(), identity: identityRef.current, startedFor });

  const load = useCallback((query: string) => {
    listRead.current?.abort();
    const controller = new AbortController();
    listRead.current = controller;
    const startedFor = identityRef.current;
    const current = () => listRead.current;
    setLoading(true);
    setLoadError(null);
    const applies = () =>
      answerApplies({ mounted: mounted.current, controller, current: current(), identity: identityRef.current, startedFor });
    listAudit(apiRef.current, { q: query, limit: AUDIT_LIMIT }, controller.signal).then(
      (result) => {
        if (!applies()) return;
        setEntries(result);
        setLoading(false);
      },
      (caught: unknown) => {
        if (!applies()) return;
        setLoadError(caught);
        setLoading(false);
      },
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    load("");
    return () => {
      mounted.current = false;
      listRead.current?.abort();
      exportRead.current?.abort();
    };
  }, [load]);

  const submitSearch = (event: FormEvent) => {
    event.preventDefault();
    load(search);
  };

  const runExport = () => {
    if (exportRunning.current) return;
    exportRunning.current = true;
    exportRead.current?.abort();
    const controller = new AbortController();
    exportRead.current = controller;
    const startedFor = identityRef.current;
    const current = () => exportRead.current;
    const query = search;
    setExporting(true);
    setExportMessage(null);
    exportAudit(apiRef.current, { q: query }, controller.signal)
      .then(
        (saved) => {
          if (!stillCurrent(controller, current, startedFor)) return;
          setExportMessage({ text: pair(TEXT.exported, { count: saved.count, filename: saved.filename }), failed: false });
          load(query);
        },
        (caught: unknown) => {
          if (!stillCurrent(controller, current, startedFor)) return;
          setExportMessage({ text: errorText(caught, locale), failed: true });
        },
      )
      .finally(() => {
        if (current() === controller) exportRunning.current = false;
        if (stillCurrent(controller, current, startedFor)) setExporting(false);
      });
  };

  const errorMessage = loadError !== null ? errorText(loadError, locale) : "";
  const interfaceLang = localeLanguageTag(locale);

  let content;
  if (entries.length === 0 && loading) {
    content = (
      <Card padded role="status" lang={interfaceLang}>
        {translate(locale, "common.loading")}
      </Card>
    );
  } else if (entries.length === 0 && loadError !== null) {
    content = (
      <EmptyState role="alert" lang={interfaceLang} icon="warning" title={translate(locale, "common.error.generic")} description={errorMessage} />
    );
  } else if (entries.length === 0) {
    content = <EmptyState title={pair(TEXT.empty)} description={pair(TEXT.emptyDescription)} />;
  } else {
    content = (
      <>
        {loadError !== null ? <ErrorAlert lang={interfaceLang} data-ui-id={`${UI}.loadError`}>{errorMessage}</ErrorAlert> : null}
        <HairlineList data-ui-id={`${UI}.auditList`}>
          {entries.slice(0, SHOWN_ENTRIES).map((entry) => (
            <HairlineItem
              key={entry.id}
              data-ui-id={`${UI}.entry.${entry.id}`}
              title={`${auditActor(entry)}${SEPARATOR}${entry.action}`}
              subtitle={
                <>
                  <BidiText variant="ts">{formatDateTime(locale, entry.created_at, timeZone)}</BidiText>
                  {entry.detail !== "" ? `${SEPARATOR}${entry.detail}` : null}
                </>
              }
            />
          ))}
        </HairlineList>
      </>
    );
  }

  return (
    // The panel's own texts are pairs; failures and the shared texts are in the interface's language.
    <section className="vq-stack" aria-labelledby="sch-governance-audit" lang={pairLanguage(locale)} data-ui-id={`${UI}.panel`}>
      <div className="vq-row-between">
        <h2 className="vq-section-heading" id="sch-governance-audit">
          {pair(TEXT.heading)}
        </h2>
        <Button variant="secondary" size="sm" loading={exporting} onClick={runExport} data-ui-id={`${UI}.exportAudit`}>
          {pair(TEXT.export)}
        </Button>
      </div>
      {/* At the window's lower edge like every panel's notice: seen wherever the panel is
          scrolled, and nothing moves when it fills. */}
      <div className="vq-notice-dock">
        {exportMessage !== null && exportMessage.failed ? (
          <ErrorAlert lang={interfaceLang} data-ui-id={`${UI}.exportMessage`}>
            {exportMessage.text}
          </ErrorAlert>
        ) : (
          <p role="status" className="vq-notice" data-ui-id={`${UI}.exportMessage`}>
            {exportMessage?.text}
          </p>
        )}
      </div>
      <form className="vq-row" role="search" onSubmit={submitSearch} data-ui-id={`${UI}.searchForm`}>
        <input
          id="sch-gov-audit-search"
          className="vq-input"
          type="search"
          aria-label={pair(TEXT.searchLabel)}
          placeholder={pair(TEXT.searchPlaceholder)}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          data-ui-id={`${UI}.auditSearch`}
        />
        <Button type="submit" size="sm" data-ui-id={`${UI}.searchSubmit`}>
          {pair(TEXT.search)}
        </Button>
      </form>
      {content}
    </section>
  );
}
