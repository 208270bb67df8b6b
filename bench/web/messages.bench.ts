// Message formatting throughput with the compiled-message cache against compiling every time.
import { IntlMessageFormat } from "intl-messageformat";
import { bench, describe } from "vitest";

import en from "../../web/packages/core/src/i18n/catalogs/en.json";
import { formatMessage, formattingLocale } from "../../web/packages/core/src/i18n/formatters";

const catalog = en as Record<string, string>;
const keys = Object.keys(catalog);
const values = { count: 3, name: "王老师", days: 2, hours: 5, minutes: 7, total: 40, done: 12, page: 1, pages: 4 };

describe("formatting every English text once", () => {
  bench("with the compiled-message cache", () => {
    for (const key of keys) {
      try {
        formatMessage(catalog[key] ?? "", "en", key, values);
      } catch {
        // A text whose arguments these sample values do not fit is skipped alike in both runs.
      }
    }
  });
  bench("compiling every time", () => {
    const locale = formattingLocale("en");
    for (const key of keys) {
      try {
        new IntlMessageFormat(catalog[key] ?? "", locale).format(values);
      } catch {
        // As above.
      }
    }
  });
});
