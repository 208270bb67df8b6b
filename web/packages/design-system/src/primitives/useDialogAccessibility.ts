import { useEffect, useRef, type RefObject } from "react";

const focusableSelector = [
  "a[href]",
  "area[href]",
  "button:not([disabled])",
  'input:not([disabled]):not([type="hidden"])',
  "select:not([disabled])",
  "textarea:not([disabled])",
  "iframe",
  "audio[controls]",
  "video[controls]",
  "summary",
  '[contenteditable]:not([contenteditable="false"])',
  "[tabindex]",
].join(",");

// Whether the browser's own Tab order can reach the element. One that it skips must not count
// as the first or last: Tab from the one before it would otherwise leave the dialog.
function isDisplayed(element: HTMLElement, dialog: HTMLElement): boolean {
  // Also true inside a disabled fieldset, which the attribute alone does not show.
  if (element.matches(":disabled")) return false;
  const view = element.ownerDocument.defaultView;
  // Visibility is inherited, so the element's own value covers its ancestors.
  if (view && view.getComputedStyle(element).visibility !== "visible") return false;
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    if (node.hidden || node.hasAttribute("inert")) return false;
    if (view && view.getComputedStyle(node).display === "none") return false;
    if (node === dialog) return true;
    // A closed disclosure shows its summary only.
    const parent: HTMLElement | null = node.parentElement;
    if (parent && parent.tagName === "DETAILS" && !(parent as HTMLDetailsElement).open) {
      if (node !== parent.querySelector(":scope > summary")) return false;
    }
  }
  return true;
}

// Open dialogs in the order they opened. Only the innermost one moves focus and answers Escape
// and Tab: the last opened of those that hold no other open dialog (a parent's effect runs
// after its child's, so opening order alone would favour the outer one).
const openDialogs: HTMLElement[] = [];

function innermostOpenDialog(): HTMLElement | undefined {
  for (let index = openDialogs.length - 1; index >= 0; index -= 1) {
    const candidate = openDialogs[index] as HTMLElement;
    if (!openDialogs.some((other) => other !== candidate && candidate.contains(other))) return candidate;
  }
  return undefined;
}

/** The elements Tab may reach inside the dialog, in document order. */
export function dialogFocusables(dialog: HTMLElement): HTMLElement[] {
  const active = dialog.ownerDocument.activeElement;
  return Array.from(dialog.querySelectorAll<HTMLElement>(focusableSelector)).filter(
    (element) => element.tabIndex >= 0 && (element === active || isDisplayed(element, dialog)),
  );
}

/**
 * While `open`: moves focus into the dialog, keeps Tab and Shift+Tab inside it, closes it on
 * Escape, and gives focus back to where it was once the dialog closes or goes away.
 */
export function useDialogAccessibility(
  open: boolean,
  dialogRef: RefObject<HTMLElement | null>,
  onClose: () => void,
): void {
  // The latest callback, so that a new function on every render does not restart the effect
  // (which would pull focus back to the first field on each keystroke).
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!open) return undefined;
    const dialog = dialogRef.current;
    if (!dialog) return undefined;
    const doc = dialog.ownerDocument;
    const previouslyFocused = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;

    openDialogs.push(dialog);
    if (innermostOpenDialog() === dialog) {
      const first = dialogFocusables(dialog)[0];
      (first ?? dialog).focus();
    }

    const onKeyDown = (event: KeyboardEvent) => {
      if (innermostOpenDialog() !== dialog) return;
      if (event.key === "Escape" || event.key === "Esc") {
        // Escape during an input-method composition only cancels the composition.
        if (event.isComposing) return;
        event.preventDefault();
        onCloseRef.current();
        return;
      }
      if (!isTabKey(event)) return;
      const focusables = dialogFocusables(dialog);
      const active = doc.activeElement;
      if (focusables.length === 0) {
        event.preventDefault();
        dialog.focus();
        return;
      }
      const firstFocusable = focusables[0] as HTMLElement;
      const lastFocusable = focusables[focusables.length - 1] as HTMLElement;
      const outside = !(active instanceof Node) || active === dialog || !dialog.contains(active);
      if (event.shiftKey) {
        if (outside || active === firstFocusable) {
          event.preventDefault();
          lastFocusable.focus();
        } else if (!focusables.includes(active as HTMLElement) && !precedes(focusables, active as Node)) {
          event.preventDefault();
          lastFocusable.focus();
        }
      } else if (outside || active === lastFocusable) {
        event.preventDefault();
        firstFocusable.focus();
      } else if (!focusables.includes(active as HTMLElement) && !follows(focusables, active as Node)) {
        event.preventDefault();
        firstFocusable.focus();
      }
    };

    doc.addEventListener("keydown", onKeyDown);
    return () => {
      doc.removeEventListener("keydown", onKeyDown);
      const index = openDialogs.lastIndexOf(dialog);
      if (index >= 0) openDialogs.splice(index, 1);
      if (previouslyFocused && previouslyFocused.isConnected && !dialog.contains(previouslyFocused)) {
        previouslyFocused.focus();
      }
    };
  }, [open, dialogRef]);
}

// WebKitGTK hands Shift+Tab to the page as key "Unidentified" (the key-sym is ISO_Left_Tab) with
// code "Tab"; the trap must hold for it as for any Tab.
function isTabKey(event: KeyboardEvent): boolean {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

// Focus may rest on a non-tabbable element inside the dialog (a heading, a clicked text); the
// browser's own Tab order would then leave the dialog when nothing tabbable lies ahead of it.
function follows(focusables: HTMLElement[], node: Node): boolean {
  return focusables.some((element) => node.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
}

function precedes(focusables: HTMLElement[], node: Node): boolean {
  return focusables.some((element) => node.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_PRECEDING);
}
