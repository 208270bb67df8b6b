// The one-decimal percentages and excellent counts that the overview, the drill-down and the
// teaching sheet share. Percentages are rounded to the nearest tenth and kept as numbers; the
// screens print them with toFixed(1), never through a formatter that drops the decimal.

/** numerator / denominator × 100 to one decimal; 0 when the denominator is 0. */
export function percentOneDecimal(numerator: number, denominator: number): number {
  if (!(denominator > 0)) return 0;
  return Math.round((numerator * 1000) / denominator) / 10;
}

/** A percentage that the service sent, to one decimal. */
export function roundTenth(pct: number): number {
  return Math.round(pct * 10) / 10;
}

/** A one-decimal percentage as text: "90.0", "72.5". */
export function tenthText(pct: number): string {
  return (Number.isFinite(pct) ? pct : 0).toFixed(1);
}

/** The text of a percentage of no answers. */
export const ZERO_PCT_TEXT = "0.0";

/** excellent_rate / 100 × answers, whole, held between 0 and the answers; 0 without answers. */
export function excellentCountOf(excellentRate: number, answers: number): number {
  if (!(answers > 0)) return 0;
  const estimate = Math.round((excellentRate / 100) * answers);
  return Math.min(answers, Math.max(0, estimate));
}

export function excellentPctText(excellentCount: number, answers: number): string {
  return answers > 0 ? tenthText(percentOneDecimal(excellentCount, answers)) : ZERO_PCT_TEXT;
}

/** The weak-class and low-score rule: answers, and an average below 65 or a pass rate below 70. */
export function isWeak(figures: { answer_count: number; avg_rate: number; pass_rate: number }): boolean {
  return figures.answer_count > 0 && (figures.avg_rate < 65 || figures.pass_rate < 70);
}
