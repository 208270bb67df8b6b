// The operations screen: a row of chips over the sub-page of the current route. The sub-page
// follows the route, so the browser's back and forward buttons and the operations tab switch it
// like a chip does.
import { translate, type ShellContext } from "@quillbrook/core";
import { Chip } from "@quillbrook/design-system";
import { SUB_PAGE_PANELS } from "./operations/subPagePanels";
import { SUB_PAGES, subPageOfRoute } from "./operations/subPages";
import { FIXED_TEXT_LANG } from "./schoolText";

export function OperationsScreen({ ctx }: { ctx: ShellContext }) {
  const current = subPageOfRoute(ctx.route);
  return (
    <section className="vq-stack-lg" data-ui-id="sch.operations">
      <h1 className="vq-page-heading" tabIndex={-1}>
        {translate(ctx.locale, "nav.school.operations")}
      </h1>
      <div className="vq-row" role="group" aria-label="教务分区" lang={FIXED_TEXT_LANG} data-ui-id="sch.operations.subPages">
        {SUB_PAGES.map((page) => (
          <Chip
            key={page.id}
            selected={page.id === current}
            onClick={() => {
              if (page.route !== ctx.route) ctx.navigate(page.route);
            }}
            data-ui-id={`sch.operations.tab.${page.id}`}
          >
            {page.label}
          </Chip>
        ))}
      </div>
      {/* Keyed by sub-page: leaving one forgets its state, one-time codes included. Its fixed texts
          are Chinese whatever the interface's language; those in that language say so. */}
      <div key={current} lang={FIXED_TEXT_LANG}>
        {SUB_PAGE_PANELS[current](ctx)}
      </div>
    </section>
  );
}
