// The governance sub-page: the school's audit log, searchable by free text, and its export as a
// CSV file. Every text comes in Chinese and English. The panel belongs to one signed-in identity:
// a new session generation, school or user starts it afresh, and no answer of the one before is
// ever applied.
import { errorText, formatDateTime, localeLanguageTag, translatePair, type ShellContext } from "@quillbrook/core";
import { BidiText, Button, EmptyState, ErrorAlert, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { useRef, useState, type FormEvent } from "react";
import { LoadGate } from "../LoadGate";
import { saveFile } from "../saveFile";
import { exportAudit, listAudit, type AuditEntry } from "../school-api";
import { pairLanguage } from "../schoolText";
import { useLatestLoad, useLatestRequest } from "../useLatestLoad";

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

export function GovernancePanel({ ctx }: { ctx: ShellContext }) {
  return <AuditLog key={auditIdentityKey(ctx)} ctx={ctx} />;
}

type ExportMessage = { readonly text: string; readonly failed: boolean } | null;

function AuditLog({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const timeZone = ctx.school?.school_timezone;
  const pair = (text: readonly [string, string], values?: Record<string, string | number>) => translatePair(locale, text, values);

  // The submitted search; each submission loads again, also of the same text.
  const [request, setRequest] = useState({ query: "", count: 0 });
  const [search, setSearch] = useState("");
  const [exportMessage, setExportMessage] = useState<ExportMessage>(null);
  const [exporting, setExporting] = useState(false);
  const exportRunning = useRef(false);
  const beginExport = useLatestRequest();

  const list = useLatestLoad((signal) => listAudit(api, { q: request.query, limit: AUDIT_LIMIT }, signal), [request]);
  const entries = list.data ?? [];
  const loadError = list.error ?? null;
  const load = (query: string) => setRequest((previous) => ({ query, count: previous.count + 1 }));

  const submitSearch = (event: FormEvent) => {
    event.preventDefault();
    load(search);
  };

  const runExport = () => {
    if (exportRunning.current) return;
    exportRunning.current = true;
    const { signal, isCurrent } = beginExport();
    const query = search;
    setExporting(true);
    setExportMessage(null);
    exportAudit(api, { q: query }, signal)
      .then(
        (saved) => {
          saveFile(saved.file);
          if (!isCurrent()) return;
          setExportMessage({ text: pair(TEXT.exported, { count: saved.count, filename: saved.file.name }), failed: false });
          load(query);
        },
        (caught: unknown) => {
          if (!isCurrent()) return;
          setExportMessage({ text: errorText(caught, locale), failed: true });
        },
      )
      .finally(() => {
        if (!isCurrent()) return;
        exportRunning.current = false;
        setExporting(false);
      });
  };

  const errorMessage = loadError !== null ? errorText(loadError, locale) : "";
  const interfaceLang = localeLanguageTag(locale);

  const content = (
    <LoadGate locale={locale} loading={list.loading} error={loadError} hasData={entries.length > 0}>
      {entries.length === 0 ? (
        <EmptyState title={pair(TEXT.empty)} description={pair(TEXT.emptyDescription)} />
      ) : (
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
      )}
    </LoadGate>
  );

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
