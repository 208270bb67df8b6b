// The operations screen's place in the shell; its content comes with the school screens.
import { translate } from "@quillbrook/core";
import type { ShellContext } from "@quillbrook/core";

export function OperationsScreen({ ctx }: { ctx: ShellContext }) {
  return (
    <section data-ui-id="sch.operations">
      <h1 className="vq-page-heading" tabIndex={-1}>
        {translate(ctx.locale, "nav.school.operations")}
      </h1>
    </section>
  );
}
