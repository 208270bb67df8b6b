// The fixed lists that the school screens share.
import { DEFAULT_TIME_ZONE } from "@quillbrook/core";

export { DEFAULT_TIME_ZONE };

export const SUBJECTS: readonly string[] = Object.freeze(["语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理", "政治"]);

/** The subject that the organisation form's subject field starts with. */
export const DEFAULT_FORM_SUBJECT = SUBJECTS[1] as string;

export const TIME_ZONES: readonly string[] = Object.freeze([
  DEFAULT_TIME_ZONE,
  "Asia/Hong_Kong",
  "Asia/Taipei",
  "Asia/Tokyo",
  "Asia/Seoul",
  "Asia/Singapore",
  "Europe/London",
  "America/New_York",
  "America/Los_Angeles",
  "UTC",
]);
