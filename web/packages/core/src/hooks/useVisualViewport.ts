// How much of the layout viewport an on-screen keyboard covers, kept in state and written as
// "--vq-vv-offset" so that the main region and sheets stay clear of it.
import { useCallback, useLayoutEffect, useRef, useState } from "react";

export const VIEWPORT_OFFSET_PROPERTY = "--vq-vv-offset";

export interface VisualViewportState {
  keyboardInset: number;
  ref: (element: HTMLElement | null) => void;
}

/** The layout viewport's height less the visual viewport's height and top offset, in whole px. */
export function keyboardInsetOf(win: Pick<Window, "innerHeight" | "visualViewport">): number {
  const viewport = win.visualViewport;
  if (!viewport) return 0;
  const inset = Math.round(win.innerHeight - viewport.height - viewport.offsetTop);
  return Number.isFinite(inset) && inset > 0 ? inset : 0;
}

export function useVisualViewport(): VisualViewportState {
  const [keyboardInset, setKeyboardInset] = useState(0);
  // The callback ref keeps the element for the effect at once (refs are attached before layout
  // effects run) and re-runs the effect when another element is attached.
  const [element, setElement] = useState<HTMLElement | null>(null);
  const elementRef = useRef<HTMLElement | null>(null);
  const ref = useCallback((next: HTMLElement | null) => {
    elementRef.current = next;
    setElement(next);
  }, []);

  useLayoutEffect(() => {
    if (typeof window === "undefined") return undefined;
    const target = elementRef.current ?? document.documentElement;
    const update = () => {
      const inset = keyboardInsetOf(window);
      setKeyboardInset(inset);
      target.style.setProperty(VIEWPORT_OFFSET_PROPERTY, `${inset}px`);
    };
    update();
    const viewport = window.visualViewport;
    viewport?.addEventListener("resize", update);
    viewport?.addEventListener("scroll", update);
    window.addEventListener("resize", update);
    return () => {
      viewport?.removeEventListener("resize", update);
      viewport?.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      target.style.setProperty(VIEWPORT_OFFSET_PROPERTY, "0px");
    };
  }, [element]);

  return { keyboardInset, ref };
}
