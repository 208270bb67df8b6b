// The teaching screen's figure lines: a class's rate, participation and excellent share, and a
// task's line in the class sheet.
import { BidiText } from "@quillbrook/design-system";
import { serviceContract } from "@quillbrook/core";
import { excellentCountOf, excellentPctText, roundTenth, tenthText, type DrilldownClass, type DrilldownTask } from "./school-api";
import { pair, type Pair } from "./schoolText";

const { TASK_STATUS } = serviceContract;

export const TEACHING_TEXTS = {
  noAnswers: ["暂无作答", "No answers yet"],
  average: ["平均得分率", "Average"],
  participation: ["参与", "Participation"],
  copies: ["份", " answers"],
  excellent: ["优秀", "Excellent"],
  published: ["已发布", "Published"],
  passRate: ["及格率", "Pass rate"],
  answers: ["作答", "Answers"],
} as const satisfies Record<string, Pair>;

const STATUS_LABELS: Readonly<Record<string, Pair>> = {
  [TASK_STATUS.collecting]: ["收集中", "Collecting"],
  [TASK_STATUS.underReview]: ["批改中", "Grading"],
  [TASK_STATUS.reviewPending]: ["待审核", "Awaiting review"],
};

/** A task status for the badge: a known word's label, else the word as sent. */
export function statusLabel(locale: string, status: string): string {
  const labels = Object.prototype.hasOwnProperty.call(STATUS_LABELS, status) ? STATUS_LABELS[status] : undefined;
  return labels ? pair(locale, labels) : status;
}

const FIGURE_SEPARATOR = " · ";

export function ClassFigures({ item, locale }: { item: DrilldownClass; locale: string }) {
  if (item.answer_count === 0) {
    return (
      <>
        {pair(locale, TEACHING_TEXTS.noAnswers)}
        {FIGURE_SEPARATOR}
        <BidiText variant="score">{`0/${item.enrolled_count}`}</BidiText>
      </>
    );
  }
  const participation =
    item.task_count > 1
      ? `${item.student_count}/${item.enrolled_count} (${item.answer_count}${pair(locale, TEACHING_TEXTS.copies)})`
      : `${item.answer_count}/${item.enrolled_count}`;
  return (
    <>
      {`${pair(locale, TEACHING_TEXTS.average)} `}
      <BidiText variant="score">{`${tenthText(roundTenth(item.avg_rate))}%`}</BidiText>
      {`${FIGURE_SEPARATOR}${pair(locale, TEACHING_TEXTS.participation)} `}
      <BidiText variant="score">{participation}</BidiText>
      {`${FIGURE_SEPARATOR}${pair(locale, TEACHING_TEXTS.excellent)} `}
      <BidiText variant="score">{`${item.excellent_count}/${item.answer_count} (${item.excellent_pct}%)`}</BidiText>
    </>
  );
}

export function TaskFigures({ task, enrolled, locale }: { task: DrilldownTask; enrolled: number; locale: string }) {
  if (task.answer_count === 0) return <>{pair(locale, TEACHING_TEXTS.noAnswers)}</>;
  const excellent = excellentCountOf(task.excellent_rate, task.answer_count);
  return (
    <>
      {`${pair(locale, TEACHING_TEXTS.average)} `}
      <BidiText variant="score">{`${tenthText(roundTenth(task.avg_rate))}%`}</BidiText>
      {`${FIGURE_SEPARATOR}${pair(locale, TEACHING_TEXTS.answers)} `}
      <BidiText variant="score">{`${task.answer_count}/${enrolled}`}</BidiText>
      {`${FIGURE_SEPARATOR}${pair(locale, TEACHING_TEXTS.excellent)} `}
      <BidiText variant="score">{`${excellent}/${task.answer_count} (${excellentPctText(excellent, task.answer_count)}%)`}</BidiText>
    </>
  );
}
