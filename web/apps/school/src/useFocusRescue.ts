// Keeps keyboard focus somewhere sensible when an action takes away the control that had it (a
// message marked read, an invitation revoked, a device added or removed): the same control of
// the row now in that place or a later one, else of an earlier row, else the row's list, else
// the screen's heading.
import { useLayoutEffect, useRef, type RefObject } from "react";

const FOCUSABLE = "button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled])";

interface Remembered {
  readonly element: HTMLElement;
  /** The row's list and the row's place in it, when the control sat in a row. */
  readonly list: HTMLElement | null;
  readonly index: number;
}

/**
 * The row's control of the same kind as `kind` (a data-ui-id): the same id, or for controls
 * named after their record ("…removeDevice.dev-1") the same id up to the record's.
 */
function sameKind(row: Element, kind: string | null): HTMLElement | null {
  if (kind === null) return null;
  const cut = kind.lastIndexOf(".");
  // Disabled ones too: while the action's answer is awaited the row's controls may be.
  for (const candidate of Array.from(row.querySelectorAll<HTMLElement>(`${FOCUSABLE}, button:disabled`))) {
    const id = candidate.getAttribute("data-ui-id");
    if (id === null) continue;
    if (id === kind || (cut > 0 && id.startsWith(kind.slice(0, cut + 1)) && id.indexOf(".", cut + 1) === -1)) return candidate;
  }
  return null;
}

function rescueTarget(remembered: Remembered, root: HTMLElement): HTMLElement | null {
  const { list, index, element } = remembered;
  const kind = element.getAttribute("data-ui-id");
  if (list !== null && list.isConnected) {
    const rows = Array.from(list.children);
    for (let at = Math.max(0, index); at < rows.length; at += 1) {
      const found = sameKind(rows[at] as Element, kind);
      if (found) return found;
    }
    for (let at = Math.min(index, rows.length) - 1; at >= 0; at -= 1) {
      const found = sameKind(rows[at] as Element, kind);
      if (found) return found;
    }
    if (list.hasAttribute("tabindex")) return list;
  }
  const fallbackList = root.querySelector<HTMLElement>("ul[tabindex]");
  if (fallbackList) return fallbackList;
  return root.ownerDocument.querySelector<HTMLElement>("main h1[tabindex]");
}

function isDisabled(element: HTMLElement): boolean {
  return element instanceof HTMLButtonElement && element.disabled;
}

/** The list, or else the heading: where focus waits for a control that is disabled for now. */
function holdingPlace(remembered: Remembered, root: HTMLElement): HTMLElement | null {
  if (remembered.list !== null && remembered.list.isConnected && remembered.list.hasAttribute("tabindex")) {
    return remembered.list;
  }
  return root.ownerDocument.querySelector<HTMLElement>("main h1[tabindex]");
}

/** Watches `rootRef`'s subtree; call it in the screen or panel that owns the rows. */
export function useFocusRescue(rootRef: RefObject<HTMLElement | null>): void {
  const remembered = useRef<Remembered | null>(null);
  // A control chosen while disabled, and the place focus waits on until it is enabled.
  const pending = useRef<{ target: HTMLElement; holder: HTMLElement } | null>(null);

  useLayoutEffect(() => {
    const root = rootRef.current;
    if (!root) return undefined;
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target;
      if (!(target instanceof HTMLElement)) return;
      const row = target.closest("li");
      const list = row?.parentElement ?? null;
      remembered.current = {
        element: target,
        list: row && list && root.contains(list) ? list : null,
        index: row && list ? Array.prototype.indexOf.call(list.children, row) : -1,
      };
    };
    root.addEventListener("focusin", onFocusIn);
    return () => root.removeEventListener("focusin", onFocusIn);
  }, [rootRef]);

  // After every render: the control that had focus may have just gone.
  useLayoutEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const doc = root.ownerDocument;
    const waiting = pending.current;
    if (waiting !== null) {
      if (!waiting.target.isConnected || doc.activeElement !== waiting.holder) pending.current = null;
      else if (!isDisabled(waiting.target)) {
        pending.current = null;
        waiting.target.focus();
      }
    }
    const last = remembered.current;
    if (!last) return;
    const active = doc.activeElement;
    // Only when focus went nowhere: a move the user made elsewhere stays.
    if (last.element.isConnected || (active !== null && active !== doc.body)) return;
    remembered.current = null;
    const target = rescueTarget(last, root);
    if (target !== null && isDisabled(target)) {
      const holder = holdingPlace(last, root);
      holder?.focus();
      if (holder) pending.current = { target, holder };
      return;
    }
    target?.focus();
  });
}
