// Tells the shell while a screen shows one-time codes, so that a revalidation that cannot reach
// the service keeps the sign-in rather than lose the codes with it.
import type { ShellContext } from "@quillbrook/core";
import { useEffect } from "react";

export function useOneTimeCodesOnShow(ctx: Pick<ShellContext, "onOneTimeCodesChange">, shown: boolean): void {
  const report = ctx.onOneTimeCodesChange;
  useEffect(() => {
    if (!shown) return undefined;
    report(true);
    return () => report(false);
  }, [report, shown]);
}
