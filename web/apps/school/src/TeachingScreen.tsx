// The teaching screen's place in the shell; its content comes with the school screens.
import { translate } from "@quillbrook/core";
import type { ShellContext } from "@quillbrook/core";

export function TeachingScreen({ ctx }: { ctx: ShellContext }) {
  return (
    <section data-ui-id="sch.teaching">
      <h1 className="vq-page-heading" tabIndex={-1}>
        {translate(ctx.locale, "school.teachingTitle")}
      </h1>
    </section>
  );
}
