// After navigation the screen's marked focus target, else its first heading, takes focus, so
// that keyboard and screen-reader users start at the new content.
import { useEffect, useRef, type RefObject } from "react";
import { SCREEN_FOCUS_ATTRIBUTE } from "./types";

export function focusScreenTarget(region: ParentNode | null): void {
  const scope = region ?? document.querySelector("main");
  if (!scope) return;
  const marked = scope.querySelector<HTMLElement>(`[${SCREEN_FOCUS_ATTRIBUTE}]`);
  const heading = marked ?? scope.querySelector<HTMLElement>("h1");
  if (!heading) return;
  if (!marked && !heading.hasAttribute("tabindex")) heading.setAttribute("tabindex", "-1");
  // Script focus is not keyboard focus: engines that take the hint draw no ring for it.
  const options: FocusOptions & { focusVisible?: boolean } = { preventScroll: true, focusVisible: false };
  heading.focus(options);
}

/** Moves focus on the next frame after the route or the signed-in phase changes. */
export function useFocusAfterNavigation(route: string, signedIn: boolean, mainRef: RefObject<HTMLElement>): void {
  const previous = useRef({ route, signedIn });
  useEffect(() => {
    const before = previous.current;
    previous.current = { route, signedIn };
    if (before.route === route && before.signedIn === signedIn) return undefined;
    const frame = requestAnimationFrame(() => focusScreenTarget(mainRef.current));
    return () => cancelAnimationFrame(frame);
  }, [route, signedIn, mainRef]);
}
