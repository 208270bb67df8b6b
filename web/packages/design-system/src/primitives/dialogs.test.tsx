// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState, type ComponentType, type ReactNode } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { Modal, type DialogProps } from "./Modal";
import { Sheet } from "./Sheet";
import { useDialogAccessibility } from "./useDialogAccessibility";

afterEach(cleanup);

const dialogs: Array<[name: string, Dialog: ComponentType<DialogProps>, dialogClass: string, backdropClasses: string]> = [
  ["Modal", Modal, "vq-modal", "vq-overlay-backdrop"],
  ["Sheet", Sheet, "vq-sheet", "vq-overlay-backdrop vq-sheet-backdrop"],
];

function Opener({ Dialog, children }: { Dialog: ComponentType<DialogProps>; children?: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      <Dialog
        open={open}
        onClose={() => setOpen(false)}
        title="Edit class"
        footer={<button type="button">Save</button>}
        data-ui-id="test.dialog"
      >
        {children ?? <input aria-label="Class name" />}
      </Dialog>
    </>
  );
}

function openDialog(Dialog: ComponentType<DialogProps>, children?: ReactNode) {
  render(<Opener Dialog={Dialog}>{children}</Opener>);
  const opener = screen.getByRole("button", { name: "open" });
  opener.focus();
  fireEvent.click(opener);
  return { opener, dialog: screen.getByRole("dialog") };
}

function press(key: string, init: KeyboardEventInit = {}) {
  const target = document.activeElement ?? document.body;
  return fireEvent.keyDown(target, { key, ...init });
}

describe.each(dialogs)("%s", (_name, Dialog, dialogClass, backdropClasses) => {
  test("renders nothing while closed", () => {
    const { container } = render(
      <Dialog open={false} onClose={() => {}} title="Hidden">
        body
      </Dialog>,
    );
    expect(container.innerHTML).toBe("");
  });

  test("is a modal dialog named by its title, with its parts and attributes", () => {
    render(
      <Dialog
        open
        onClose={() => {}}
        title="Class 3"
        className="extra"
        data-ui-id="sch.teaching.classSheet"
        footer={<span>footer text</span>}
      >
        body text
      </Dialog>,
    );
    const dialog = screen.getByRole("dialog", { name: "Class 3" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("tabindex")).toBe("-1");
    expect(dialog.getAttribute("data-ui-id")).toBe("sch.teaching.classSheet");
    expect(dialog.className).toBe(`${dialogClass} extra`);
    expect(dialog.parentElement?.className).toBe(backdropClasses);
    const title = screen.getByRole("heading", { level: 2, name: "Class 3" });
    expect(title.className).toBe("vq-dialog-title");
    expect(dialog.getAttribute("aria-labelledby")).toBe(title.id);
    expect(screen.getByText("body text").className).toBe("vq-dialog-body");
    expect(screen.getByText("footer text").parentElement?.className).toBe("vq-dialog-footer");
    const close = screen.getByRole("button", { name: "关闭" });
    expect(close.className).toBe("vq-dialog-close");
    expect(close.querySelector("svg")?.getAttribute("width")).toBe("20");
  });

  test("takes the close label it is given and leaves out an absent footer", () => {
    render(
      <Dialog open onClose={() => {}} title="t" closeAriaLabel="Close">
        body
      </Dialog>,
    );
    expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
    expect(document.querySelector(".vq-dialog-footer")).toBeNull();
  });

  test("two dialogs get different title ids", () => {
    render(
      <>
        <Dialog open onClose={() => {}} title="One">
          a
        </Dialog>
        <Dialog open onClose={() => {}} title="Two">
          b
        </Dialog>
      </>,
    );
    expect(screen.getByRole("dialog", { name: "One" })).not.toBe(screen.getByRole("dialog", { name: "Two" }));
  });

  test("moves focus to its first focusable element when it opens", () => {
    openDialog(Dialog);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭" }));
  });

  test.each([
    ["Tab on the last element", "Save", false, "关闭"],
    ["Shift+Tab on the first element", "关闭", true, "Save"],
  ])("%s wraps around", (_case, from, shiftKey, to) => {
    openDialog(Dialog);
    screen.getByRole("button", { name: from }).focus();
    const event = press("Tab", { shiftKey });
    expect(event).toBe(false); // default prevented
    expect(document.activeElement).toBe(screen.getByRole("button", { name: to }));
  });

  // WebKitGTK reports Shift+Tab with key "Unidentified" and code "Tab".
  test("Shift+Tab as WebKitGTK reports it wraps on the first element and comes back in from outside", () => {
    const { opener } = openDialog(Dialog);
    screen.getByRole("button", { name: "关闭" }).focus();
    expect(press("Unidentified", { code: "Tab", shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Save" }));
    opener.focus();
    press("Unidentified", { code: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Save" }));
  });

  test.each([
    [false, "关闭"],
    [true, "Save"],
  ])("Tab (shift %s) from outside the dialog comes back in at %s", (shiftKey, to) => {
    const { opener } = openDialog(Dialog);
    opener.focus();
    press("Tab", { shiftKey });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: to }));
  });

  test("Shift+Tab from the dialog itself moves to the last element", () => {
    const { dialog } = openDialog(Dialog);
    dialog.focus();
    press("Tab", { shiftKey: true });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Save" }));
  });

  test("Tab between two inner elements is left to the browser", () => {
    openDialog(Dialog);
    screen.getByRole("textbox", { name: "Class name" }).focus();
    expect(press("Tab")).toBe(true);
    expect(press("Tab", { shiftKey: true })).toBe(true);
  });

  test("hidden, disabled and negative-tabindex elements are not wrap targets", () => {
    render(
      <Dialog open onClose={() => {}} title="t">
        <input aria-label="field" />
        <button type="button" disabled>
          disabled
        </button>
        <button type="button" tabIndex={-1}>
          untabbable
        </button>
        <span style={{ display: "none" }}>
          <button type="button">inside hidden</button>
        </span>
        <button type="button" hidden>
          hidden
        </button>
      </Dialog>,
    );
    const field = screen.getByRole("textbox", { name: "field" });
    field.focus();
    expect(press("Tab")).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭" }));
  });

  // Elements that the browser's own Tab order skips: were one of them taken for the last, Tab
  // on the field before it would be left to the browser and leave the dialog.
  test.each<[string, ReactNode]>([
    ["an invisible button", <button type="button" style={{ visibility: "hidden" }}>invisible</button>],
    [
      "a button in an invisible block",
      <div style={{ visibility: "hidden" }}>
        <button type="button">invisible</button>
      </div>,
    ],
    [
      "a button in a disabled fieldset",
      <fieldset disabled>
        <button type="button">in fieldset</button>
      </fieldset>,
    ],
    [
      "a button in a closed disclosure",
      <details>
        <summary tabIndex={-1}>more</summary>
        <button type="button">inside</button>
      </details>,
    ],
    [
      "a button in an inert block",
      <div {...{ inert: "" }}>
        <button type="button">inert</button>
      </div>,
    ],
  ])("the field before %s is the last wrap target", (_case, skipped) => {
    render(
      <Dialog open onClose={() => {}} title="t">
        <input aria-label="field" />
        {skipped}
      </Dialog>,
    );
    const field = screen.getByRole("textbox", { name: "field" });
    const close = screen.getByRole("button", { name: "关闭" });
    field.focus();
    expect(press("Tab")).toBe(false);
    expect(document.activeElement).toBe(close);
    expect(press("Tab", { shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(field);
  });

  test("the summary of a closed disclosure and the content of an open one are wrap targets", () => {
    render(
      <Dialog open onClose={() => {}} title="t">
        <details>
          <summary>closed</summary>
          <button type="button">hidden inside</button>
        </details>
        <details open>
          <summary>open</summary>
          <button type="button">shown inside</button>
        </details>
      </Dialog>,
    );
    screen.getByRole("button", { name: "关闭" }).focus();
    expect(press("Tab", { shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "shown inside" }));
    screen.getByText("open").focus();
    expect(press("Tab")).toBe(true);
  });

  test("Tab from a non-tabbable element after the last tabbable one wraps to the first", () => {
    render(
      <Dialog open onClose={() => {}} title="t">
        <input aria-label="field" />
        <p tabIndex={-1}>note</p>
      </Dialog>,
    );
    screen.getByText("note").focus();
    expect(press("Tab")).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭" }));
  });

  test("Escape closes it and focus returns to the opener", () => {
    const { opener } = openDialog(Dialog);
    const event = press("Escape");
    expect(event).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  test("Escape while an input method is composing leaves the dialog open", () => {
    openDialog(Dialog);
    screen.getByRole("textbox", { name: "Class name" }).focus();
    press("Escape", { isComposing: true });
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  test("the close button closes it and focus returns to the opener", () => {
    const { opener } = openDialog(Dialog);
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  test("clicking the veil closes it; clicking inside, or a press that starts inside, does not", () => {
    const onClose = vi.fn();
    render(
      <Dialog open onClose={onClose} title="t">
        <input aria-label="field" />
      </Dialog>,
    );
    const dialog = screen.getByRole("dialog");
    const backdrop = dialog.parentElement as HTMLElement;
    fireEvent.click(dialog);
    fireEvent.click(screen.getByRole("textbox"));
    expect(onClose).not.toHaveBeenCalled();
    // Selecting text in the field and releasing the button over the veil.
    fireEvent.mouseDown(screen.getByRole("textbox"));
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("a new onClose on every render does not pull focus back to the first element", () => {
    function Typing() {
      const [text, setText] = useState("");
      return (
        <Dialog open onClose={() => setText("")} title="t">
          <input aria-label="name" value={text} onChange={(event) => setText(event.target.value)} />
        </Dialog>
      );
    }
    render(<Typing />);
    const field = screen.getByRole("textbox", { name: "name" });
    field.focus();
    fireEvent.change(field, { target: { value: "a" } });
    fireEvent.change(field, { target: { value: "ab" } });
    expect(document.activeElement).toBe(field);
  });

  test("focus returns to the opener when the open dialog is unmounted", () => {
    function Host() {
      const [shown, setShown] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setShown(false)}>
            remove
          </button>
          {shown ? (
            <Dialog open onClose={() => {}} title="t">
              body
            </Dialog>
          ) : null}
        </>
      );
    }
    render(<Host />);
    const remove = screen.getByRole("button", { name: "remove" });
    // Focus was elsewhere when the dialog opened; it went into the dialog.
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭" }));
    fireEvent.click(remove);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(document.body);
  });

  test("an opener that is gone when the dialog closes is left alone", () => {
    function Host() {
      const [open, setOpen] = useState(false);
      return (
        <>
          {open ? null : (
            <button type="button" onClick={() => setOpen(true)}>
              open
            </button>
          )}
          <Dialog open={open} onClose={() => setOpen(false)} title="t">
            body
          </Dialog>
        </>
      );
    }
    render(<Host />);
    const opener = screen.getByRole("button", { name: "open" });
    opener.focus();
    fireEvent.click(opener);
    expect(() => press("Escape")).not.toThrow();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("nested dialogs", () => {
  test.each([
    ["opened from the outer one", false],
    ["mounted open together with the outer one", true],
  ])("Escape and Tab belong to the inner dialog %s", (_case, innerInitiallyOpen) => {
    const outerClose = vi.fn();
    function Nested() {
      const [inner, setInner] = useState(innerInitiallyOpen);
      return (
        <Modal open onClose={outerClose} title="Outer">
          <button type="button" onClick={() => setInner(true)}>
            more
          </button>
          <Sheet open={inner} onClose={() => setInner(false)} title="Inner">
            <button type="button">inner action</button>
          </Sheet>
        </Modal>
      );
    }
    render(<Nested />);
    if (!innerInitiallyOpen) {
      const more = screen.getByRole("button", { name: "more" });
      more.focus();
      fireEvent.click(more);
    }
    const inner = screen.getByRole("dialog", { name: "Inner" });
    expect(inner.contains(document.activeElement)).toBe(true);
    screen.getByRole("button", { name: "inner action" }).focus();
    press("Tab");
    expect(inner.contains(document.activeElement)).toBe(true);
    press("Escape");
    expect(screen.queryByRole("dialog", { name: "Inner" })).toBeNull();
    expect(outerClose).not.toHaveBeenCalled();
    if (!innerInitiallyOpen) expect(document.activeElement).toBe(screen.getByRole("button", { name: "more" }));
    press("Escape");
    expect(outerClose).toHaveBeenCalledTimes(1);
  });
});

describe("useDialogAccessibility with nothing focusable", () => {
  function Bare({ onClose }: { onClose: () => void }) {
    const ref = useRef<HTMLDivElement>(null);
    useDialogAccessibility(true, ref, onClose);
    return (
      <div ref={ref} role="dialog" aria-label="bare" tabIndex={-1}>
        <p>only text</p>
      </div>
    );
  }

  test.each([false, true])("focus stays on the dialog (shift %s)", (shiftKey) => {
    render(<Bare onClose={() => {}} />);
    const dialog = screen.getByRole("dialog");
    expect(document.activeElement).toBe(dialog);
    expect(press("Tab", { shiftKey })).toBe(false);
    expect(document.activeElement).toBe(dialog);
  });

  test("stops listening once it goes away", () => {
    const onClose = vi.fn();
    const { unmount } = render(<Bare onClose={onClose} />);
    unmount();
    press("Escape");
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("keyboard inset", () => {
  test.each([
    [undefined, "0px"],
    [0, "0px"],
    [312, "312px"],
    [12.6, "13px"],
    [-40, "0px"],
    [Number.NaN, "0px"],
    [Number.POSITIVE_INFINITY, "0px"],
  ])("the modal lifts itself by vvOffsetPx %s as %s", (vvOffsetPx, expected) => {
    render(
      <Modal open onClose={() => {}} title="t" vvOffsetPx={vvOffsetPx} style={{ color: "red" }}>
        body
      </Modal>,
    );
    const dialog = screen.getByRole("dialog");
    expect(dialog.style.getPropertyValue("--vq-vv-offset")).toBe(expected);
    expect(dialog.style.color).toBe("red");
  });

  test("the sheet sets no inset of its own", () => {
    render(
      <Sheet open onClose={() => {}} title="t">
        body
      </Sheet>,
    );
    expect(screen.getByRole("dialog").style.getPropertyValue("--vq-vv-offset")).toBe("");
  });
});
