// The teaching drill-down: the school's classes with their score rate, participation and
// excellent share, filtered by grade and subject, each opening a sheet with its tasks.
import { TITLE_SEPARATOR, translate, useVisualViewport, type ShellContext } from "@quillbrook/core";
import { Badge, BidiText, Button, Chip, EmptyState, HairlineItem, HairlineList, Icon, Modal } from "@quillbrook/design-system";
import { useState, type ReactNode } from "react";
import { isWeak, loadDrilldown, roundTenth, tenthText, type Drilldown, type DrilldownClass } from "./school-api";
import { pair, type Pair } from "./schoolText";
import { ClassFigures, statusLabel, TaskFigures, TEACHING_TEXTS } from "./teachingFigures";
import { LoadGate, loadGateIds } from "./LoadGate";
import { useLatestLoad } from "./useLatestLoad";

const TEXTS = {
  allGrades: ["全部年级", "All grades"],
  allSubjects: ["全部学科", "All subjects"],
  gradeGroup: ["按年级筛选", "Filter by grade"],
  subjectGroup: ["按学科筛选", "Filter by subject"],
  noClasses: ["暂无班级数据", "No classes to show"],
  noClassesDesc: ["当前筛选条件下没有班级。", "No class matches the current filters."],
  sheetSuffix: ["作业明细", "tasks"],
  noTasks: ["暂无作业", "No tasks yet"],
  noTasksDesc: ["该班级在当前筛选条件下没有作业。", "This class has no tasks for the current filters."],
  students: ["学生", "Students"],
} as const satisfies Record<string, Pair>;

function classTitle(item: DrilldownClass, subject: string | null): string {
  return subject !== null ? `${item.name}${TITLE_SEPARATOR}${subject}` : item.name;
}

function FilterChips({
  label,
  allLabel,
  allUiId,
  itemUiId,
  items,
  chosen,
  onChoose,
}: {
  label: string;
  allLabel: string;
  allUiId: string;
  itemUiId: string;
  items: readonly string[];
  chosen: string | null;
  onChoose: (value: string | null) => void;
}) {
  return (
    <div className="vq-inline-cluster" role="group" aria-label={label}>
      <Chip selected={chosen === null} onClick={() => onChoose(null)} data-ui-id={allUiId}>
        {allLabel}
      </Chip>
      {items.map((item, index) => (
        <Chip key={item} selected={chosen === item} onClick={() => onChoose(item)} data-ui-id={`${itemUiId}${index}`}>
          {item}
        </Chip>
      ))}
    </div>
  );
}

function ClassSheet({ item, record, ctx, onClose }: { item: DrilldownClass; record: Drilldown; ctx: ShellContext; onClose: () => void }) {
  const { locale } = ctx;
  // Only the open sheet needs the keyboard inset; watching it from here spares the screen a
  // forced layout each time it is drawn.
  const { keyboardInset } = useVisualViewport();
  const tasks = record.tasks.filter((task) => task.class_id === item.id);
  return (
    <Modal
      open
      onClose={onClose}
      vvOffsetPx={keyboardInset}
      closeAriaLabel={translate(locale, "common.close")}
      title={`${item.name}${TITLE_SEPARATOR}${pair(locale, TEXTS.sheetSuffix)}`}
      data-ui-id="sch.teaching.classSheet"
    >
      <div className="vq-stack">
        <p className="vq-text-secondary" data-ui-id="sch.teaching.classSummary">
          {`${item.grade}${TITLE_SEPARATOR}${pair(locale, TEXTS.students)} `}
          <BidiText variant="score">{String(item.enrolled_count)}</BidiText>
          {`${TITLE_SEPARATOR}${pair(locale, TEACHING_TEXTS.passRate)} ${tenthText(roundTenth(item.pass_rate))}%`}
        </p>
        {tasks.length === 0 ? (
          <EmptyState title={pair(locale, TEXTS.noTasks)} description={pair(locale, TEXTS.noTasksDesc)} />
        ) : (
          <HairlineList data-ui-id="sch.teaching.taskList">
            {tasks.map((task) => (
              <HairlineItem
                key={task.id}
                data-task-id={task.id}
                title={task.subject !== "" ? `${task.name}${TITLE_SEPARATOR}${task.subject}` : task.name}
                subtitle={<TaskFigures task={task} enrolled={item.enrolled_count} locale={locale} />}
                trailing={
                  task.status === "published" ? (
                    <span className="vq-text-muted">{pair(locale, TEACHING_TEXTS.published)}</span>
                  ) : (
                    <Badge variant="in_progress">{statusLabel(locale, task.status)}</Badge>
                  )
                }
              />
            ))}
          </HairlineList>
        )}
      </div>
    </Modal>
  );
}

export function TeachingScreen({ ctx }: { ctx: ShellContext }) {
  const { api, locale } = ctx;
  const schoolId = ctx.user.school_id;
  const [grade, setGrade] = useState<string | null>(null);
  const [subject, setSubject] = useState<string | null>(null);
  const [selected, setSelected] = useState<DrilldownClass | null>(null);
  const { data, error, loading, reload } = useLatestLoad(
    (signal) => loadDrilldown(api, schoolId, { grade, subject }, signal),
    [api, schoolId, grade, subject],
    `${ctx.generation}:${schoolId}`,
  );

  let content: ReactNode;
  if (data !== null) {
    const weakText = translate(locale, "school.overview.statusNeedsAttention");
    content = (
      <>
        <FilterChips
          label={pair(locale, TEXTS.gradeGroup)}
          allLabel={pair(locale, TEXTS.allGrades)}
          allUiId="sch.teaching.gradeAll"
          itemUiId="sch.teaching.grade."
          items={data.grades}
          chosen={grade}
          onChoose={setGrade}
        />
        {data.subjects.length > 0 ? (
          <FilterChips
            label={pair(locale, TEXTS.subjectGroup)}
            allLabel={pair(locale, TEXTS.allSubjects)}
            allUiId="sch.teaching.subjectAll"
            itemUiId="sch.teaching.subject."
            items={data.subjects}
            chosen={subject}
            onChoose={setSubject}
          />
        ) : null}
        {data.classes.length === 0 ? (
          <EmptyState
            title={pair(locale, TEXTS.noClasses)}
            description={pair(locale, TEXTS.noClassesDesc)}
            data-ui-id="sch.teaching.empty"
          />
        ) : (
          <HairlineList data-ui-id="sch.teaching.classList">
            {data.classes.map((item) => (
              <HairlineItem
                key={item.id}
                data-class-id={item.id}
                title={classTitle(item, subject)}
                subtitle={<ClassFigures item={item} locale={locale} />}
                trailing={
                  <>
                    {/* The row is one button: a hidden separator keeps the badge's words apart in its name. */}
                    {isWeak(item) ? (
                      <>
                        <span className="vq-sr-only">, </span>
                        <Badge variant="warning">{weakText}</Badge>
                      </>
                    ) : null}
                    <Icon name="chevron-right" size={16} />
                  </>
                }
                onClick={() => setSelected(item)}
              />
            ))}
          </HairlineList>
        )}
      </>
    );
  } else {
    content = <LoadGate locale={locale} loading={loading} error={error} hasData={false} onRetry={reload} uiIds={loadGateIds("sch.teaching")} />;
  }

  return (
    <section className="vq-stack" data-ui-id="sch.teaching">
      <div className="vq-row-between">
        <h1 className="vq-page-heading" tabIndex={-1}>
          {translate(locale, "school.teachingTitle")}
        </h1>
        <Button variant="secondary" size="sm" disabled={loading} onClick={reload} data-ui-id="sch.teaching.refresh">
          {translate(locale, "common.refresh")}
        </Button>
      </div>
      {content}
      {selected !== null && data !== null ? (
        <ClassSheet item={data.classes.find((item) => item.id === selected.id) ?? selected} record={data} ctx={ctx} onClose={() => setSelected(null)} />
      ) : null}
    </section>
  );
}
