// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { definedClassNames } from "../styleSheets.test-support";
import { Badge } from "./Badge";
import { BidiText } from "./BidiText";
import { Button } from "./Button";
import { Card } from "./Card";
import { Chip } from "./Chip";
import { EmptyState } from "./EmptyState";
import { ErrorAlert } from "./ErrorAlert";
import { HairlineItem, HairlineList } from "./HairlineList";
import { Icon, iconNames, type IconName } from "./Icon";
import { Modal } from "./Modal";
import { Sheet } from "./Sheet";

afterEach(cleanup);

function only(element: ReactElement): Element {
  const { container } = render(element);
  expect(container.children).toHaveLength(1);
  return container.firstElementChild as Element;
}

describe("classes and attributes", () => {
  test.each<[string, ReactElement, string]>([
    ["Button defaults", <Button>Save</Button>, "vq-btn vq-btn--primary vq-btn--md"],
    ["Button", <Button variant="danger" size="sm" fullWidth className="x">Save</Button>, "vq-btn vq-btn--danger vq-btn--sm vq-btn--full x"],
    ["Card defaults", <Card>c</Card>, "vq-card vq-card--padded"],
    ["Card", <Card variant="tint" padded={false}>c</Card>, "vq-card vq-card--tint"],
    ["Card flat", <Card variant="flat" className="">c</Card>, "vq-card vq-card--flat vq-card--padded"],
    ["HairlineList", <HairlineList className="x" />, "vq-hairline-list x"],
    ["HairlineItem", <HairlineItem title="t" active className="x" />, "vq-hairline-item vq-hairline-item--active x"],
    ["Chip", <Chip selected className="x">c</Chip>, "vq-chip vq-chip--selected x"],
    ["Badge", <Badge>b</Badge>, "vq-badge"],
    ["Badge variant", <Badge variant="in_progress" className="x">b</Badge>, "vq-badge vq-badge--in_progress x"],
    ["Icon", <Icon name="home" className="x" />, "vq-icon x"],
    ["Icon back", <Icon name="chevron-back" />, "vq-icon vq-icon-chevron-back"],
    ["Icon next", <Icon name="chevron-right" />, "vq-icon vq-icon-arrow-next"],
    ["EmptyState", <EmptyState title="t" className="x" />, "vq-empty x"],
    ["ErrorAlert", <ErrorAlert className="x">e</ErrorAlert>, "vq-alert vq-alert--error x"],
    ["BidiText defaults", <BidiText>42</BidiText>, "vq-id"],
    ["BidiText", <BidiText variant="score" className="x">42</BidiText>, "vq-score x"],
  ])("%s", (_name, element, expected) => {
    const root = only(element);
    expect(root.getAttribute("class")).toBe(expected);
  });

  test.each<[string, ReactElement]>([
    ["Button", <Button data-ui-id="u" aria-label="l" />],
    ["Card", <Card data-ui-id="u" aria-label="l" />],
    ["HairlineList", <HairlineList data-ui-id="u" aria-label="l" />],
    ["Chip", <Chip data-ui-id="u" aria-label="l" />],
    ["Badge", <Badge data-ui-id="u" aria-label="l" />],
    ["Icon", <Icon name="bell" data-ui-id="u" aria-describedby="l" />],
    ["EmptyState", <EmptyState title="t" data-ui-id="u" aria-label="l" />],
    ["BidiText", <BidiText data-ui-id="u" aria-label="l" />],
    ["ErrorAlert", <ErrorAlert data-ui-id="u" aria-label="l" />],
  ])("%s passes on extra attributes", (_name, element) => {
    const root = only(element);
    expect(root.getAttribute("data-ui-id")).toBe("u");
    expect(root.getAttribute("aria-label") ?? root.getAttribute("aria-describedby")).toBe("l");
  });

  test("ErrorAlert is always an alert", () => {
    expect(only(<ErrorAlert role="status">e</ErrorAlert>).getAttribute("role")).toBe("alert");
  });

  test("BidiText reads left to right", () => {
    expect(only(<BidiText variant="ts">10:30</BidiText>).getAttribute("dir")).toBe("ltr");
  });
});

describe("Button", () => {
  test.each([
    { disabled: undefined, loading: false, isDisabled: false, busy: null, spinner: false },
    { disabled: true, loading: false, isDisabled: true, busy: null, spinner: false },
    { disabled: false, loading: true, isDisabled: true, busy: "true", spinner: true },
    { disabled: true, loading: true, isDisabled: true, busy: "true", spinner: true },
  ])("disabled $disabled, loading $loading", ({ disabled, loading, isDisabled, busy, spinner }) => {
    const onClick = vi.fn();
    render(
      <Button disabled={disabled} loading={loading} onClick={onClick}>
        Save
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
    expect(button.disabled).toBe(isDisabled);
    expect(button.getAttribute("aria-busy")).toBe(busy);
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(isDisabled ? 0 : 1);
    const spinnerElement = button.querySelector(".vq-btn-spinner");
    expect(Boolean(spinnerElement)).toBe(spinner);
    if (spinnerElement) {
      expect(spinnerElement.getAttribute("aria-hidden")).toBe("true");
      expect(button.firstChild).toBe(spinnerElement);
    }
  });

  test("when loading ends the children are unchanged", () => {
    const label = (
      <>
        <Icon name="logout" /> Sign out
      </>
    );
    const { rerender } = render(<Button>{label}</Button>);
    const before = screen.getByRole("button").innerHTML;
    rerender(<Button loading>{label}</Button>);
    rerender(<Button>{label}</Button>);
    expect(screen.getByRole("button").innerHTML).toBe(before);
  });

  test.each([
    [undefined, "button"],
    ["submit", "submit"],
  ] as const)("type %s renders as %s", (type, expected) => {
    expect(only(<Button type={type}>x</Button>).getAttribute("type")).toBe(expected);
  });
});

describe("Chip", () => {
  test.each([
    [false, undefined, "false", null],
    [true, 3, "true", "3"],
    [false, 0, "false", "0"],
    [false, Number.NaN, "false", null],
  ])("selected %s, count %s", (selected, count, pressed, shownCount) => {
    render(
      <Chip selected={selected} count={count}>
        Grade 7
      </Chip>,
    );
    const chip = screen.getByRole("button");
    expect(chip.getAttribute("aria-pressed")).toBe(pressed);
    expect(chip.getAttribute("type")).toBe("button");
    expect(chip.firstElementChild?.tagName).toBe("SPAN");
    expect(chip.firstElementChild?.textContent).toBe("Grade 7");
    expect(chip.querySelector(".vq-chip-count")?.textContent ?? null).toBe(shownCount);
  });
});

describe("HairlineItem", () => {
  test("with onClick the content is one button carrying the id and the current state", () => {
    const onClick = vi.fn();
    render(
      <HairlineList>
        <HairlineItem
          title="Notifications"
          subtitle="3 unread"
          leading={<Icon name="bell" size={18} />}
          trailing={<Icon name="chevron-right" size={16} />}
          active
          onClick={onClick}
          data-ui-id="sch.account.notifications"
        />
      </HairlineList>,
    );
    const button = screen.getByRole("button");
    expect(button.className).toBe("vq-hairline-item-btn");
    expect(button.getAttribute("data-ui-id")).toBe("sch.account.notifications");
    expect(button.getAttribute("aria-current")).toBe("true");
    expect(button.closest("li")?.getAttribute("data-ui-id")).toBeNull();
    expect([...button.children].map((child) => child.className)).toEqual([
      "vq-hairline-leading",
      "vq-hairline-body",
      "vq-hairline-trailing",
    ]);
    expect(screen.getByText("Notifications").className).toBe("vq-hairline-title");
    expect(screen.getByText("3 unread").className).toBe("vq-hairline-subtitle");
    // A button may hold phrasing content only.
    expect(button.querySelectorAll("div, p, ul, li")).toHaveLength(0);
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  test("without onClick it is a plain row, so trailing buttons are not nested in another button", () => {
    render(
      <HairlineItem
        title="Agent"
        trailing={<Button size="sm">Remove</Button>}
        data-ui-id="sch.operations.agent.1"
      />,
    );
    expect(screen.getAllByRole("button")).toHaveLength(1);
    const row = document.querySelector(".vq-hairline-item-row");
    expect(row?.getAttribute("data-ui-id")).toBe("sch.operations.agent.1");
    expect(screen.getByRole("button").closest("button")?.parentElement?.closest("button")).toBeNull();
  });

  test.each([
    ["nothing", {}, ["vq-hairline-body"]],
    ["a subtitle", { subtitle: "s" }, ["vq-hairline-body"]],
    ["leading and trailing", { leading: "L", trailing: "T" }, ["vq-hairline-leading", "vq-hairline-body", "vq-hairline-trailing"]],
    ["empty parts", { leading: null, trailing: false, subtitle: "" }, ["vq-hairline-body"]],
  ])("parts are rendered only when given: %s", (_case, parts, expected) => {
    render(<HairlineItem title="t" {...parts} />);
    const row = document.querySelector(".vq-hairline-item-row") as Element;
    expect([...row.children].map((child) => child.className)).toEqual(expected);
    const hasSubtitle = "subtitle" in parts && parts.subtitle !== "";
    expect(Boolean(row.querySelector(".vq-hairline-subtitle"))).toBe(hasSubtitle);
  });
});

describe("Icon", () => {
  test("with a label it is announced by that label", () => {
    render(<Icon name="bell" label="Notifications" />);
    const icon = screen.getByRole("img", { name: "Notifications" });
    expect(icon.getAttribute("aria-hidden")).toBeNull();
  });

  test.each([undefined, ""])("without a label (%s) it is hidden from assistive technology", (label) => {
    const icon = only(<Icon name="bell" label={label} />);
    expect(icon.getAttribute("aria-hidden")).toBe("true");
    expect(icon.getAttribute("role")).toBeNull();
    expect(screen.queryByRole("img")).toBeNull();
  });

  test.each([
    [undefined, "20"],
    [16, "16"],
    [28, "28"],
  ])("size %s draws %s px with the line style", (size, pixels) => {
    const icon = only(<Icon name="sun" size={size} />);
    expect(icon.getAttribute("width")).toBe(pixels);
    expect(icon.getAttribute("height")).toBe(pixels);
    expect(icon.getAttribute("stroke-width")).toBe("1.75");
    expect(icon.getAttribute("focusable")).toBe("false");
  });

  test("an unknown name draws nothing", () => {
    const icon = only(<Icon name={"no-such-glyph" as IconName} />);
    expect(icon.childNodes).toHaveLength(0);
    expect(icon.getAttribute("class")).toBe("vq-icon");
    const inherited = only(<Icon name={"toString" as IconName} />);
    expect(inherited.childNodes).toHaveLength(0);
  });

  test("the glyph set holds the named drawings", () => {
    expect(iconNames.length).toBeGreaterThanOrEqual(30);
    for (const name of ["home", "chart", "bell", "sun", "trash", "print", "warning", "chevron-right", "close"]) {
      expect(iconNames).toContain(name);
    }
    for (const name of iconNames) {
      cleanup();
      expect(only(<Icon name={name} />).childNodes.length, name).toBeGreaterThan(0);
    }
  });
});

describe("EmptyState", () => {
  test("shows its parts in order, the icon at 28 px", () => {
    render(
      <EmptyState
        title="No agents"
        description="Create a pairing code."
        icon="print"
        action={<Button>Retry</Button>}
      />,
    );
    const root = document.querySelector(".vq-empty") as Element;
    expect([...root.children].map((child) => child.className)).toEqual([
      "vq-empty-icon",
      "vq-empty-title",
      "vq-empty-desc",
      "vq-empty-action",
    ]);
    expect(root.querySelector(".vq-empty-icon svg")?.getAttribute("width")).toBe("28");
    expect(screen.getByText("No agents").className).toBe("vq-empty-title");
  });

  test("without a description or action, those parts are absent and a default glyph is drawn", () => {
    render(<EmptyState title="Nothing" />);
    expect(document.querySelector(".vq-empty-desc")).toBeNull();
    expect(document.querySelector(".vq-empty-action")).toBeNull();
    expect(document.querySelector(".vq-empty-icon svg")?.childNodes.length).toBeGreaterThan(0);
  });
});

describe("every class a primitive renders is defined by the style sheets", () => {
  const defined = definedClassNames();
  const gallery = (
    <div>
      {(["primary", "secondary", "ghost", "danger"] as const).flatMap((variant) =>
        (["sm", "md", "lg"] as const).map((size) => (
          <Button key={`${variant}-${size}`} variant={variant} size={size} fullWidth loading>
            b
          </Button>
        )),
      )}
      <Card />
      <Card variant="flat" />
      <Card variant="tint" />
      <HairlineList>
        <HairlineItem title="t" subtitle="s" leading="l" trailing="r" active onClick={() => {}} />
        <HairlineItem title="t" subtitle="s" leading="l" trailing="r" />
      </HairlineList>
      <Chip selected count={2}>
        c
      </Chip>
      <Badge />
      <Badge variant="warning" />
      <Badge variant="error" />
      <Badge variant="in_progress" />
      {iconNames.map((name) => (
        <Icon key={name} name={name} />
      ))}
      <EmptyState title="t" description="d" action="a" />
      {(["id", "ts", "score", "math"] as const).map((variant) => (
        <BidiText key={variant} variant={variant} />
      ))}
      <Modal open onClose={() => {}} title="m" footer="f">
        body
      </Modal>
      <Sheet open onClose={() => {}} title="s" footer="f">
        body
      </Sheet>
    </div>
  );

  test("all of them", () => {
    const { container } = render(gallery);
    const used = new Set<string>();
    for (const element of container.querySelectorAll("[class]")) {
      for (const name of (element.getAttribute("class") ?? "").split(" ")) used.add(name);
    }
    expect(used.size).toBeGreaterThan(30);
    expect([...used].filter((name) => !defined.has(name))).toEqual([]);
  });
});
