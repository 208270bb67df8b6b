// The overview screen's place in the shell; its content comes with the school screens.
import { translate } from "@quillbrook/core";
import type { ShellContext } from "@quillbrook/core";

export function OverviewScreen({ ctx }: { ctx: ShellContext }) {
  return (
    <section data-ui-id="sch.overview">
      <h1 className="vq-page-heading" tabIndex={-1}>
        {translate(ctx.locale, "school.overviewTitle")}
      </h1>
    </section>
  );
}
